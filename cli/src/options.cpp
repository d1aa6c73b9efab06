#include "cli/options.h"

#include <string_view>

#include "core/code_page.h"
#include "i18n/messages.h"

namespace orvane::cli {

using i18n::Format;
using i18n::Translate;

std::string NeedsFileNameMessage(std::string_view option) {
  return Format(Translate("option '%1' needs a file name"), {option});
}

std::string UnknownEncodingMessage(std::string_view name) {
  return Format(Translate("unknown encoding '%1'; known names: %2"), {name, KnownEncodingList()});
}

std::string UnknownOptionMessage(std::string_view option) {
  return Format(Translate("unknown option '%1' (see --help)"), {option});
}

ParseResult ParseOptions(const std::vector<std::string>& arguments) {
  ParseResult result;
  Options& options = result.options;
  bool have_input = false;
  bool options_ended = false;

  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  auto set_encoding = [&options](std::string_view name) {
    options.guess_encoding = name == "auto";
    options.code_page = options.guess_encoding ? std::nullopt : CodePageForName(name);
    return options.guess_encoding || options.code_page.has_value();
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::string_view arg = argument;
    enum class Value { kNone, kGiven, kMissing };
    // An option with a value: "--name=value", "--name value", "-xvalue" or "-x value".
    auto value_of = [&](std::string_view long_name, std::string_view short_name, std::string& value) {
      if (arg == long_name || (!short_name.empty() && arg == short_name)) {
        if (i + 1 >= arguments.size()) return Value::kMissing;
        value = arguments[++i];
        return Value::kGiven;
      }
      if (arg.size() > long_name.size() && arg.substr(0, long_name.size()) == long_name &&
          arg[long_name.size()] == '=') {
        value = std::string(arg.substr(long_name.size() + 1));
        return Value::kGiven;
      }
      if (!short_name.empty() && arg.size() > short_name.size() && arg.substr(0, short_name.size()) == short_name) {
        value = std::string(arg.substr(short_name.size()));
        return Value::kGiven;
      }
      return Value::kNone;
    };
    std::string value;

    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      if (have_input)
        return fail(
            Format(Translate("only one FILE may be given (got '%1' and '%2')"), {options.input_path, argument}));
      options.input_path = argument;
      have_input = true;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.show_help = true;
    } else if (arg == "--version") {
      options.show_version = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
    } else if (Value given = value_of("--output", "-o", value); given != Value::kNone) {
      if (given == Value::kMissing || value.empty()) return fail(NeedsFileNameMessage(argument));
      options.output_path = value;
    } else if (Value named = value_of("--encoding", "", value); named != Value::kNone) {
      if (named == Value::kMissing)
        return fail(Translate("option '--encoding' needs a name, for instance --encoding=cp932"));
      if (!set_encoding(value)) return fail(UnknownEncodingMessage(value));
    } else {
      return fail(UnknownOptionMessage(argument));
    }
  }
  if (!have_input) options.input_path = "-";
  return result;
}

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
                    "  such as %s), naming those missing and added; a translation marked (fuzzy)\n"
                    "  for review by orvane-page; UTF-8 input that is not valid UTF-8.\n"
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
  help += Translate("Exit status: 0 when all went well, 1 when --check found warnings,\n"
                    "2 on an error (bad option, unreadable FILE, failed write). When the reader\n"
                    "of standard output goes away, the run ends without a message.\n");
  return help;
}

}  // namespace orvane::cli
