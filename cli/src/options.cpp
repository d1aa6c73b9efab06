#include "cli/options.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostics.h"
#include "core/code_page.h"
#include "i18n/about.h"
#include "i18n/messages.h"

namespace orvane::cli {

using i18n::Format;
using i18n::Translate;

std::string NeedsFileNameMessage(std::string_view option) {
  return Format(Translate("option '%1' needs a file name"), {option});
}

std::string UnknownEncodingMessage(std::string_view name, bool auto_allowed) {
  if (auto_allowed) {
    return Format(Translate("unknown encoding '%1'; known names: %2, or auto to guess it"),
                  {name, KnownEncodingList()});
  }
  return Format(Translate("unknown encoding '%1'; known names: %2"), {name, KnownEncodingList()});
}

std::string UnknownOptionMessage(std::string_view option) {
  return Format(Translate("unknown option '%1' (see --help)"), {option});
}

namespace {

// The long option `name` stands for: itself, or the one option it is a
// prefix of. `error` says why there is none.
const KnownOption* FindLongOption(std::span<const KnownOption> known, std::string_view name, std::string_view argument,
                                  std::string& error) {
  std::vector<const KnownOption*> candidates;
  for (const KnownOption& option : known) {
    if (name.empty()) break;
    if (option.long_name == name) return &option;
    if (option.long_name.substr(0, name.size()) == name) candidates.push_back(&option);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    error = UnknownOptionMessage(argument);
  } else {
    std::string names;
    for (const KnownOption* candidate : candidates) {
      names += (names.empty() ? "--" : ", --") + std::string(candidate->long_name);
    }
    error = Format(Translate("option '--%1' is ambiguous (%2)"), {name, names});
  }
  return nullptr;
}

// What an option of orvane-merge is known by inside the parser.
enum class Id : int { kCheck, kEncoding, kHelp, kOutput, kQuiet, kVerbose, kVersion };

constexpr KnownOption kMergeOptions[] = {
    {"check", '\0', false, static_cast<int>(Id::kCheck)},
    {"encoding", '\0', true, static_cast<int>(Id::kEncoding), ValueKind::kEncodingOrAuto},
    {"help", 'h', false, static_cast<int>(Id::kHelp)},
    {"output", 'o', true, static_cast<int>(Id::kOutput)},
    {"quiet", 'q', false, static_cast<int>(Id::kQuiet)},
    {"verbose", 'v', false, static_cast<int>(Id::kVerbose)},
    {"version", '\0', false, static_cast<int>(Id::kVersion)},
};

}  // namespace

std::span<const KnownOption> MergeOptionTable() noexcept { return kMergeOptions; }

std::string WalkArguments(const std::vector<std::string>& arguments, std::span<const KnownOption> known,
                          const OptionHandler& option, const OperandHandler& operand) {
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::string_view arg = argument;
    // The next argument, taken as a value.
    auto next_value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    std::string error;
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      error = operand(argument);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg.substr(0, 2) == "--") {
      // "--name", "--name=value" or "--name value".
      const std::size_t equals = arg.find('=');
      const std::string_view name =
          arg.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
      const KnownOption* found = FindLongOption(known, name, arg, error);
      if (found == nullptr) return error;
      std::optional<std::string> value;
      if (equals != std::string_view::npos) {
        if (!found->takes_value) return Format(Translate("option '--%1' takes no value"), {found->long_name});
        value = std::string(arg.substr(equals + 1));
      } else if (found->takes_value) {
        value = next_value();
      }
      error = option(found->id, arg, value);
    } else {
      // Short options, bundled or not; one that takes a value takes the
      // rest of its argument, or the next one.
      for (std::size_t k = 1; k < arg.size() && error.empty(); ++k) {
        const std::string spelled = std::string("-") + arg[k];
        const KnownOption* found = nullptr;
        for (const KnownOption& candidate : known) {
          if (candidate.short_name != '\0' && candidate.short_name == arg[k]) found = &candidate;
        }
        if (found == nullptr) return UnknownOptionMessage(spelled);
        std::optional<std::string> value;
        if (found->takes_value) {
          value = k + 1 < arg.size() ? std::optional<std::string>(arg.substr(k + 1)) : next_value();
          k = arg.size();
        }
        error = option(found->id, spelled, value);
      }
    }
    if (!error.empty()) return error;
  }
  return {};
}

ParseResult ParseOptions(const std::vector<std::string>& arguments) {
  ParseResult result;
  Options& options = result.options;
  bool have_input = false;

  // Applies one option; `spelled` is how the user wrote it, for messages.
  const auto apply = [&options](int id, std::string_view spelled, const std::optional<std::string>& value) {
    switch (static_cast<Id>(id)) {
    case Id::kCheck: options.check = true; break;
    case Id::kHelp: options.show_help = true; break;
    case Id::kQuiet: options.quiet = true; break;
    case Id::kVerbose: options.verbose = true; break;
    case Id::kVersion: options.show_version = true; break;
    case Id::kOutput:
      if (!value || value->empty()) return NeedsFileNameMessage(spelled);
      // "-" is standard output, as it is standard input for FILE.
      options.output_path = *value == "-" ? std::string() : *value;
      break;
    case Id::kEncoding:
      if (!value) return std::string(Translate("option '--encoding' needs a name, for instance --encoding=cp932"));
      options.guess_encoding = *value == "auto";
      options.code_page = options.guess_encoding ? std::nullopt : CodePageForName(*value);
      if (!options.guess_encoding && !options.code_page) return UnknownEncodingMessage(*value, true);
      break;
    }
    return std::string();
  };
  const auto input = [&](const std::string& argument) {
    if (have_input) {
      return Format(Translate("only one FILE may be given (got '%1' and '%2')"), {options.input_path, argument});
    }
    options.input_path = argument;
    have_input = true;
    return std::string();
  };
  result.error = WalkArguments(arguments, kMergeOptions, apply, input);
  if (result.error.empty() && !have_input) options.input_path = "-";
  return result;
}

namespace {

// Columns `text` takes on a terminal: two for a character of three or four
// UTF-8 bytes (CJK), one for any other.
std::size_t Columns(std::string_view text) noexcept {
  std::size_t columns = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) columns += byte >= 0xE0 ? 2 : 1;
  }
  return columns;
}

// `text` wrapped into lines of `indent` spaces and then as much as fits in
// 79 columns, broken at a space or between two CJK characters, never before
// a closing mark ("、", "。", ")").
std::string Wrapped(std::string_view text, std::size_t indent) {
  constexpr std::size_t kWidth = 79;
  std::string lines;
  std::string line(indent, ' ');
  for (std::size_t at = 0; at < text.size();) {
    const bool after_space = text[at] == ' ';
    if (after_space) ++at;
    // The next piece: a CJK character, or the bytes up to a space or one.
    std::size_t end = at;
    const bool wide = static_cast<unsigned char>(text[at]) >= 0xE0;
    do {
      ++end;
    } while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    if (!wide) {
      while (end < text.size() && text[end] != ' ' && static_cast<unsigned char>(text[end]) < 0xE0) ++end;
    }
    const std::string_view piece = text.substr(at, end - at);
    const bool closing = piece == "\u3001" || piece == "\u3002" || piece.starts_with(')');
    const std::size_t gap = after_space && line.size() > indent ? 1 : 0;
    if (line.size() > indent && !closing && Columns(line) + gap + Columns(piece) > kWidth) {
      lines += line + '\n';
      line.assign(indent, ' ');
    } else if (gap != 0) {
      line += ' ';
    }
    line += piece;
    at = end;
  }
  return lines + line + '\n';
}

// What the warnings are about, one after another, as a sentence.
std::string WarningsSentence() {
  std::string list;
  for (const WarningKind kind : kWarningKinds) {
    const std::string_view summary = Translate(WarningSummaryEnglish(kind));
    list = list.empty() ? std::string(summary) : Format(Translate("%1; %2"), {list, summary});
  }
  return Format(Translate("%1."), {Format(Translate("%1; %2"), {list, Translate(Utf8WarningSummaryEnglish())})});
}

}  // namespace

std::string HelpText() {
  // Paragraphs, so that what both systems' programs share is written once.
  std::string help = Translate("Usage: orvane-merge [OPTIONS] [FILE]\n"
                               "Fold the translations of a wiki page back into its \"<text>\" lines.\n"
                               "\n"
                               "Each line below a line holding \"<text>\" that does not begin with \"<\" is a\n"
                               "translation: it replaces the untranslated text of the line above, and the\n"
                               "translation line goes. Every other line passes through byte for byte.\n"
                               "FILE is read (standard input when absent or \"-\") and the merged text is\n"
                               "written to standard output. Every line keeps its own line break (LF or\n"
                               "CR LF); a merged line ends with the line break of its translation line.\n"
                               "\n"
                               "Options:\n");
#ifdef _WIN32
  help += Translate("  -o, --output=OUT    write to OUT instead; OUT is replaced only when all\n"
                    "                      went well, so a failed or interrupted run (Ctrl+C)\n"
                    "                      leaves it as it was. The text goes to a temporary\n"
                    "                      file in OUT's folder, which then takes OUT's place\n"
                    "                      with OUT's attributes and permissions; a read-only\n"
                    "                      OUT is not written. Long paths are accepted. NUL,\n"
                    "                      CON and named pipes are written to directly\n");
#else
  help += Translate("  -o, --output=OUT    write to OUT instead; OUT is replaced only when all\n"
                    "                      went well, so a failed run leaves it as it was.\n"
                    "                      It keeps its mode, owner and group; a symbolic link\n"
                    "                      stays a link and the file it points to is replaced;\n"
                    "                      another hard link to OUT keeps the old text. A FIFO\n"
                    "                      or a device (/dev/stdout) is written to directly\n");
#endif
  help += Translate("      --encoding=NAME the code page the text is in; bytes are never converted:\n");
  help += Wrapped(KnownEncodingList() + Translate("; or auto, guessed from the text (below)."), 22);
#ifdef _WIN32
  help += Translate("                      Default: auto\n");
#else
  help += Translate("                      Default: the locale's codeset\n");
#endif
  help += Translate("      --check         exit with status 1 when any warning was found\n"
                    "  -q, --quiet         do not print warnings (--check still counts them)\n"
                    "  -v, --verbose       print a summary line: lines read, translations merged,\n"
                    "                      translations not applied\n"
                    "  -h, --help          show this help and exit\n"
                    "      --version       show the version and exit\n"
                    "\n");
  help += Translate("Warnings, on standard error as FILE:LINE: warning: ...\n");
  help += Wrapped(WarningsSentence(), 2) + "\n";
  help += Format(Translate("--encoding=auto: a UTF-8 byte-order mark means UTF-8. Otherwise the first\n"
                           "2 MiB decide: UTF-8 when every byte above 127 in them belongs to UTF-8, or\n"
                           "when there is none; else %1. Should a later byte not be\n"
                           "UTF-8 after all, one warning says so and names the --encoding to give.\n"
                           "A UTF-16 text (byte-order mark FF FE or FE FF) is refused: save it as UTF-8.\n"
                           "\n"),
#ifdef _WIN32
                 {Translate("the system's ANSI code page (cp932 on a\nJapanese Windows)")});
  help += Translate("Messages follow the language of Windows (the LANGUAGE variable, as in\n"
                    "\"set LANGUAGE=en\", overrides it). The console shows them as they are;\n"
                    "redirected to a file or a pipe, they are written in the console's code page.\n"
                    "\n");
#else
                 {Translate("the locale's codeset")});
#endif
  help += Translate("Short options may be bundled (-qv) and long ones shortened to any unique\n"
                    "beginning (--enc=cp932); \"-o -\" writes to standard output; \"--\" ends the\n"
                    "options, so that a FILE may begin with \"-\".\n"
                    "\n");
  help += Translate("Exit status: 0 when all went well, 1 when --check found warnings,\n"
                    "2 on an error (bad option, unreadable FILE, failed write). When the reader\n"
                    "of standard output goes away, the run ends without a message.\n");
  help += "\n" + i18n::BugReportText();
  return help;
}

}  // namespace orvane::cli
