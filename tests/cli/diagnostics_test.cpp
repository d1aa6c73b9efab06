// How the filter's messages show names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"

namespace orvane::cli {
namespace {

// Names without control characters are shown as they are; any other is
// quoted so that the shell reads it back, and stays on one line.
TEST(QuoteNameTest, QuotesOnlyNamesWithControlCharacters) {
  struct Row {
    std::string name;
    std::string shown;
  };
  const Row rows[] = {
      {"page.xml", "page.xml"},
      {"my page's.xml", "my page's.xml"},
      {"\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8.xml", "\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8.xml"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\x1b[31m", "''$'\\033''[31m'"},
      {"tab\there's", "'tab'$'\\t''here'\\''s'"},
      {std::string("nul\0x", 5), "'nul'$'\\000''x'"},
      {"del\x7f", "'del'$'\\177'''"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(QuoteName(row.name), row.shown);
    EXPECT_EQ(QuoteName(row.name).find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace orvane::cli

namespace orvane::cli {
namespace {

// Every merge that replaced text is judged by JudgeReplacement, from what
// the path that merged it found.
TEST(JudgeReplacementTest, WarningsInTheOrderTheyArePrinted) {
  struct Row {
    const char* name;
    Replacement replacement;
    std::vector<WarningKind> expected;
  };
  const std::vector<Row> rows = {
      {"clean", {.replaced = "Hello", .translation = "Hi"}, {}},
      {"blank translation", {.replaced = "Hello", .translation = ""}, {WarningKind::kBlankTranslation}},
      // A blank translation says it first; the closing tag is not asked for.
      {"blank, no closing tag",
       {.replaced = "Hello", .translation = "", .has_closing_tag = false},
       {WarningKind::kBlankTranslation}},
      {"no closing tag", {.replaced = "a", .translation = "X", .has_closing_tag = false}, {WarningKind::kNoClosingTag}},
      {"markup changed", {.replaced = "t", .translation = "X", .markup_stands = false}, {WarningKind::kMarkupChanged}},
      // The review mark is said after a markup change, and whether or not
      // either text holds a byte a code begins with.
      {"marked for review, markup changed",
       {.replaced = "t", .translation = "(fuzzy) X", .markup_stands = false},
       {WarningKind::kMarkupChanged, WarningKind::kMarkedForReview}},
      {"marked for review, no code bytes",
       {.replaced = "Hello", .translation = "(fuzzy) Hi", .code_bytes = false},
       {WarningKind::kMarkedForReview}},
      {"no closing tag and markup changed",
       {.replaced = "a", .translation = "X<", .has_closing_tag = false, .markup_stands = false},
       {WarningKind::kNoClosingTag, WarningKind::kMarkupChanged}},
      {"blank and markup changed",
       {.replaced = "t", .translation = "", .markup_stands = false},
       {WarningKind::kBlankTranslation, WarningKind::kMarkupChanged}},
      // A block says what it holds: blank is meant, and its codes are still compared.
      {"blank block", {.replaced = "Hello", .translation = "", .block = true}, {}},
      {"blank block that loses a code",
       {.replaced = "%s", .translation = "", .block = true},
       {WarningKind::kCodesDiffer}},
      {"bare ampersand", {.replaced = "H&amp;K", .translation = "H&K"}, {WarningKind::kBareAmpersand}},
      {"entities and references are no bare ampersand",
       {.replaced = "a", .translation = "&amp; &lt; &#38; &#x26; &nbsp;"},
       {}},
      {"a reference cut short is bare", {.replaced = "a", .translation = "&#x; &#38"}, {WarningKind::kBareAmpersand}},
      {"a variable dropped", {.replaced = "at $location", .translation = "X"}, {WarningKind::kCodesDiffer}},
      {"a variable altered", {.replaced = "$target here", .translation = "$target2 X"}, {WarningKind::kCodesDiffer}},
      {"colour prefixes dropped on purpose", {.replaced = "$clr_1Name\\n$clr_2Hi", .translation = "Name\\nX"}, {}},
      // Prose copied unchanged is warned; names and model numbers are not.
      {"English prose copied", {.replaced = "within", .translation = "within"}, {WarningKind::kCopiedEnglish}},
      {"a name copied", {.replaced = "Clear Sky", .translation = "Clear Sky"}, {}},
      {"a model number copied", {.replaced = "AK-74M PK-A", .translation = "AK-74M PK-A"}, {}},
      {"a block holding its English", {.replaced = "soon", .translation = "soon", .block = true}, {}},
      {"a translation that keeps an English word", {.replaced = "soon", .translation = "\xe3\x81\x99 soon"}, {}},
      {"a colour prefix broken", {.replaced = "$clr_2Hi", .translation = "$clr_X"}, {WarningKind::kCodesDiffer}},
  };
  for (Row row : rows) {
    row.replacement.line_index = 41;
    WarningList warnings;
    JudgeReplacement(row.replacement, CodePage::FromNumber(65001), warnings);
    std::vector<WarningKind> kinds;
    for (const Warning& warning : warnings) {
      kinds.push_back(warning.kind);
      EXPECT_EQ(warning.line_index, 41U) << row.name;
    }
    EXPECT_EQ(kinds, row.expected) << row.name;
    // The usual hit's shortcut skips the judge only where it gives nothing:
    // a warning the glance does not see fails here. Its code_bytes, as the
    // scan of a hit finds them.
    Replacement glance = row.replacement;
    glance.code_bytes = MayHoldGameCodes(glance.replaced) || MayHoldGameCodes(glance.translation);
    if (!row.expected.empty()) {
      EXPECT_TRUE(MayDeserveWarning(glance)) << row.name;
    }
  }
}

// Every kind of warning has its summary and stands once in kWarningKinds,
// the list --help and the manual pages are made from; a value that is no
// kind has no summary.
TEST(WarningKindsTest, EveryKindIsListedOnceWithItsSummary) {
  for (int value = 0; value < 64; ++value) {
    const auto kind = static_cast<WarningKind>(value);
    const auto listed = std::count(std::begin(kWarningKinds), std::end(kWarningKinds), kind);
    EXPECT_EQ(listed, std::string_view(WarningSummaryEnglish(kind)).empty() ? 0 : 1) << value;
  }
  EXPECT_GE(std::size(kWarningKinds), 10U);
}

// Each warning a replacement can deserve has one rule, which JudgeReplacement
// and the usual hit's shortcut both go by.
TEST(JudgeReplacementTest, EveryRuleJudgesAKindOfItsOwn) {
  std::vector<WarningKind> kinds;
  for (const ReplacementRule& rule : kReplacementRules) {
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), rule.kind), 0) << static_cast<int>(rule.kind);
    kinds.push_back(rule.kind);
  }
  EXPECT_FALSE(MayDeserveWarning({.replaced = "Hello", .translation = "Hi", .code_bytes = false}));
}

// The usual hit, judged from its scan, deserves what the general merge's
// judgement gives the same lines.
TEST(JudgeReplacementTest, UsualHitIsJudgedAsTheGeneralMergeJudgesIt) {
  const CodePage utf8 = CodePage::FromNumber(65001);
  const CodePage sjis = CodePage::FromNumber(932);
  struct Row {
    const char* page;
    const CodePage* code_page;
  };
  const Row rows[] = {
      {"  <text>Hello</text>\n  Hi\n", &utf8},
      {"<text>Hello</text>\n   \n", &utf8},
      {"<text>Hello</text>\r\n\r\n", &utf8},
      {"<text>Hello</text>\n(fuzzy) Hi\n", &utf8},  // the review mark on a hit with no code bytes
      {"<text>  a</text>\nB", &sjis},
      {"<text>\x83\x65\x83\x58</text>\n\x83\x74\n", &sjis},
      // The game's codes and the review mark are judged on this path too.
      {"  <text>\\n%c[ui_gray_1]Heavy, %d kg</text>\n  %s\n", &utf8},
      {"<text>$$ACTION_USE$$</text>\n(fuzzy) $$ACTION_USE$$ $$ACTION_USE$$\n", &utf8},
      {"<text>%c[d_red]\x83\x65</text>\n(fuzzy) \x83\x74\n", &sjis},
  };
  for (const Row& row : rows) {
    BufferLineCursor lines(row.page);
    (void)lines.TakePlainRun();
    const ElementScan scan = lines.TakeElement(*row.code_page);
    ASSERT_EQ(scan.kind, ElementScan::Kind::kHit) << row.page;
    WarningList lean;
    JudgeElementHit(scan.hit, 3, *row.code_page, lean);

    MergeScratch scratch;
    MergeEvent event;
    event.line_index = 3;
    event.translation_index = 4;
    event.original = scan.hit.line;
    event.translation = scan.hit.translation;
    event.outcome = MergeInto(scan.hit.line, scan.hit.translation, *row.code_page, scratch);
    WarningList general;
    ASSERT_TRUE(JudgeMerge(event, *row.code_page, general)) << row.page;
    ASSERT_EQ(lean.size(), general.size()) << row.page;
    for (std::size_t k = 0; k < lean.size(); ++k) {
      EXPECT_EQ(lean[k].kind, general[k].kind) << row.page;
      EXPECT_EQ(lean[k].line_index, general[k].line_index) << row.page;
      EXPECT_EQ(WarningText(4, lean[k]), WarningText(4, general[k])) << row.page;
    }
  }
}

// A code warning keeps its own copies of the texts, which stay valid as
// more warnings come, one of them longer than any block of room, and after
// the list is cleared and filled again.
TEST(WarningListTest, CodeWarningsNameTheirCodesFromTheTextsTheyKeep) {
  const CodePage utf8 = CodePage::FromNumber(65001);
  WarningList warnings;
  for (int round = 0; round < 2; ++round) {
    warnings.clear();
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < 3000; ++k) {
      std::string replaced = "%c[c" + std::to_string(k) + "]" + std::string(k % 61, 'a');
      std::string translation = std::string(k == 1500 ? 40000 : k % 37, 'b') + "%d";
      warnings.AddCodesDiffer(k, replaced, translation, utf8);
      replaced.assign(replaced.size(), 'x');
      translation.assign(translation.size(), 'x');
      expected.push_back("line " + std::to_string(k + 2) +
                         " does not keep the game codes of the text it replaced: missing %c[c" + std::to_string(k) +
                         "], added %d");
    }
    ASSERT_EQ(warnings.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(warnings[k].line_index, k);
      EXPECT_EQ(WarningText(k + 1, warnings[k]), expected[k]) << k;
    }
  }
}

}  // namespace
}  // namespace orvane::cli
