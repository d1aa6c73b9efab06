// The command line, read directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  }
}

TEST(ParseOptionsTest, RefusesWhatItCannotUseWithOneLine) {
  struct Row {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string known = "; known names: " + KnownEncodingList();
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
  // How OUT is replaced is told in the terms of each system.
#ifdef _WIN32
  const char* const replacing[] = {"Ctrl+C", "read-only"};
#else
  const char* const replacing[] = {"symbolic link", "hard link"};
#endif
  for (const char* option : replacing) EXPECT_NE(help.find(option), std::string::npos) << option;
  for (const char* option :
       {"--output=OUT", "--encoding=NAME", "--check", "--quiet", "--verbose", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace orvane::cli
