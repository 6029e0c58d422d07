// The real program, run in the benchmark's own process through the
// framework's entry point, with a settings folder of its own whose WIN.INI
// maps drives, and driven from callbacks that its message loop runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "winapi/user/user.h"

namespace uibench {

// A settings folder under `work` whose WIN.INI maps each drive letter to its
// host folder; XDG_CONFIG_HOME points at it from now on.
void MapDrives(const std::filesystem::path& work, const std::vector<std::pair<char, std::filesystem::path>>& drives);

// Starts the program in the current working directory and runs `script`
// from its message loop once the main window is up; the program is closed
// when the script returns. Message boxes are answered at once and counted.
// Returns the exit code.
int RunProgram(std::function<void()> script);

// Message boxes the program showed since it started.
int MessageBoxes();

HWND Form();
HWND Control(int id);
void* Widget(HWND hwnd);
// Delivers what is waiting: posted messages, window-system events, repaints.
void Settle();
// Delivers what is waiting until each of the controls has painted itself
// (a list's entries, the frame's surface) at least once from now on; false
// when one has not after a few seconds.
bool SettleUntilPainted(const std::vector<HWND>& controls);

// Raises and activates the main window and gives `control` the keyboard
// focus, as a user's click on the window would; true once the window system
// says the window is active.
bool ActivateAndFocus(HWND control);

int Count(int listId);
// The row of the entry `text` in a list of the form, or -1.
int Row(int listId, const std::string& text);
std::string CurrentDirectory();

// Notes a check that failed, telling the first on stderr; a run with one
// prints no figures and ends with exit code 1.
void Check(bool ok, const std::string& what);
bool Failed();
// "met" or "MISSED", after a target.
const char* Verdict(bool met);

// Runs `step` and returns its wall time in milliseconds.
double TimeMs(const std::function<void()>& step);
double Median(std::vector<double> samples);

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS").
std::size_t StatusBytes(const char* key);
// Starts the peak (VmHWM) afresh at the present resident size.
bool ResetPeak();

}  // namespace uibench
