// The filter's checks, called directly.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "cli/checks.h"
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

// Bytes drawn mostly from the edges of the UTF-8 rules: every lead byte kind,
// continuation bytes at the ends of their ranges, and the bytes that are
// never valid.
std::string Utf8Soup(std::mt19937& random, std::size_t length) {
  static constexpr unsigned char kPicks[] = {'a',  '\n', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                             0xDF, 0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x81, 0x82};
  static const char* const kValid[] = {"\xe6\x97\xa5", "\xc3\xa9",     "\xf0\x9f\x98\x80", "abc",
                                       "\xed\x9f\xbf", "\xee\x80\x80", "\xf4\x8f\xbf\xbf"};
  std::string bytes;
  while (bytes.size() < length) {
    if (random() % 4 == 0) {
      bytes.push_back(static_cast<char>(kPicks[random() % std::size(kPicks)]));
    } else {
      bytes += kValid[random() % std::size(kValid)];
    }
  }
  return bytes;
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

// The vector checks (AVX-512, AVX2, and SSSE3 for processors without them)
// take 64 or 128 bytes at a time and hand the rest, and any group with an error, to the
// byte-by-byte check: they must find exactly the same first bad byte
// whatever the length and wherever the error stands.
TEST(FirstInvalidUtf8Test, AgreesWithTheByteByByteCheck) {
  std::mt19937 random(8);
  for (int round = 0; round < 100000; ++round) {
    std::string bytes = Utf8Soup(random, random() % 600);
    if (round % 2 == 0) {
      // Mostly valid text with at most one bad byte, so errors come late.
      std::string valid;
      while (valid.size() < bytes.size()) valid += "\xe6\x97\xa5 text ";
      if (!valid.empty() && round % 4 == 0) valid[random() % valid.size()] = static_cast<char>(0x80 + random() % 0x80);
      bytes = valid;
    }
    const std::optional<std::size_t> expected = FirstInvalidUtf8Scalar(bytes);
    ASSERT_EQ(FirstInvalidUtf8(bytes), expected) << "round " << round;
    ASSERT_EQ(FirstInvalidUtf8Avx2(bytes), expected) << "round " << round;
    ASSERT_EQ(FirstInvalidUtf8Ssse3(bytes), expected) << "round " << round;
  }
}

TEST(FirstInvalidUtf8Test, EveryCodePointIsValidAndTheEdgesAreNot) {
  std::string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x80) {
      all.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      all.push_back(static_cast<char>(0xC0 | (c >> 6)));
      all.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      all.push_back(static_cast<char>(0xE0 | (c >> 12)));
      all.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      all.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      all.push_back(static_cast<char>(0xF0 | (c >> 18)));
      all.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      all.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      all.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  const std::string padding(70, 'a');  // past the first vector group
  struct Row {
    const char* bytes;
    std::size_t offset;
  };
  const Row rows[] = {
      {"\xc0\xaf", 0},
      {"\xc1\xbf", 0},
      {"\xe0\x9f\xbf", 0},
      {"\xed\xa0\x80", 0},
      {"\xf0\x8f\xbf\xbf", 0},
      {"\xf4\x90\x80\x80", 0},
      {"\xf5\x80\x80\x80", 0},
      {"\xff", 0},
      {"\x80", 0},
      {"a\xe6\x97", 1},
      {"\xe6\x97\xa5\x97", 3},
  };
  for (const auto check : {FirstInvalidUtf8, FirstInvalidUtf8Ssse3}) {
    EXPECT_EQ(check(all), std::nullopt);
    for (const Row& row : rows) {
      EXPECT_EQ(check(row.bytes), row.offset) << row.bytes;
      EXPECT_EQ(check(padding + row.bytes), padding.size() + row.offset) << row.bytes;
      EXPECT_EQ(check(padding + row.bytes + padding), padding.size() + row.offset) << row.bytes;
    }
  }
}

}  // namespace
}  // namespace orvane::cli

namespace orvane::cli {
namespace {

// --encoding=auto: what the start of a text says, against a fallback of 932.
TEST(GuessEncodingTest, TheStartOfATextDecides) {
  struct Row {
    const char* name;
    std::string start;
    bool whole;
    unsigned code_page;
    EncodingEvidence evidence;
  };
  const Row rows[] = {
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF<text>a</text>\r\n", true, 65001, EncodingEvidence::kUtf8ByteOrderMark},
      {"the mark decides even before bytes that are not UTF-8", "\xEF\xBB\xBF\x83\x74", true, 65001,
       EncodingEvidence::kUtf8ByteOrderMark},
      {"UTF-16 little-endian", std::string("\xFF\xFE<\0t\0", 6), true, 65001, EncodingEvidence::kUtf16ByteOrderMark},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0<", 4), true, 65001, EncodingEvidence::kUtf16ByteOrderMark},
      {"Japanese in UTF-8", "<text>\xE9\x98\xB2\xE9\xA2\xA8</text>\n", true, 65001, EncodingEvidence::kUtf8},
      {"Shift_JIS, a 0x5C trail byte", "<text>\x95\x5C</text>\n", true, 932, EncodingEvidence::kNotUtf8},
      {"Shift_JIS katakana", "<text>\x83\x89\x83\x93\x83\x5E\x83\x93</text>\n", true, 932, EncodingEvidence::kNotUtf8},
      {"ASCII only: UTF-8, whose check can still speak later", "<text>Lamp</text>\nLampe\n", true, 65001,
       EncodingEvidence::kAsciiOnly},
      {"empty", "", true, 65001, EncodingEvidence::kAsciiOnly},
      {"UTF-8 cut short by the end of the block read", "abc\xE9\x98", false, 65001, EncodingEvidence::kUtf8},
      {"the same bytes as the whole text", "abc\xE9\x98", true, 932, EncodingEvidence::kNotUtf8},
      {"a lone lead byte at the end of the block", "abc\xE9", false, 65001, EncodingEvidence::kUtf8},
      {"a byte no UTF-8 begins with, at the end of the block", "abc\x83", false, 932, EncodingEvidence::kNotUtf8},
      {"UTF-8 first, then a byte that is not", "\xE9\x98\xB2 \x83\x74", true, 932, EncodingEvidence::kNotUtf8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const EncodingGuess guess = GuessEncoding(row.start, row.whole, 932);
    EXPECT_EQ(guess.code_page, row.code_page);
    EXPECT_EQ(guess.evidence, row.evidence);
  }
}

}  // namespace
}  // namespace orvane::cli
