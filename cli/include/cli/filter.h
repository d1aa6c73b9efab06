// orvane-merge: the merge as a command-line filter.
#pragma once

#include <string>
#include <vector>

namespace orvane::cli {

/// Runs the filter; returns the exit status (0 fine, 1 warnings under
/// --check, 2 an error).
[[nodiscard]] int Run(int argc, char** argv);
/// The same with the arguments at hand, as UTF-8 on Windows.
[[nodiscard]] int Run(const std::vector<std::string>& arguments);
#ifdef _WIN32
/// The wide command line of wmain.
[[nodiscard]] int Run(int argc, wchar_t** argv);
#endif

}  // namespace orvane::cli
