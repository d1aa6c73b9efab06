// Command line of orvane-merge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

/// Whether the encoding is guessed from the text when none is named: on
/// Windows, where UTF-8 and Shift_JIS files live side by side whatever the
/// system's code page is. Linux reads text in its locale's codeset.
#ifdef _WIN32
inline constexpr bool kGuessEncodingByDefault = true;
#else
inline constexpr bool kGuessEncodingByDefault = false;
#endif

struct Options {
  std::string input_path;                         // "-" for standard input
  std::string output_path;                        // empty for standard output
  std::optional<unsigned> code_page;              // nullopt: guessed, or the system's
  bool guess_encoding = kGuessEncodingByDefault;  // --encoding=auto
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

/// Reads `arguments` (without the program name) as GNU tools do: options
/// may come before or after FILE, short ones bundled ("-qv", "-qvo OUT"),
/// long ones shortened to any unique beginning ("--enc=cp932"), with their
/// value after "=" or as the next argument; "--" ends them; "-" is standard
/// input as FILE and standard output as OUT. Errors are one line.
[[nodiscard]] ParseResult ParseOptions(const std::vector<std::string>& arguments);

/// The help of this system's program, in the user's language.
[[nodiscard]] std::string HelpText();

/// What --version prints: the name and `version`, the copyright, the
/// licence and the warranty, as GNU tools word them.
[[nodiscard]] std::string VersionText(std::string_view version);

}  // namespace orvane::cli
