/*
 * Passes the byte-string arguments to RunPage, whose result becomes the exit status.
 */
#include "cli/page_command.h"

int main(int argc, char** argv) { return orvane::cli::RunPage(argc, argv); }
