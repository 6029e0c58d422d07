// A stand-in for the message boxes and the open-file dialog: it notes what
// the program asked and answers as the test says.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "winapi/user/shell_dialogs.h"

class RecordingDialogs : public ShellDialogs {
 public:
  int MessageBox(const MessageBoxRequest& request) override {
    boxes.push_back(request);
    return IDOK;
  }

  // Answers with the next queued drive path, or cancels when none is queued.
  bool GetOpenFileName(const OpenFileRequest& request, std::string& drivePath) override {
    openRequests.push_back(request);
    if (openAnswers.empty()) return false;
    drivePath = openAnswers.front();
    openAnswers.pop_front();
    return true;
  }

  std::vector<MessageBoxRequest> boxes;
  std::vector<OpenFileRequest> openRequests;
  std::deque<std::string> openAnswers;
};
