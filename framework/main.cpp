// The program's entry point lives in the framework; the program defines only
// its application object.
#include "framework/AfxWinMain.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
