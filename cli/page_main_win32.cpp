/*
 * Windows entry point: wmain receives UTF-16 arguments, passed to RunPage without conversion.
 */
#include "cli/page_command.h"

int wmain(int argc, wchar_t** argv) { return orvane::cli::RunPage(argc, argv); }
