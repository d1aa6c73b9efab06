// orvane-merge: the merge as a command-line filter.
#pragma once

namespace orvane::cli {

/// Runs the filter; returns the exit status (0 fine, 1 warnings under
/// --check, 2 an error).
[[nodiscard]] int Run(int argc, char** argv);

}  // namespace orvane::cli
