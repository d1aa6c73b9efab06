// The markup checks of a merge, called directly.
#include <gtest/gtest.h>

#include <string>

#include "cli/markup_checks.h"
#include "core/code_page.h"
#include "core/merge.h"

namespace orvane::cli {
namespace {

const CodePage kSjis = CodePage::FromNumber(932);
const CodePage kUtf8 = CodePage::FromNumber(65001);

// The tags of the line before a merge must still stand, in order, in the
// line after it.
TEST(TagsStandTest, TagsOfTheFirstLineInOrderAmongThoseOfTheSecond) {
  struct Row {
    const char* before;
    const char* after;
    bool stand;
  };
  const Row rows[] = {
      {"<text>Hi</text>", "<text>Yo</text>", true},
      {"  <text>Hi</text>", "  <text></text>", true},
      {"no tags", "none here either", true},
      {"<text>t</text>", "<XeXX>X</XeXX>", false},   // the text was in the tag names
      {"<text>a</text><br>", "<text>C<br>", false},  // the closing tag went
      {"<b>x</b>", "</b><b>", false},                // both there, out of order
      {"<b>x</b>", "<b><i></i></b>", true},          // more tags after the merge is no loss
      {"<a<b>", "<b>", false},                       // a tag runs from its "<" to the next ">"
      {"a < b", "a", true},                          // a "<" with no ">" after it is no tag
      {"<text>x", "<text>y", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TagsStand(row.before, row.after, kUtf8), row.stand) << row.before << " -> " << row.after;
  }
}

TEST(TagsStandTest, ALeadByteHidesTheBracketAfterIt) {
  // In Shift_JIS 0x83 takes the "<" after it: no tag starts there.
  EXPECT_TRUE(TagsStand("\x83<b>", "nothing", kSjis));
  EXPECT_FALSE(TagsStand("\x83<b>", "nothing", kUtf8));
}

// The judgement of a merge, read off the merge itself: the markup check and
// the closing-tag check against what the merged line shows. The usual line,
// tags around its text and nothing else, is answered without a search, so
// its rows sit beside the shapes that need one.
TEST(MergeChecksTest, MarkupAndClosingTagOfMergedLines) {
  struct Row {
    const char* line;
    const char* translation;
    const CodePage* code_page;
    bool markup_stands;
    bool has_closing_tag;
  };
  const Row rows[] = {
      {"\t<text>Hello</text>", "Hi", &kUtf8, true, true},
      {"  <text>  Hello</text>", "Hi", &kSjis, true, true},
      {"<text>Hello</text>", "", &kUtf8, true, true},
      // A translation that ends in a lead byte takes the "<" of the closing tag.
      {"<text>Hello</text>", "X\x81", &kSjis, false, true},
      {"<text>Hello</text>", "X\x81", &kUtf8, true, true},
      // A text that is also part of the tags' names is replaced in them too.
      {"<text>ext</text>", "E", &kUtf8, false, true},
      {"<text>t</text>", "X", &kSjis, false, true},
      // A text that ends in a lead byte hides the closing tag's "<".
      {"<text>a\x81</text>", "X", &kSjis, true, false},
      {"<text>a\x81</text>", "X", &kUtf8, true, true},
      {"<b><text>bold</text>", "B", &kUtf8, false, true},
      {"<text>a</text><br>", "C", &kUtf8, false, true},
      // The first of two replacements stands clear of the tags, the second inside one.
      {"<text>/t</text>", "X", &kUtf8, false, true},
      {"<text>first half", "X", &kUtf8, true, false},
      // A "<" in the translation opens a tag that takes in the closing one;
      // a ">" alone closes nothing.
      {"<text>Hello</text>", "X<Y", &kUtf8, false, true},
      {"  <text>Hello</text>", "X<Y", &kSjis, false, true},
      {"<text>Hello</text>", "a>b", &kUtf8, true, true},
      // The "<" right after the replaced text is that of "<text>" itself.
      {"\x82<text>", "X", &kUtf8, true, false},
  };
  for (const Row& row : rows) {
    MergeScratch scratch;
    MergeEvent event;
    event.original = row.line;
    event.translation = row.translation;
    event.outcome = MergeInto(row.line, row.translation, *row.code_page, scratch);
    ASSERT_GT(event.outcome.replacements, 0) << row.line;
    EXPECT_EQ(MarkupStands(event, *row.code_page), row.markup_stands)
        << row.line << " <- " << row.translation << " in " << row.code_page->number();
    EXPECT_EQ(MarkupStands(event, *row.code_page), TagsStand(row.line, event.outcome.merged, *row.code_page))
        << row.line;
    EXPECT_EQ(HasClosingTag(event, *row.code_page), row.has_closing_tag)
        << row.line << " <- " << row.translation << " in " << row.code_page->number();
  }
}

}  // namespace
}  // namespace orvane::cli
