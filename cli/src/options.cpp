#include "cli/options.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

std::string BlockExampleText() {
  return Translate("    <text>First line.\\n\n"
                   "        Second line.</text>\n"
                   "    <<<\n"
                   "    Translated first line.\n"
                   "    \\nTranslated second line.\n"
                   "    >>>\n");
}

std::string HelpText() {
  // Paragraphs, so that what both systems' programs share is written once.
  std::string help = Translate("Usage: orvane-merge [OPTIONS] [FILE]\n"
                               "Fold the translations of a wiki page back into its \"<text>\" lines.\n"
                               "\n"
                               "Each line below a line holding \"<text>\" that does not begin with \"<\" is a\n"
                               "translation: it replaces the untranslated text of the line above, and the\n"
                               "translation line goes. Every other line passes through byte for byte.\n"
                               "A text over several lines goes in a block directly below the line that\n"
                               "closes the element: a line \"<<<\", the translation's lines as they are to\n"
                               "stand, and a line \">>>\". They replace everything between \"<text>\" and\n"
                               "\"</text>\", each line with its own line break, nothing trimmed:\n");
  help += BlockExampleText();
  help += Translate("FILE is read (standard input when absent or \"-\") and the merged text is\n"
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
                    "                      or a device (/dev/null) is written to directly;\n"
                    "                      /dev/stdout, /dev/fd/N and /proc/self/fd/N are\n"
                    "                      written as \"-o -\" writes, appending where it\n"
                    "                      appends, unless open on FILE, which is then replaced\n");
#endif
  help += Translate("      --encoding=NAME the code page the text is in; bytes are never converted.\n"
                    "                      utf-8, cp932 (shift_jis, sjis, windows-31j), cp936 (gbk),\n"
                    "                      cp949 (euc-kr), cp950 (big5), johab, and single-byte\n"
                    "                      pages: us-ascii, iso-8859-1..16 (latin1..latin10),\n"
                    "                      windows-874, windows-1250..1258 (cp1250..cp1258),\n"
                    "                      koi8-r, koi8-u; or auto, guessed from the text (below).\n");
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
                    "\n"
                    "Warnings, on standard error as FILE:LINE: warning: ...\n"
                    "  a translation line that replaced nothing; a blank line taken as an empty\n"
                    "  translation; a merge into a line that has no closing tag (an entry written\n"
                    "  over several lines); a merge that changed the markup of its line; a\n"
                    "  translation that does not keep the game codes of the text it replaces\n"
                    "  (colour codes %c[...], the \\n escape, $$KEY$$ names, printf conversions\n"
                    "  such as %s, variables the game fills in such as $location; the colour\n"
                    "  prefixes $clr_1, $clr_2 may go), naming those missing and added; a\n"
                    "  translation holding a bare \"&\" (one that begins no entity or character\n"
                    "  reference, which XML tools refuse); a translation line that is the English\n"
                    "  prose it replaces, copied unchanged; a \"<<<\" that no \">>>\" closes (before\n"
                    "  the next \"<<<\"); a block holding only lines of its entry, and fewer, so\n"
                    "  that lines written inside the entry are dropped; a\n"
                    "  translation marked (fuzzy) for review by orvane-page, at the start of its\n"
                    "  line or of its block's first line; UTF-8 input that is not valid UTF-8.\n"
                    "\n");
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
