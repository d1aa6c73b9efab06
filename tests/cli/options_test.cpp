// The command line, read directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/options.h"
#include "core/code_page.h"

namespace orvane::cli {
namespace {

// Each row: the arguments and what they must give.
TEST(ParseOptionsTest, ReadsEveryFormOfEveryOption) {
  struct Row {
    std::vector<std::string> arguments;
    std::string input_path;
    std::string output_path;
    std::optional<unsigned> code_page;
    bool check, quiet, verbose;
    bool help = false, version = false;
  };
  const Row rows[] = {
      {{}, "-", "", std::nullopt, false, false, false},
      {{"page.xml"}, "page.xml", "", std::nullopt, false, false, false},
      {{"-"}, "-", "", std::nullopt, false, false, false},
      // Values joined or apart, long or short.
      {{"-o", "out.xml", "page.xml"}, "page.xml", "out.xml", std::nullopt, false, false, false},
      {{"-oout.xml"}, "-", "out.xml", std::nullopt, false, false, false},
      {{"--output=out.xml"}, "-", "out.xml", std::nullopt, false, false, false},
      {{"--output", "out.xml"}, "-", "out.xml", std::nullopt, false, false, false},
      {{"--encoding=Shift_JIS"}, "-", "", 932, false, false, false},
      {{"--encoding", "cp1252"}, "-", "", 1252, false, false, false},
      // Options after FILE, and "--" before a FILE that looks like one.
      {{"page.xml", "--check", "-q", "-v"}, "page.xml", "", std::nullopt, true, true, true},
      {{"--quiet", "--verbose", "--", "-page.xml"}, "-page.xml", "", std::nullopt, false, true, true},
      {{"--", "-"}, "-", "", std::nullopt, false, false, false},
      // Short options bundled, -o last in a bundle taking the rest or the
      // next argument.
      {{"-qv", "page.xml"}, "page.xml", "", std::nullopt, false, true, true},
      {{"-vq"}, "-", "", std::nullopt, false, true, true},
      {{"-qvo", "out.xml"}, "-", "out.xml", std::nullopt, false, true, true},
      {{"-qoout.xml"}, "-", "out.xml", std::nullopt, false, true, false},
      {{"-qvh"}, "-", "", std::nullopt, false, true, true, true},
      // -o takes what follows it whole, even what looks like an option.
      {{"-o-q"}, "-", "-q", std::nullopt, false, false, false},
      {{"-o", "-v"}, "-", "-v", std::nullopt, false, false, false},
      // "-" as OUT is standard output.
      {{"-o", "-", "page.xml"}, "page.xml", "", std::nullopt, false, false, false},
      {{"--output=-"}, "-", "", std::nullopt, false, false, false},
      {{"-o", "./-"}, "-", "./-", std::nullopt, false, false, false},
      // Unique prefixes of long options, with values joined or apart.
      {{"--enc=cp932"}, "-", "", 932, false, false, false},
      {{"--e", "utf-8"}, "-", "", 65001, false, false, false},
      {{"--out=o.xml", "--ch", "--qu", "--verb"}, "-", "o.xml", std::nullopt, true, true, true},
      {{"--vers"}, "-", "", std::nullopt, false, false, false, false, true},
      {{"--h"}, "-", "", std::nullopt, false, false, false, true},
  };
  for (const Row& row : rows) {
    const ParseResult parsed = ParseOptions(row.arguments);
    std::string shown;
    for (const std::string& argument : row.arguments) shown += argument + " ";
    ASSERT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.options.input_path, row.input_path) << shown;
    EXPECT_EQ(parsed.options.output_path, row.output_path) << shown;
    EXPECT_EQ(parsed.options.code_page, row.code_page) << shown;
    EXPECT_EQ(parsed.options.check, row.check) << shown;
    EXPECT_EQ(parsed.options.quiet, row.quiet) << shown;
    EXPECT_EQ(parsed.options.verbose, row.verbose) << shown;
    EXPECT_EQ(parsed.options.show_help, row.help) << shown;
    EXPECT_EQ(parsed.options.show_version, row.version) << shown;
  }
}

TEST(ParseOptionsTest, RefusesWhatItCannotUseWithOneLine) {
  struct Row {
    std::vector<std::string> arguments;
    std::string error;
  };
  // --encoding takes auto too, and the message says so.
  const std::string known = "; known names: " + KnownEncodingList() + ", or auto to guess it";
  const Row rows[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate' (see --help)"},
      {{"-o"}, "option '-o' needs a file name"},
      {{"--output="}, "option '--output=' needs a file name"},
      {{"--encoding"}, "option '--encoding' needs a name, for instance --encoding=cp932"},
      // Typos and pages nobody knows walk text wrongly: refused.
      {{"--encoding=cp392"}, "unknown encoding 'cp392'" + known},
      {{"--encoding=cp99999"}, "unknown encoding 'cp99999'" + known},
      {{"--encoding=utf-16"}, "unknown encoding 'utf-16'" + known},
      {{"a", "b"}, "only one FILE may be given (got 'a' and 'b')"},
      {{"-o", ""}, "option '-o' needs a file name"},
      {{"-qo"}, "option '-o' needs a file name"},
      {{"--out"}, "option '--out' needs a file name"},
      {{"--enc"}, "option '--encoding' needs a name, for instance --encoding=cp932"},
      {{"--enc=cp392"}, "unknown encoding 'cp392'" + known},
      // A prefix of more than one option names none of them.
      {{"--ver"}, "option '--ver' is ambiguous (--verbose, --version)"},
      {{"--v", "page.xml"}, "option '--v' is ambiguous (--verbose, --version)"},
      {{"--=x"}, "unknown option '--=x' (see --help)"},
      {{"--versions"}, "unknown option '--versions' (see --help)"},
      {{"--check=yes"}, "option '--check' takes no value"},
      {{"--qui=1"}, "option '--quiet' takes no value"},
      // In a bundle the letter that is no option is named.
      {{"-qx"}, "unknown option '-x' (see --help)"},
      {{"-V"}, "unknown option '-V' (see --help)"},
  };
  for (const Row& row : rows) {
    const ParseResult parsed = ParseOptions(row.arguments);
    EXPECT_EQ(parsed.error, row.error) << row.arguments[0];
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

// Guessing is the default only where files of both kinds are usual; a
// named encoding always wins over it, and the last --encoding counts.
TEST(ParseOptionsTest, EncodingAutoAndNamedEncodings) {
  struct Row {
    std::vector<std::string> arguments;
    bool guess;
    std::optional<unsigned> code_page;
  };
  const Row rows[] = {
      {{}, kGuessEncodingByDefault, std::nullopt},
      {{"--encoding=auto"}, true, std::nullopt},
      {{"--encoding=cp932"}, false, 932},
      {{"--encoding=auto", "--encoding=utf-8"}, false, 65001},
      {{"--encoding=utf-8", "--encoding", "auto"}, true, std::nullopt},
  };
  for (const Row& row : rows) {
    const ParseResult parsed = ParseOptions(row.arguments);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.guess_encoding, row.guess);
    EXPECT_EQ(parsed.options.code_page, row.code_page);
  }
}

TEST(HelpTextTest, NamesEveryOption) {
  const std::string help = HelpText();
  // Each system's help speaks of its own file handling.
#ifdef _WIN32
  const char* const kOutputRules[] = {"read-only", "Ctrl+C", "Long paths", "NUL"};
#else
  const char* const kOutputRules[] = {"symbolic link", "hard link", "/dev/stdout"};
#endif
  for (const char* option :
       {"--output=OUT", "--encoding=NAME", "--check", "--quiet", "--verbose", "--help", "--version", "-o -", "(-qv)"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  for (const char* option : kOutputRules) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// Where the help tells each warning the merge can give; a new kind fails to
// compile here until the help tells it too.
const char* HelpPhraseOf(WarningKind kind) {
  switch (kind) {
  case WarningKind::kNothingToReplace: return "a translation below a line with no text between its tags";
  case WarningKind::kNotFound: return "occurs nowhere in its line";
  case WarningKind::kBlankTranslation: return "a blank line taken as an empty translation";
  case WarningKind::kNoClosingTag: return "has no closing tag";
  case WarningKind::kMarkupChanged: return "changed the markup of its line";
  case WarningKind::kCodesDiffer: return "variables such as $location";
  case WarningKind::kMarkedForReview: return "marked (fuzzy) for review";
  case WarningKind::kBareAmpersand: return "a bare &";
  case WarningKind::kCopiedEnglish: return "copied unchanged";
  case WarningKind::kBlockNotClosed: return "a <<< that no >>> closes before the next <<<";
  case WarningKind::kWrittenInside: return "lines written inside the entry";
  case WarningKind::kSpacedBlockMark: return "a <<< or >>> line with white space after it";
  }
  return "";
}

// The help as one line of words, as it reads wrapped or not.
std::string Words(std::string_view text) {
  std::string words;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (!space) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  return words;
}

TEST(HelpTextTest, TellsEveryWarningAndTheBlockForm) {
  const std::string help = HelpText();
  const std::string words = Words(help);
  for (int kind = 0; kind <= static_cast<int>(WarningKind::kSpacedBlockMark); ++kind) {
    const std::string phrase = HelpPhraseOf(static_cast<WarningKind>(kind));
    EXPECT_NE(words.find(phrase), std::string::npos) << phrase;
  }
  EXPECT_NE(help.find("\n    <<<\n"), std::string::npos);
  EXPECT_NE(help.find("\n    >>>\n"), std::string::npos);
#ifndef _WIN32
  // A name of standard output is written as "-o -" writes it, not as a device.
  EXPECT_EQ(help.find("(/dev/stdout) is written to directly"), std::string::npos);
#endif
}

}  // namespace
}  // namespace orvane::cli
