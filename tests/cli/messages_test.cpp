// orvane-merge in the user's language: the locale picks the catalogue, the
// "FILE:LINE: warning: " shape stays as it is, and the catalogue is found
// beside the program wherever it is run from.
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"

namespace {

using orvane::test::Result;
using orvane::test::RunMerge;
using orvane::test::TempDir;
namespace fs = std::filesystem;

const std::string kNothingToReplace = "<text></text>\nHi\n";
// 0xFF never occurs in UTF-8. Here it is the third byte of the second line, hence ":2:" and
// "column 3" in the expected warnings.
const std::string kNotUtf8 = "ok\nab\xff\n";

struct Texts {
  std::string warning;       // for kNothingToReplace
  std::string utf8_warning;  // for kNotUtf8
  std::string error;         // for --frobnicate
  std::string summary;       // -v for kNothingToReplace
};

// Initialised by position, in the order of the fields of Texts. The tests compare whole strings,
// so a changed message, space or newline in the program has to be changed here too.
const Texts kEnglish{
    "<stdin>:1: warning: translation on line 2 was not applied: this line has no text to replace\n",
    "<stdin>:2: warning: the input is not valid UTF-8 (byte 0xFF at column 3); name its encoding with --encoding, "
    "for instance --encoding=cp932 for Shift_JIS\n",
    "orvane-merge: unknown option '--frobnicate' (see --help)\n",
    "<stdin>: 2 lines read, 0 translations merged, 1 not applied\n"};

// The numbers come in another order than in English: the column (3) stands before the byte (0xFF),
// so the two texts do not fill their values in the same sequence.
const Texts kJapanese{
    "<stdin>:1: warning: 2 行目の翻訳は適用されませんでした: この行には置き換えるテキストがありません\n",
    "<stdin>:2: warning: 入力が UTF-8 として正しくありません (3 桁目のバイト 0xFF)。--encoding で文字コードを"
    "指定してください (Shift_JIS なら --encoding=cp932)\n",
    "orvane-merge: 不明なオプション '--frobnicate' です (--help を参照してください)\n",
    "<stdin>: 2 行を読み込み、0 件の翻訳を反映、1 件は適用されず\n"};

// Every row that expects Japanese through LC_ALL, LANG or LC_MESSAGES needs this locale on the
// machine. Failing here tells a missing locale from a wrong translation. The assertion returns on
// null, so freelocale only gets a real locale.
TEST(Messages, TheJapaneseLocaleIsInstalled) {
  locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(japanese, static_cast<locale_t>(nullptr)) << "ja_JP.UTF-8 is not installed (scripts/setup.sh makes it)";
  freelocale(japanese);
}

struct LanguageCase {
  // Becomes the suffix of the test's name, so it must be unique among the rows and made of letters
  // and digits.
  const char* name;
  std::vector<std::string> environment;
  // Points at a constant of namespace scope, which outlives every test.
  const Texts* texts;
};

class Languages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Languages, WarningsAndErrorsComeInTheLocalesLanguage) {
  const LanguageCase& c = GetParam();
  const Result warned = RunMerge({"--encoding=utf-8"}, {.input = kNothingToReplace, .environment = c.environment});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, c.texts->warning);
  // The tag line stays, while the translation that could not be applied is left out.
  EXPECT_EQ(warned.out, "<text></text>\n");

  const Result not_utf8 = RunMerge({"--encoding=utf-8"}, {.input = kNotUtf8, .environment = c.environment});
  EXPECT_EQ(not_utf8.err, c.texts->utf8_warning);
  // Invalid bytes draw a warning but pass through unchanged.
  EXPECT_EQ(not_utf8.out, kNotUtf8);

  const Result failed = RunMerge({"--frobnicate"}, {.input = "x\n", .environment = c.environment});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.err, c.texts->error);
  EXPECT_EQ(failed.out, "");

  // The same input as the first run, yet the summary must be all there is on standard error: -q
  // drops the warning and -v still adds its line.
  const Result summary =
      RunMerge({"-qv", "--encoding=utf-8"}, {.input = kNothingToReplace, .environment = c.environment});
  EXPECT_EQ(summary.err, c.texts->summary);
}

// The rows pin the order of precedence: LC_ALL beats LANG, LC_MESSAGES beats LANG, and LANGUAGE
// picks the catalogue over all of them unless the locale is C.
INSTANTIATE_TEST_SUITE_P(
    Filter, Languages,
    ::testing::Values(LanguageCase{"CUtf8", {"LC_ALL=C.UTF-8"}, &kEnglish},
                      LanguageCase{"JapaneseLocale", {"LC_ALL=ja_JP.UTF-8"}, &kJapanese},
                      LanguageCase{"Lang", {"LANG=ja_JP.UTF-8"}, &kJapanese},
                      LanguageCase{"LcMessages", {"LANG=C.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"}, &kJapanese},
                      LanguageCase{"LcAllBeforeLang", {"LANG=ja_JP.UTF-8", "LC_ALL=C.UTF-8"}, &kEnglish},
                      LanguageCase{"Language", {"LC_ALL=C.UTF-8", "LANGUAGE=ja"}, &kJapanese},
                      // A language without a catalogue gives way to the next one.
                      LanguageCase{"LanguageList", {"LC_ALL=C.UTF-8", "LANGUAGE=fr:ja"}, &kJapanese},
                      // The C locale is English whatever LANGUAGE says.
                      LanguageCase{"LanguageInTheCLocale", {"LC_ALL=C", "LANGUAGE=ja"}, &kEnglish},
                      LanguageCase{"NoCatalogue", {"LC_ALL=C.UTF-8", "LANGUAGE=fr"}, &kEnglish}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// A line held whole that outgrows the memory the program may have: the one
// line it ends with is in the user's language too.
TEST(Messages, OutOfMemoryIsSaidInTheLocalesLanguage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under a small address-space limit";
#endif
  // 40 MiB of text fits once into the 64 MiB address space set below, but a second copy of it
  // would need 80 MiB.
  const std::string line = "<text>" + std::string(std::size_t{40} << 20, 'a') + "</text>\n";
  const struct {
    const char* locale;
    const char* err;
  } rows[] = {{"LC_ALL=C.UTF-8", "orvane-merge: Out of memory.\n"},
              {"LC_ALL=ja_JP.UTF-8", "orvane-merge: メモリが足りません。\n"}};
  for (const auto& row : rows) {
    const Result r = RunMerge({"--encoding=utf-8"},
                              {.input = line, .environment = {row.locale}, .address_space_limit = rlim_t{64} << 20});
    EXPECT_EQ(r.status, 2) << row.locale;
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "") << row.locale;
  }
}

// The options column of --help: every option the English help names, the
// Japanese one names too.
std::vector<std::string> OptionsOf(const std::string& help) {
  std::vector<std::string> options;
  // An option counts only after a space. The search goes on one character later, so several
  // options on one help line are all found.
  for (std::size_t at = help.find(" -"); at != std::string::npos; at = help.find(" -", at + 1)) {
    std::size_t end = at + 1;
    while (end < help.size() && (std::isalnum(static_cast<unsigned char>(help[end])) != 0 || help[end] == '-')) ++end;
    // At least one character must follow the dash, so a lone "-" is dropped. " --encoding=cp932"
    // gives "--encoding", since "=" ends the scan.
    if (end > at + 2) options.push_back(help.substr(at + 1, end - at - 1));
  }
  std::sort(options.begin(), options.end());
  // unique removes only neighbours that are equal, which is why the sort comes first.
  options.erase(std::unique(options.begin(), options.end()), options.end());
  return options;
}

TEST(Messages, JapaneseHelpNamesEveryOption) {
  const Result english = RunMerge({"--help"});
  const Result japanese = RunMerge({"--help"}, {.environment = {"LC_ALL=ja_JP.UTF-8"}});
  EXPECT_EQ(japanese.status, 0);
  // rfind from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(japanese.out.rfind("使い方: orvane-merge [OPTIONS] [FILE]\n", 0), 0U) << japanese.out;
  const std::vector<std::string> options = OptionsOf(english.out);
  // Without a lower bound, an empty list would let the loop below pass with nothing checked.
  EXPECT_GE(options.size(), 10U);
  for (const std::string& option : options) EXPECT_NE(japanese.out.find(option), std::string::npos) << option;
}

// The catalogue is ../share/locale from the folder of the program itself:
// a copy finds the one beside it, a symbolic link the one beside its target.
TEST(Messages, CatalogueIsFoundBesideTheProgram) {
  TempDir dir;
  const fs::path program(ORVANE_MERGE_PATH);
  const fs::path catalogue = program.parent_path() / "../share/locale/ja/LC_MESSAGES/orvane.mo";
  ASSERT_TRUE(fs::exists(catalogue)) << catalogue;
  fs::create_directories(dir.path() / "unpacked/usr/bin");
  fs::create_directories(dir.path() / "unpacked/usr/share/locale/ja/LC_MESSAGES");
  fs::create_directories(dir.path() / "bare/bin");
  fs::create_directories(dir.path() / "linked/bin");
  fs::copy_file(program, dir.path() / "unpacked/usr/bin/orvane-merge");
  fs::copy_file(catalogue, dir.path() / "unpacked/usr/share/locale/ja/LC_MESSAGES/orvane.mo");
  fs::copy_file(program, dir.path() / "bare/bin/orvane-merge");
  // No share/locale is made under "linked", so Japanese from this path shows that the link was
  // followed.
  fs::create_symlink(program, dir.path() / "linked/bin/orvane-merge");

  const auto error_of = [](const fs::path& copy) {
    return RunMerge({"--frobnicate"}, {.environment = {"LC_ALL=ja_JP.UTF-8"}, .program = copy.string()}).err;
  };
  EXPECT_EQ(error_of(dir.path() / "unpacked/usr/bin/orvane-merge"), kJapanese.error);
  EXPECT_EQ(error_of(dir.path() / "linked/bin/orvane-merge"), kJapanese.error);
  // With no catalogue beside the copy, the message falls back to English although the locale is
  // Japanese.
  EXPECT_EQ(error_of(dir.path() / "bare/bin/orvane-merge"), kEnglish.error);
}

}  // namespace
