/*
 * Enters AfxWinMain without arguments, so the command line is not forwarded.
 */
#include "platform/classlib.h"

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return AfxWinMain(0, nullptr); }
