// Command line of orvane-merge.
#pragma once

#include <functional>
#include <optional>
#include <span>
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

/// What the value of an option names, for the shell to complete it with.
enum class ValueKind {
  kFile,
  kEncoding,        // a name of the table of encodings
  kEncodingOrAuto,  // the same, or "auto"
};

/// An option a program takes, for WalkArguments.
struct KnownOption {
  std::string_view long_name;  // without "--"
  char short_name;             // '\0' for none
  bool takes_value;
  int id;
  ValueKind value_kind = ValueKind::kFile;  // when it takes a value
};

/// orvane-merge's options, for the shell's completion too.
[[nodiscard]] std::span<const KnownOption> MergeOptionTable() noexcept;

/// Takes `arguments` apart as GNU tools do, for any program's `known`
/// (sorted by long name, so that an ambiguous prefix lists its candidates
/// in order): short options bundled ("-qv", "-qvo OUT", "-oOUT"), long ones
/// shortened to any unique beginning, their value after "=" or as the next
/// argument; "--" ends the options and "-" is an operand. `option` gets each
/// option's id, how the user spelled it and its value (nullopt when none
/// was given), `operand` each operand; the first message either returns, or
/// one about the command line itself, is the result (empty: all went well).
using OptionHandler = std::function<std::string(int id, std::string_view spelled, const std::optional<std::string>&)>;
using OperandHandler = std::function<std::string(const std::string& operand)>;
[[nodiscard]] std::string WalkArguments(const std::vector<std::string>& arguments, std::span<const KnownOption> known,
                                        const OptionHandler& option, const OperandHandler& operand);

/// Messages about a command line, shared by both programs.
[[nodiscard]] std::string NeedsFileNameMessage(std::string_view option);
/// The names come from the table of encodings; `auto_allowed` adds "auto"
/// where the option takes it.
[[nodiscard]] std::string UnknownEncodingMessage(std::string_view name, bool auto_allowed);
[[nodiscard]] std::string UnknownOptionMessage(std::string_view option);

/// The help of this system's program, in the user's language, ending with
/// where to report bugs.
[[nodiscard]] std::string HelpText();

/// The example of an entry over several lines and its block, indented, as
/// both programs' help shows it.
[[nodiscard]] std::string BlockExampleText();

}  // namespace orvane::cli
