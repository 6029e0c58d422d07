// Message boxes and the open-file dialog through an installed recorder: what
// was asked, the owner disabled meanwhile, and the answer's byte limits.
#include "user_test_support.h"
#include "winapi/user/shell_dialogs.h"

namespace {

// Stands in for the real dialogs: each call copies its request, notes whether the owner is enabled
// at that moment, and gives the answer the test has set beforehand.
class Recorder : public ShellDialogs {
 public:
  int MessageBox(const MessageBoxRequest& request) override {
    boxes.push_back(request);
    ownerEnabled.push_back(IsWindowEnabled(request.owner));
    return answer;
  }
  // An empty `chosen` plays the cancelled dialog: the call returns false and leaves `drivePath` as
  // it was.
  bool GetOpenFileName(const OpenFileRequest& request, std::string& drivePath) override {
    opens.push_back(request);
    ownerEnabled.push_back(IsWindowEnabled(request.owner));
    if (chosen.empty()) return false;
    drivePath = chosen;
    return true;
  }
  std::vector<MessageBoxRequest> boxes;
  std::vector<OpenFileRequest> opens;
  // One entry per call, of either kind, taken while the call runs; looking after it has returned
  // would miss a short disabling.
  std::vector<BOOL> ownerEnabled;
  int answer = IDOK;
  std::string chosen;
};

class ShellDialogsTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    owner_ = CreateTestFrame();
    SetShellDialogs(&recorder_);
  }
  void TearDown() override {
    // The fixture owns the recorder, so it is taken out here, before the fixture and with it the
    // recorder are destroyed.
    SetShellDialogs(nullptr);
    WindowSystemTest::TearDown();
  }
  Recorder recorder_;
  HWND owner_ = nullptr;
};

TEST_F(ShellDialogsTest, MessageBoxIsRecordedWithTheOwnerDisabled) {
  recorder_.answer = IDNO;
  EXPECT_EQ(MessageBoxA(owner_, "Failed to load Image", "PixDeck", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
  ASSERT_EQ(recorder_.boxes.size(), 1u);
  EXPECT_EQ(recorder_.boxes[0].text, "Failed to load Image");
  EXPECT_EQ(recorder_.boxes[0].caption, "PixDeck");
  EXPECT_EQ(recorder_.boxes[0].type, MB_YESNO | MB_ICONEXCLAMATION);
  EXPECT_EQ(recorder_.boxes[0].owner, owner_);
  EXPECT_EQ(recorder_.ownerEnabled, std::vector<BOOL>{FALSE});
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(ShellDialogsTest, AnOwnerDisabledBeforeStaysDisabled) {
  // The call must put back the state it found; one that simply enabled the owner at the end would
  // fail here.
  EnableWindow(owner_, FALSE);
  MessageBoxA(owner_, "x", "y", MB_OK);
  EXPECT_FALSE(IsWindowEnabled(owner_));
}

TEST_F(ShellDialogsTest, OpenFileHandsOverTitleFilterAndFlags) {
  const char filter[] = "All Files (*.*)\0*.*\0";
  char file[260] = "";
  char title[64] = "";
  OPENFILENAMEA request{};
  request.hwndOwner = owner_;
  request.lpstrFilter = filter;
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.lpstrFileTitle = title;
  request.nMaxFileTitle = sizeof title;
  request.lpstrTitle = "Open";
  request.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  recorder_.chosen = "C:\\home\\ann\\Pictures\\sun.bmp";
  ASSERT_TRUE(GetOpenFileNameA(&request));
  EXPECT_STREQ(file, "C:\\home\\ann\\Pictures\\sun.bmp");
  EXPECT_STREQ(title, "sun.bmp");
  ASSERT_EQ(recorder_.opens.size(), 1u);
  EXPECT_EQ(recorder_.opens[0].title, "Open");
  // The filter has zero bytes inside, so its length is given: 15 characters, a zero, 3 characters
  // and a zero make 20.
  EXPECT_EQ(recorder_.opens[0].filter, std::string("All Files (*.*)\0*.*\0", 20));
  EXPECT_EQ(recorder_.opens[0].flags, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
  EXPECT_EQ(recorder_.ownerEnabled, std::vector<BOOL>{FALSE});
}

TEST_F(ShellDialogsTest, OpenFileFailsWhenCancelledOrWhenThePathDoesNotFit) {
  struct Case {
    const char* chosen;
    DWORD size;
    BOOL ok;
  };
  // The size counts bytes, terminator included. The plain path has 8 bytes and needs 9; with the
  // two-byte é it has 9 and needs 10.
  const Case cases[] = {
      {"", 260, FALSE},                 // cancelled
      {"C:\\a.bmp", 8, FALSE},           // 8 bytes and a terminator need 9
      {"C:\\a.bmp", 9, TRUE},
      {"C:\\\xC3\xA9.bmp", 9, FALSE},   // never a path cut inside a character
      {"C:\\\xC3\xA9.bmp", 10, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Filled beforehand, so that a failed call can be seen to leave the caller's buffer alone.
    char file[64] = "start";
    OPENFILENAMEA request{};
    request.hwndOwner = owner_;
    request.lpstrFile = file;
    request.nMaxFile = c.size;
    recorder_.chosen = c.chosen;
    EXPECT_EQ(GetOpenFileNameA(&request), c.ok);
    if (c.ok) {
      EXPECT_STREQ(file, c.chosen);
    } else {
      EXPECT_STREQ(file, "start");
    }
  }
}

}  // namespace
