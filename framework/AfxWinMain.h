// The framework's entry point: it runs the program and returns its exit code.
#pragma once

// Offers the command line to the application object first
// (InitCommandLine), which may answer it and end the program before any
// window. Then starts the window system and the drives, derives the names from argv[0],
// starts from a clean framework state, runs InitApplication and InitInstance
// of the application object, then the message loop, ExitInstance, and shuts
// the window system down. Without a main window after InitInstance the
// program ends at once with exit code 1. Returns the quit message's value
// after a normal run (0 after a normal close).
int AfxWinMain(int argc, char** argv);
