/*
 * Passes the wide command line to Run and returns its status.
 */
#include "cli/filter.h"

int wmain(int argc, wchar_t** argv) { return orvane::cli::Run(argc, argv); }
