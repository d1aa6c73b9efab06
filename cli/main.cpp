/*
 * Hands the command line to Run and exits with its status.
 */
#include "cli/filter.h"

int main(int argc, char** argv) { return orvane::cli::Run(argc, argv); }
