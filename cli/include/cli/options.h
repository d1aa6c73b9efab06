// Command line of orvane-merge.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::cli {

struct Options {
  std::string input_path;             // "-" for standard input
  std::string output_path;            // empty for standard output
  std::optional<unsigned> code_page;  // nullopt: the locale's
  bool check = false;
  bool quiet = false;
  bool verbose = false;
  bool show_help = false;
  bool show_version = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

/// Reads `arguments` (without the program name). Options may come before or
/// after FILE; "--" ends them; "-" is standard input.
[[nodiscard]] ParseResult ParseOptions(const std::vector<std::string>& arguments);

[[nodiscard]] const char* HelpText();

}  // namespace orvane::cli
