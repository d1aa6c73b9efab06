// The game's codes in a text, and the warning a translation gets when it
// does not keep those of the text it replaces.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/game_codes.h"
#include "cli/diagnostics.h"
#include "core/code_page.h"
#include "core/merge.h"

namespace orvane::cli {
namespace {

const CodePage kSjis = CodePage::FromNumber(932);
const CodePage kUtf8 = CodePage::FromNumber(65001);

std::string Joined(const std::vector<std::string_view>& codes) {
  std::string joined;
  for (std::string_view code : codes) joined += "[" + std::string(code) + "]";
  return joined;
}

// Texts shaped like those of the game's tables, and the codes the game reads
// in them.
TEST(GameCodesTest, FindsTheCodesOfTheTablesTexts) {
  struct Row {
    std::string_view text;
    const CodePage* code_page;
    std::string_view codes;
  };
  const Row rows[] = {
      {"Sako TRG-42", &kUtf8, ""},
      {R"(\n%c[ui_gray_1]The device is home-made.\n \n)", &kUtf8, R"([\n][%c[ui_gray_1]][\n][\n])"},
      {R"(%c[d_cyan] • %c[ui_gray_2] technological device\n)", &kUtf8, R"([%c[d_cyan]][%c[ui_gray_2]][\n])"},
      {"%c[255,160,160,160]grey", &kUtf8, "[%c[255,160,160,160]]"},
      {"Press $$ACTION_USE$$ to open", &kUtf8, "[$$ACTION_USE$$]"},
      {"Price: $$ or $5 $$", &kUtf8, ""},  // no key name between the marks
      // Variables the game fills in; colour prefixes are none, a broken one is.
      {"$who_comm at $location: $target2's", &kUtf8, "[$who_comm][$location][$target2]"},
      {"$clr_1Anonymous\\n$clr_2Hi $clr_12x $clr_\xe6\x97\xa8 $Name", &kUtf8, "[\\n][$clr_]"},
      {"%s paid %d RU to %s", &kUtf8, "[%s][%d][%s]"},
      {"%2$s before %1$s, %.2f%%", &kUtf8, "[%2$s][%1$s][%.2f][%%]"},
      {"%-5ld and %05.1f and %llu and %x", &kUtf8, "[%-5ld][%05.1f][%llu][%x]"},
      {"%Lf, %hhd, %zu, %jd and %td", &kUtf8, "[%Lf][%hhd][%zu][%jd][%td]"},
      // Prose with a per cent sign: a space is no flag, and %C no conversion.
      {"about 50% of the damage, 20% more", &kUtf8, ""},
      {"%Carda", &kUtf8, ""},
      {"100%", &kUtf8, ""},
      // A colour code that is never closed is a code of its own, broken.
      {"%c[d_red grey", &kUtf8, "[%c[]"},
      {"%c alone", &kUtf8, "[%c]"},
      {R"(back\slash \< and \\n)", &kUtf8, R"([\n])"},
      {"\xe7\x89\xb9\xe6\x80\xa7 : \\n%c[d_cyan] \xe3\x83\xbb", &kUtf8, R"([\n][%c[d_cyan]])"},
      // In Shift_JIS 0x5C is the second byte of some characters: that of
      // "表" (0x95 0x5C) before an "n" is no line break.
      {"\x95\x5cn", &kSjis, ""},
      {"\x95\x5cn", &kUtf8, R"([\n])"},
      {"\x82\xa0\\n", &kSjis, R"([\n])"},
      // A "]" that is the second byte of a character does not close the code.
      {"%c[\x81]x]", &kSjis, "[%c[\x81]x]]"},
      // Lead bytes pair up from the start of the text: after an odd run of
      // them a byte is the second of a character, after an even one not.
      {"\x83\x83\x83\x5cn", &kSjis, ""},
      {"\x83\x83\\n", &kSjis, R"([\n])"},
      {"\x83%d", &kSjis, ""},
      {"\x8e\x9e\x8a\xd4 %d \x95\x5cn \x95\x5c\\n", &kSjis, R"([%d][\n])"},
      {"A sentence of some length first, then %c[a]\x95\x5c\\n and %s", &kSjis, R"([%c[a]][\n][%s])"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Joined(GameCodes(row.text, *row.code_page)), row.codes) << row.text;
  }
}

// The quick look that lets most texts skip the code search must see a code
// byte wherever it stands, including the tail past the last full block, and
// must not take the neighbours of "$" and "%" ("#", "&") for them.
TEST(GameCodesTest, MayHoldGameCodesSeesACodeByteAtEveryPlace) {
  for (std::size_t size = 0; size <= 49; ++size) {
    const std::string plain(size, 'a');
    EXPECT_FALSE(MayHoldGameCodes(plain)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      for (char code_byte : {'%', '$', '\\'}) {
        std::string text = plain;
        text[at] = code_byte;
        EXPECT_TRUE(MayHoldGameCodes(text)) << size << " " << at << " " << code_byte;
      }
      for (char near_miss : {'#', '&', ']', '[', '\xA4', '\xA5', '\xDC'}) {
        std::string text = plain;
        text[at] = near_miss;
        EXPECT_FALSE(MayHoldGameCodes(text)) << size << " " << at << " " << int(near_miss);
      }
    }
  }
}

// The search from one code to the next finds a code wherever it stands
// around the blocks it reads, in both kinds of code page.
TEST(GameCodesTest, FindsACodeAtEveryPlace) {
  for (const CodePage* code_page : {&kUtf8, &kSjis}) {
    for (std::size_t size = 2; size <= 49; ++size) {
      for (std::size_t at = 0; at + 2 <= size; ++at) {
        std::string text(size, 'a');
        text.replace(at, 2, "\\n");
        EXPECT_EQ(Joined(GameCodes(text, *code_page)), R"([\n])") << size << " " << at;
      }
    }
  }
}

TEST(GameCodesTest, ComparesAsMultisetsAndNamesWhatDiffers) {
  struct Row {
    std::string_view replaced;
    std::string_view translation;
    std::string_view missing;
    std::string_view added;
  };
  const Row rows[] = {
      {"plain", "\xe5\xb9\xb3", "", ""},
      // Order does not matter, the count does.
      {R"(%c[d_red]Hot\n%c[ui_gray_2]cold)", R"(%c[ui_gray_2]cold %c[d_red]hot\n)", "", ""},
      {R"(\n\n%c[ui_gray_1]text)", R"(\n%c[ui_gray_1]text)", R"([\n])", ""},
      {R"(%c[ui_gray_1]text)", R"(%c[ui_grey_1]text)", "[%c[ui_gray_1]]", "[%c[ui_grey_1]]"},
      {"%s took it", "%d took it %s", "", "[%d]"},
      {"no codes", "50% of $$ACTION_USE$$", "", "[$$ACTION_USE$$]"},
      {"%c[d_purple]a%c[d_purple]b%c[d_purple]", "%c[d_purple]ab", "[%c[d_purple]][%c[d_purple]]", ""},
      // Codes kept in their order at the start, then apart.
      {R"(\n%s and %d)", R"(\n%d and %s)", "", ""},
      {R"(\n%s and %d)", R"(\n%d and %d)", "[%s]", "[%d]"},
      {R"(\n\n%c[ui_gray_2]A)", R"(\n%c[ui_gray_2]\nA)", "", ""},
  };
  for (const Row& row : rows) {
    const CodeDifference difference = CompareGameCodes(row.replaced, row.translation, kUtf8);
    EXPECT_EQ(Joined(difference.missing), row.missing) << row.replaced << " -> " << row.translation;
    EXPECT_EQ(Joined(difference.added), row.added) << row.replaced << " -> " << row.translation;
    EXPECT_EQ(difference.empty(), row.missing.empty() && row.added.empty());
    EXPECT_EQ(GameCodesDiffer(row.replaced, row.translation, kUtf8), !difference.empty()) << row.replaced;
  }
}

// The warnings of a merge, judged where every front end judges them.
WarningList Judge(std::string_view line, std::string_view translation, const CodePage& code_page = kUtf8) {
  MergeScratch scratch;
  MergeEvent event;
  event.line_index = 4;
  event.original = line;
  event.translation = translation;
  event.outcome = MergeInto(line, translation, code_page, scratch);
  WarningList warnings;
  JudgeMerge(event, code_page, warnings);
  return warnings;
}

TEST(GameCodesTest, AMergeThatLosesOrAddsCodesWarnsOnceNamingThem) {
  struct Row {
    std::string_view line;
    std::string_view translation;
    std::string_view text;  // of the one warning; empty for none
  };
  const Row rows[] = {
      {"\t\t"
       R"(<text>\n%c[ui_gray_1]Heavy.</text>)",
       R"(\n%c[ui_gray_1]重い。)", ""},
      {"\t\t"
       R"(<text>\n%c[ui_gray_1]Heavy.</text>)",
       "\xe9\x87\x8d\xe3\x81\x84",
       R"(line 6 does not keep the game codes of the text it replaced: missing \n, %c[ui_gray_1])"},
      {"<text>Heavy.</text>", R"(重い。\n)",
       R"(line 6 does not keep the game codes of the text it replaced: added \n)"},
      {"<text>%s paid</text>", "%d",
       "line 6 does not keep the game codes of the text it replaced: missing %s, added %d"},
  };
  for (const Row& row : rows) {
    const WarningList warnings = Judge(row.line, row.translation);
    if (row.text.empty()) {
      EXPECT_TRUE(warnings.empty()) << row.line;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1U) << row.line;
    EXPECT_EQ(warnings[0].kind, WarningKind::kCodesDiffer);
    EXPECT_EQ(WarningText(5, warnings[0]), row.text);
    EXPECT_EQ(FormatWarning("page.xml", 5, warnings[0]), "page.xml:5: warning: " + std::string(row.text) + "\n");
  }
}

// Only a translation that replaced something is held to the codes; a blank
// one has its own warning, and a review mark its own.
TEST(GameCodesTest, OtherWarningsStandAlone) {
  struct Row {
    std::string_view line;
    std::string_view translation;
    std::vector<WarningKind> kinds;
  };
  const Row rows[] = {
      {R"(<text>\nText</text>)", "", {WarningKind::kBlankTranslation}},
      {R"(<string id="a"><text>\nText</text>)", "X", {WarningKind::kNotFound}},
      {R"(<text>\nOld</text>)", R"((fuzzy) \n古い)", {WarningKind::kMarkedForReview}},
      {"<text>Old</text>", "(fuzzy)", {WarningKind::kMarkedForReview}},
      {R"(<text>\nOld</text>)", "(fuzzy) X", {WarningKind::kMarkedForReview, WarningKind::kCodesDiffer}},
      // The mark counts only at the start.
      {"<text>Old</text>", "X (fuzzy)", {}},
  };
  for (const Row& row : rows) {
    std::vector<WarningKind> kinds;
    for (const Warning& warning : Judge(row.line, row.translation)) kinds.push_back(warning.kind);
    EXPECT_EQ(kinds, row.kinds) << row.line << " <- " << row.translation;
  }
  EXPECT_EQ(WarningText(2, Warning{WarningKind::kMarkedForReview, 1}),
            "line 3 is marked (fuzzy) for review: the English text changed after it was translated; check the "
            "translation and remove the mark");
}

}  // namespace
}  // namespace orvane::cli
