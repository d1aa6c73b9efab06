// The program's entry point, for executables that have an application object.
#include "platform/classlib.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
