// Message maps: lookup by command id and notification code, ranges, and the
// chain from a class's table to its base class's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CCmdTarget.h"

namespace {

// Calls OnCmdMsg directly on targets built on the stack, so map lookup is tested without windows
// or a running application. Handlers append their name to g_calls, which each test clears first.
// One table of cases drives two tests: one lets the handler run, the other only asks whether there
// is one, and both must agree.
std::vector<std::string> g_calls;

class CBaseTarget : public CCmdTarget {
 protected:
  void OnOpen() { g_calls.push_back("base:open"); }
  void OnSave() { g_calls.push_back("base:save"); }
  // The range shares one handler, so the id is noted to show which command arrived.
  void OnRecent(UINT nID) { g_calls.push_back("base:recent:" + std::to_string(nID)); }
  void OnListChange() { g_calls.push_back("base:list"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
  // Commands
  ON_COMMAND(100, OnOpen)
  ON_COMMAND(101, OnSave)
  ON_COMMAND_RANGE(200, 203, OnRecent)
  // Notifications
  ON_LBN_SELCHANGE(300, OnListChange)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
 protected:
  // Not virtual: it wins for command 101 only because the derived map is searched before the base
  // map.
  void OnSave() { g_calls.push_back("derived:save"); }
  void OnClose() { g_calls.push_back("derived:close"); }
  void OnField() { g_calls.push_back("derived:field"); }
  DECLARE_MESSAGE_MAP()
};

// Id 300 appears in both maps with different notification codes. The entry here must not hide the
// base's list entry, so a lookup has to match id and code together.
BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
  ON_COMMAND(101, OnSave)
  ON_COMMAND(102, OnClose)
  ON_EN_CHANGE(300, OnField)
END_MESSAGE_MAP()

struct LookupCase {
  const char* name;
  bool derived;  // which object is asked
  UINT nID;
  int nCode;
  const char* expected;  // the handler called, null when none
};

// Named by its case, not shown as the bytes of its fields.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

// The range 200 to 203 is tried at both ends and at 204, just past it. Id 300 is asked with four
// codes, of which only the two in the maps may match.
const LookupCase kCases[] = {
    {"OwnEntry", true, 102, CN_COMMAND, "derived:close"},
    {"BaseEntryThroughChain", true, 100, CN_COMMAND, "base:open"},
    {"DerivedEntryHidesBase", true, 101, CN_COMMAND, "derived:save"},
    {"BaseAloneKeepsItsOwn", false, 101, CN_COMMAND, "base:save"},
    {"BaseDoesNotSeeDerived", false, 102, CN_COMMAND, nullptr},
    {"RangeFirst", true, 200, CN_COMMAND, "base:recent:200"},
    {"RangeLast", true, 203, CN_COMMAND, "base:recent:203"},
    {"PastRange", true, 204, CN_COMMAND, nullptr},
    {"NotificationByCode", true, 300, LBN_SELCHANGE, "base:list"},
    {"SameIdOtherCode", true, 300, EN_CHANGE, "derived:field"},
    {"CommandIsNotANotification", true, 300, CN_COMMAND, nullptr},
    {"UnknownCode", true, 300, LBN_DBLCLK, nullptr},
    {"UnknownId", true, 999, CN_COMMAND, nullptr},
};

class MessageMapLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(MessageMapLookup, CallsTheHandlerTheChainFinds) {
  const LookupCase& c = GetParam();
  CBaseTarget base;
  CDerivedTarget derived;
  // The cast gives both branches a common type, so target refers to the chosen object itself.
  CCmdTarget& target = c.derived ? static_cast<CCmdTarget&>(derived) : base;
  g_calls.clear();
  // With no handler info passed, a match runs the handler.
  BOOL handled = target.OnCmdMsg(c.nID, c.nCode, nullptr, nullptr);
  if (c.expected == nullptr) {
    EXPECT_FALSE(handled);
    EXPECT_TRUE(g_calls.empty());
  } else {
    EXPECT_TRUE(handled);
    EXPECT_EQ(g_calls, std::vector<std::string>{c.expected});
  }
}

TEST_P(MessageMapLookup, QueryAnswersTheSameAndCallsNothing) {
  const LookupCase& c = GetParam();
  CBaseTarget base;
  CDerivedTarget derived;
  CCmdTarget& target = c.derived ? static_cast<CCmdTarget&>(derived) : base;
  g_calls.clear();
  // Passing this structure turns the call into a query. It starts as null, so a failed lookup must
  // leave pTarget null.
  AFX_CMDHANDLERINFO info = {nullptr, nullptr};
  BOOL found = target.OnCmdMsg(c.nID, c.nCode, nullptr, &info);
  EXPECT_EQ(found != FALSE, c.expected != nullptr);
  EXPECT_TRUE(g_calls.empty());
  // Even for an entry found in the base's map, the target is the object that was asked.
  EXPECT_EQ(info.pTarget, found ? &target : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageMapLookup, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
