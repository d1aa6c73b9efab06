// orvane-page: the wiki page of a text table, with the translations of
// another carried over.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/options.h"

namespace orvane::cli {

/// Runs orvane-page; returns the exit status (0 fine, 1 new or changed
/// entries under --check, 2 an error).
[[nodiscard]] int RunPage(int argc, char** argv);
/// The same with the arguments at hand, as UTF-8 on Windows.
[[nodiscard]] int RunPage(const std::vector<std::string>& arguments);
#ifdef _WIN32
/// The wide command line of wmain.
[[nodiscard]] int RunPage(int argc, wchar_t** argv);
#endif

/// orvane-page's options, for the shell's completion too.
[[nodiscard]] std::span<const KnownOption> PageOptionTable() noexcept;

}  // namespace orvane::cli
