#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "core/code_page.h"
#include "core/mb_string.h"
#include "core/memory.h"
#include "test_support.h"

namespace orvane {
namespace {

using test::Escaped;
using test::HoldsExactly;

const CodePage kSjis = CodePage::FromNumber(932);
const CodePage kGbk = CodePage::FromNumber(936);
const CodePage kUtf8 = CodePage::FromNumber(65001);
const CodePage kLatin = CodePage::FromNumber(1252);

struct FindRow {
  const CodePage* code_page;
  std::string_view text;
  std::string_view pattern;
  std::ptrdiff_t expected;
};

TEST(MbStringFindTest, MatchesOnlyAtCharacterBoundaries) {
  const std::string long_pattern(70, 't');
  const std::string repeat_pattern = [] {
    std::string s;
    for (int i = 0; i < 35; ++i) s += "ab";
    return s;
  }();
  const std::string lead_then_long = "\x83" + long_pattern + "t";
  const std::string lead_then_repeat = "\x83" + repeat_pattern + "ab";
  const std::string lead_then_long_only = "\x83" + long_pattern;
  const std::string lead_long_x_long = "\x83" + repeat_pattern + "x" + repeat_pattern;
  const FindRow rows[] = {
      // A byte that stands only as the second half of a character is never found there.
      {&kSjis, "\x83\x74", "t", -1},
      {&kSjis, "a\x83\x74t", "t", 3},
      {&kSjis, "\x83tt", "t", 2},
      {&kSjis, "\x83\x74\x83\x74", "\x74\x83", -1},
      // A stray lead byte takes the byte after it along, whatever it is, and
      // a run of lead bytes pairs up from its start: parity decides.
      {&kSjis, "\x82<text>", "<text>", -1},
      {&kSjis, "\x82\x82<text>", "<text>", 2},
      {&kSjis, "\x82\x82\x82<text>", "<text>", -1},
      {&kSjis, "a\x82\x82\x82\x82<text>", "<text>", 5},
      {&kSjis, "\x82<\x82<text>", "<text>", -1},
      {&kSjis, "\x82<text><text>", "<text>", 7},
      // The walk ends on a lead byte in the last position, which is still looked at.
      {&kSjis, "ab\x83", "\x83", 2},
      {&kSjis, "\x83\x83", "\x83", 0},
      {&kSjis, "a\x83\x83\x74", "\x83\x74", -1},
      {&kSjis, "\x83\x74\x83\x74", "\x83\x74", 0},
      // Where the pattern fits.
      {&kSjis, "", "<", -1},
      {&kSjis, "<tex", "<text>", -1},
      {&kSjis, "<text>", "<text>", 0},
      {&kSjis, "ab<text>", "<text>", 2},
      {&kSjis, "<text<text>", "<text>", 5},
      // Other double-byte pages: 0xFE is a lead byte in 936, not in 932.
      {&kGbk, "\xFE<text>", "<text>", -1},
      {&kSjis, "\xFE<text>", "<text>", 1},
      // Single-byte pages find every byte sequence.
      {&kLatin, "\x83\x74", "t", 1},
      {&kUtf8, "\x83\x74", "t", 1},
      {&kUtf8, "\x82<text>", "<text>", 1},
      // Long patterns after a rejected occurrence: the next match may overlap
      // the rejected one, or lie further on, or not exist.
      {&kSjis, lead_then_long, long_pattern, 2},
      {&kSjis, lead_then_repeat, repeat_pattern, 3},
      {&kSjis, lead_then_long_only, long_pattern, -1},
      {&kSjis, lead_long_x_long, repeat_pattern, 72},
  };
  for (const FindRow& row : rows) {
    const MbString text(row.text);
    EXPECT_EQ(text.Find(row.pattern, *row.code_page), row.expected)
        << "Find " << Escaped(row.pattern) << " in " << Escaped(row.text) << ", code page " << row.code_page->number();
  }
}

struct CharRow {
  const CodePage* code_page;
  std::string_view text;
  char c;
  std::ptrdiff_t first;
  std::ptrdiff_t last;
};

TEST(MbStringFindCharTest, FirstAndLastSingleByteCharacter) {
  const CharRow rows[] = {
      {&kSjis, "", '<', -1, -1},
      {&kSjis, "abc", 'x', -1, -1},
      {&kSjis, "\x83\x74", 't', -1, -1},
      {&kSjis, "t\x83\x74t", 't', 0, 3},
      {&kSjis, "t\x83\x74", 't', 0, 0},
      // A "<" or ">" behind a stray lead byte is half of a character.
      {&kSjis, "<a>\x82<b>", '<', 0, 0},
      {&kSjis, "<a>\x82<b>", '>', 2, 6},
      {&kSjis, "\x82>\x82>", '>', -1, -1},
      {&kSjis, "\x82\x82<", '<', 2, 2},
      {&kSjis, "\x82\x82\x82<", '<', -1, -1},
      {&kSjis, "<\x82\x82\x82<", '<', 0, 0},
      // A lead byte at the end ends the walk and hides nothing before it.
      {&kSjis, "ab\x83", 'b', 1, 1},
      {&kSjis, "b\x83\x83", 'b', 0, 0},
      // Single-byte pages see every byte.
      {&kLatin, "\x83\x74", 't', 1, 1},
      {&kUtf8, "\x82<b>\x82<", '<', 1, 5},
  };
  for (const CharRow& row : rows) {
    const MbString text(row.text);
    const std::string what = std::string("'") + row.c + "' in " + Escaped(row.text) + ", code page " +
                             std::to_string(row.code_page->number());
    EXPECT_EQ(text.FindChar(row.c, *row.code_page), row.first) << "FindChar " << what;
    EXPECT_EQ(text.ReverseFind(row.c, *row.code_page), row.last) << "ReverseFind " << what;
  }
}

struct DeleteRow {
  std::string_view text;
  std::ptrdiff_t index;
  std::ptrdiff_t count;
  std::string_view expected;
};

TEST(MbStringDeleteTest, ClampsIndexAndCount) {
  constexpr std::ptrdiff_t kHuge = std::numeric_limits<std::ptrdiff_t>::max();
  constexpr std::ptrdiff_t kMin = std::numeric_limits<std::ptrdiff_t>::min();
  const DeleteRow rows[] = {
      {"abc", 1, 1, "ac"},
      {"abc", 0, 3, ""},
      {"abc", 2, 1, "ab"},
      // A negative index counts as 0, and the count is cut to what is left.
      {"abc", -1, 7, ""},
      {"abcdefgh", -4, 6, "gh"},
      {"abcdefgh", kMin, 2, "cdefgh"},
      {"abcdef", 2, kHuge, "ab"},
      // Nothing is removed at or past the end, nor for a count of 0 or less.
      {"abc", 5, 2, "abc"},
      {"abc", 3, 1, "abc"},
      {"abc", kHuge, kHuge, "abc"},
      {"abc", 1, 0, "abc"},
      {"abc", 1, -2, "abc"},
      {"", 0, 1, ""},
      {"", -1, 7, ""},
      // Bytes, not characters: a character may be cut in two.
      {"\x83\x74"
       "a",
       1, 1,
       "\x83"
       "a"},
  };
  for (const DeleteRow& row : rows) {
    MbString s(row.text);
    const std::ptrdiff_t length = s.Delete(row.index, row.count);
    const std::string what =
        "Delete(" + std::to_string(row.index) + ", " + std::to_string(row.count) + ") on " + Escaped(row.text);
    EXPECT_TRUE(HoldsExactly(s, row.expected)) << what;
    EXPECT_EQ(length, static_cast<std::ptrdiff_t>(row.expected.size())) << what;
  }
}

TEST(MbStringTrimLeftTest, RemovesOnlyLeadingSingleByteWhiteSpace) {
  struct Row {
    std::string_view text;
    std::string_view expected;
  };
  const Row rows[] = {
      {" \t\r\nabc \t", "abc \t"},
      {"\v\fabc", "abc"},
      {" \t\n\v\f\r", ""},
      {"", ""},
      {"abc", "abc"},
      {"a b", "a b"},
      // The ideographic space and other bytes that look blank are kept.
      {"\x81\x40"
       "abc",
       "\x81\x40"
       "abc"},
      {" \x81\x40"
       "abc",
       "\x81\x40"
       "abc"},
      {"\xA0"
       "abc",
       "\xA0"
       "abc"},
      {"\x85"
       "abc",
       "\x85"
       "abc"},
      {"\x08"
       "abc",
       "\x08"
       "abc"},
      {"\x0E"
       "abc",
       "\x0E"
       "abc"},
      // Runs of spaces are skipped eight bytes at a time; the run may end
      // anywhere in a word, at its end or at the end of the text, and the
      // bytes one bit away from a space (0xA0, 0x00) stop it.
      {"       abc", "abc"},
      {"        abc", "abc"},
      {"         abc  ", "abc  "},
      {"        ", ""},
      {"                \t\r abc", "abc"},
      {"   \t    \t   x", "x"},
      {"       \xA0 abc", "\xA0 abc"},
      {"          \xA0", "\xA0"},
      {std::string_view("        \0 abc", 13), std::string_view("\0 abc", 5)},
  };
  for (const Row& row : rows) {
    MbString s(row.text);
    s.TrimLeft();
    EXPECT_TRUE(HoldsExactly(s, row.expected)) << "TrimLeft of " << Escaped(row.text);
  }
}

TEST(MbStringLeftTest, FirstBytesAsANewString) {
  struct Row {
    std::string_view text;
    std::ptrdiff_t count;
    std::string_view expected;
  };
  const Row rows[] = {
      {"", 1, ""},
      {"<text>", 1, "<"},
      {"\x83\x74", 1, "\x83"},  // a lead byte alone
      {"abc", 0, ""},
      {"abc", -1, ""},
      {"abc", std::numeric_limits<std::ptrdiff_t>::min(), ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 10, "abc"},
      {"abc", std::numeric_limits<std::ptrdiff_t>::max(), "abc"},
  };
  for (const Row& row : rows) {
    const MbString s(row.text);
    const MbString left = s.Left(row.count);
    const std::string what = "Left(" + std::to_string(row.count) + ") of " + Escaped(row.text);
    EXPECT_TRUE(HoldsExactly(left, row.expected)) << what;
    EXPECT_TRUE(HoldsExactly(s, row.text)) << what << " changed the string itself";
  }
}

struct ReplaceRow {
  const CodePage* code_page;
  std::string_view text;
  std::string_view old_text;
  std::string_view new_text;
  std::string_view expected;
  std::ptrdiff_t count;
};

TEST(MbStringReplaceTest, EveryOccurrenceLeftToRightNonOverlapping) {
  const ReplaceRow rows[] = {
      // Non-overlapping, from the left; inserted text is not searched again.
      {&kSjis, "aaa", "aa", "b", "ba", 1},
      {&kSjis, "aaaa", "aa", "a", "aa", 2},
      {&kSjis, "aba", "a", "aa", "aabaa", 2},
      {&kSjis, "abcabc", "abc", "abcabc", "abcabcabcabc", 2},
      {&kSjis, "abc", "abc", "", "", 1},
      {&kSjis, "abcabc", "b", "", "acac", 2},
      // No occurrence, or an empty old text: nothing changes, whatever the new text.
      {&kSjis, "abc", "x", "y", "abc", 0},
      {&kSjis, "abc", "", "xyz", "abc", 0},
      {&kSjis, "", "", "xyz", "", 0},
      {&kSjis, "", "a", "xyz", "", 0},
      // The second byte of a character is left alone.
      {&kSjis, "\x83\x74t", "t", "X", "\x83\x74X", 1},
      {&kSjis, "t\x83\x74t\x83\x74", "t", "X", "X\x83\x74X\x83\x74", 2},
      {&kLatin, "\x83\x74t", "t", "X", "\x83XX", 2},
      // The search goes on just past an occurrence as if a character began
      // there, even where the old text ends in a lead byte.
      {&kSjis, "t\x83t\x83", "t\x83", "X", "XX", 2},
      {&kSjis, "t\x83t\x83t", "t\x83", "X", "XXt", 2},
      // Double-byte text.
      {&kSjis, "<text>\x83\x65\x83\x58\x83\x67</text>", "\x83\x65\x83\x58\x83\x67", "Test", "<text>Test</text>", 1},
      {&kSjis, "\x83\x65\x83\x65", "\x65\x83", "X", "\x83\x65\x83\x65", 0},
  };
  for (const ReplaceRow& row : rows) {
    MbString s(row.text);
    const std::ptrdiff_t count = s.Replace(row.old_text, row.new_text, *row.code_page);
    const std::string what = "Replace " + Escaped(row.old_text) + " by " + Escaped(row.new_text) + " in " +
                             Escaped(row.text) + ", code page " + std::to_string(row.code_page->number());
    EXPECT_TRUE(HoldsExactly(s, row.expected)) << what;
    EXPECT_EQ(count, row.count) << what;
  }
}

// The old and new text may be views of the string being changed.
TEST(MbStringReplaceTest, OldAndNewTextMayPointIntoTheString) {
  MbString s("ab");
  EXPECT_EQ(s.Replace(s.view().substr(0, 1), s.view(), kSjis), 1);
  EXPECT_TRUE(HoldsExactly(s, "abb"));

  MbString t("xyxy");
  EXPECT_EQ(t.Replace(t.view().substr(0, 2), t.view().substr(2, 1), kSjis), 2);
  EXPECT_TRUE(HoldsExactly(t, "xx"));
}

TEST(MbStringAppendTest, AddsBytesAtTheEnd) {
  struct Row {
    std::string_view text;
    std::string_view bytes;
    std::size_t count;
    std::string_view expected;
  };
  const Row rows[] = {
      {"", "abc", 3, "abc"},       {"abc", "", 0, "abc"},
      {"abc", "def", 0, "abc"},    {"abc", "defgh", 2, "abcde"},  // only the bytes counted
      {"ab", "\x83", 1, "ab\x83"}, {"", "", 0, ""},
  };
  for (const Row& row : rows) {
    MbString s(row.text);
    s.Append(row.bytes.data(), row.count);
    EXPECT_TRUE(HoldsExactly(s, row.expected))
        << "Append " << row.count << " of " << Escaped(row.bytes) << " to " << Escaped(row.text);
  }
}

// Growing by many small appends keeps every byte, and appending the string
// to itself works through every reallocation.
TEST(MbStringAppendTest, GrowsAndAppendsItself) {
  MbString s;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const char byte = static_cast<char>('a' + i % 26);
    s.Append(&byte, 1);
    expected.push_back(byte);
  }
  EXPECT_TRUE(HoldsExactly(s, expected));

  MbString doubled("xy");
  std::string doubled_expected = "xy";
  for (int i = 0; i < 12; ++i) {
    doubled.Append(doubled.view());
    doubled_expected += doubled_expected;
    ASSERT_TRUE(HoldsExactly(doubled, doubled_expected)) << "after " << i + 1 << " doublings";
  }
  doubled.Append(doubled.view().substr(1, 3));
  EXPECT_TRUE(HoldsExactly(doubled, doubled_expected + doubled_expected.substr(1, 3)));
}

// Each edit on a copy leaves the original as it was, and the other way round;
// whatever the type does with buffers, copies never share changes.
TEST(MbStringValueTest, CopiesAreIndependent) {
  const std::string_view text = "  <text>tat</text>";
  struct Edit {
    const char* name;
    void (*apply)(MbString&);
  };
  const Edit edits[] = {
      {"Delete", [](MbString& s) { s.Delete(2, 6); }},
      {"TrimLeft", [](MbString& s) { s.TrimLeft(); }},
      {"Replace", [](MbString& s) { s.Replace("t", "X", kSjis); }},
      {"Append", [](MbString& s) { s.Append("!"); }},
      {"Clear", [](MbString& s) { s.Clear(); }},
      {"Assign", [](MbString& s) { s.Assign("x"); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const MbString original(text);

    MbString constructed(original);
    edit.apply(constructed);
    EXPECT_TRUE(HoldsExactly(original, text));

    MbString assigned("something longer than the text, so the buffer is reused");
    assigned = original;
    edit.apply(assigned);
    EXPECT_TRUE(HoldsExactly(original, text));

    MbString source(text);
    MbString copy(source);
    edit.apply(source);
    EXPECT_TRUE(HoldsExactly(copy, text));
  }
}

TEST(MbStringValueTest, EmptyStringsAreNulTerminated) {
  const MbString empty;
  EXPECT_TRUE(HoldsExactly(empty, ""));
  EXPECT_TRUE(HoldsExactly(MbString(""), ""));

  MbString moved_from("abc");
  const MbString moved_to(std::move(moved_from));
  EXPECT_TRUE(HoldsExactly(moved_to, "abc"));
  moved_from = MbString("again");  // a moved-from string takes a new value
  EXPECT_TRUE(HoldsExactly(moved_from, "again"));

  MbString cleared("abc");
  cleared.Clear();
  EXPECT_TRUE(HoldsExactly(cleared, ""));
  EXPECT_EQ(std::strlen(cleared.c_str()), 0u);
}

// A failed allocation throws OutOfMemory, which is a std::bad_alloc carrying
// the text the user sees, and leaves the string as it was.
TEST(MbStringOutOfMemoryTest, FailedEditsLeaveTheStringAsItWas) {
  struct Guard {
    ~Guard() { testing::StopFailingAllocations(); }
  } guard;
  struct Edit {
    const char* name;
    void (*apply)(MbString&);
  };
  const Edit edits[] = {
      {"Append past the capacity", [](MbString& s) { s.Append(std::string(100, 'x')); }},
      {"Replace", [](MbString& s) { (void)s.Replace("t", "X", kSjis); }},
      {"Replace that grows", [](MbString& s) { (void)s.Replace("t", std::string(100, 'x'), kSjis); }},
      {"Assign longer", [](MbString& s) { s.Assign(std::string(100, 'x')); }},
      {"Reserve", [](MbString& s) { s.Reserve(1000); }},
      {"Left", [](MbString& s) { (void)s.Left(3); }},
      {"copy", [](MbString& s) { const MbString copy(s); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    MbString s("<text>tat</text>");
    testing::FailAllocationsAfter(0);
    try {
      edit.apply(s);
      ADD_FAILURE() << "no exception";
    } catch (const std::bad_alloc& error) {
      EXPECT_NE(dynamic_cast<const OutOfMemory*>(&error), nullptr);
      EXPECT_STREQ(error.what(), "Out of memory.");
    }
    testing::StopFailingAllocations();
    EXPECT_TRUE(HoldsExactly(s, "<text>tat</text>"));
  }
}

// Sizes no buffer can hold are refused before any byte is read or written.
TEST(MbStringOutOfMemoryTest, ImpossibleSizesThrow) {
  MbString s("abc");
  // Sizes the compiler cannot see, as a caller's would be: it would warn of
  // the copy the inline path makes with them, which never runs.
  volatile std::size_t huge = std::numeric_limits<std::size_t>::max();
  EXPECT_THROW(s.Append("x", huge), OutOfMemory);
  huge = std::numeric_limits<std::size_t>::max() / 2;
  EXPECT_THROW(s.Append("x", huge), OutOfMemory);
  EXPECT_THROW(s.Reserve(std::numeric_limits<std::size_t>::max()), OutOfMemory);
  EXPECT_TRUE(HoldsExactly(s, "abc"));
}

}  // namespace
}  // namespace orvane
