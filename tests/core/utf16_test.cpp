/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions. A table of rows drives the
 * UTF-8 to UTF-16 direction, broken input included, and fixed strings drive the way back. A final
 * sweep sends characters out and back, which relies on both functions agreeing.
 */
#include "core/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  // Ends the generated test's name, so it must be unique among the rows and hold only letters and
  // digits.
  const char* name;
  // A std::string rather than a pointer, so that the row with a NUL can give its length and keep
  // the bytes after it.
  std::string utf8;
  std::u16string utf16;
};

class FromUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(FromUtf8, GivesTheUnitsOrTheReplacement) { EXPECT_EQ(orvane::Utf16FromUtf8(GetParam().utf8), GetParam().utf16); }

INSTANTIATE_TEST_SUITE_P(
    Utf16, FromUtf8,
    ::testing::Values(Utf8Case{"Empty", "", u""}, Utf8Case{"Ascii", "C:\\a b", u"C:\\a b"},
                      Utf8Case{"EveryLength", "\xC3\xA9\xE2\x80\xA2\xF0\x9F\x98\x80", u"\u00E9\u2022\U0001F600"},
                      Utf8Case{"Nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                      // Each broken sequence becomes one U+FFFD and what follows is read again.
                      Utf8Case{"CutAtTheEnd", "a\xE2\x80", u"a\uFFFD"},
                      Utf8Case{"CutBeforeAscii", "\xE2\x80z", u"\uFFFDz"},
                      Utf8Case{"StrayContinuation", "\x80\x80", u"\uFFFD\uFFFD"},
                      Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"PastTheLastCharacter", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const ::testing::TestParamInfo<Utf8Case>& param_info) { return std::string(param_info.param.name); });

TEST(Utf16, ToUtf8JoinsPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(orvane::Utf8FromUtf16(u"\u00E9\u2022\U0001F600"), "\xC3\xA9\xE2\x80\xA2\xF0\x9F\x98\x80");
  EXPECT_EQ(orvane::Utf8FromUtf16(std::u16string(u"a\xD800z", 3)), "a\xEF\xBF\xBDz");
  // A low surrogate before a high one is no pair, so each is replaced on its own.
  EXPECT_EQ(orvane::Utf8FromUtf16(std::u16string(u"\xDC00\xD800", 2)), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(orvane::Utf8FromUtf16(std::u16string(u"a\xD83D", 2)), "a\xEF\xBF\xBD");
}

TEST(Utf16, EveryCharacterCrossesBothWays) {
  // Steps by 1 through the one- and two-byte forms, then by 97 to keep the sweep short.
  for (char32_t c = 1; c < 0x110000; c += (c < 0x800 ? 1 : 97)) {
    // A lone surrogate would come back as U+FFFD, not as itself.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::u16string units;
    if (c < 0x10000) {
      units = std::u16string(1, static_cast<char16_t>(c));
    } else {
      // For U+1F600 the remainder is 0xF600, which gives 0xD83D and 0xDE00.
      units = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
               static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
    }
    const std::string bytes = orvane::Utf8FromUtf16(units);
    ASSERT_EQ(orvane::Utf16FromUtf8(bytes), units) << static_cast<unsigned long>(c);
  }
}

}  // namespace
