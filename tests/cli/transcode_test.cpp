// Conversions between code pages, the same on every system: iconv on
// Linux, the system's converters on Windows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "cli/transcode.h"

namespace orvane::cli {
namespace {

// Feeds each row's bytes to Transcode and checks the result in two steps. The bad line index is
// compared for every row, so a conversion that fails unexpectedly and one that succeeds
// unexpectedly both show. The text is compared only where the row expects success.
TEST(TranscodeTest, ConvertsExactlyOrNamesTheLineThatCannotBe) {
  struct Row {
    const char* name;
    // Built from a plain literal, the view would end at the first zero byte; a row holding one
    // needs an explicit length.
    std::string_view bytes;
    unsigned from;
    unsigned to;
    std::string_view text;  // when it converts
    // Counted from zero by the line feeds before the bad byte: in InvalidUtf8 one precedes 0xFF,
    // so the index is 1.
    std::optional<std::size_t> bad_line_index;
  };
  const Row rows[] = {
      {"Cp1251Bullet", "a \x95 b\r\n\xc6", 1251, 65001, "a \xe2\x80\xa2 b\r\n\xd0\x96", std::nullopt},
      {"BackToCp1251", "a \xe2\x80\xa2 b\r\n\xd0\x96", 65001, 1251, "a \x95 b\r\n\xc6", std::nullopt},
      {"Cp932", "\x95\x5c\x8e\xa6", 932, 65001, "\xe8\xa1\xa8\xe7\xa4\xba", std::nullopt},
      {"ToCp932", "\xe8\xa1\xa8\xe7\xa4\xba", 65001, 932, "\x95\x5c\x8e\xa6", std::nullopt},
      {"Utf8AsItIs", "\xe9\x87\x8d\n", 65001, 65001, "\xe9\x87\x8d\n", std::nullopt},
      {"Empty", "", 1251, 65001, "", std::nullopt},
      // Japanese has no place in windows-1251; nothing is approximated.
      {"JapaneseIntoCp1251", "ok\nok\n\xe9\x87\x8d\n", 65001, 1251, "", 2},
      {"NoBestFit", "\xc3\xa9", 65001, 20127, "", 0},
      {"InvalidUtf8", "a\nb\xff\n", 65001, 1251, "", 1},
      {"InvalidUtf8Kept", "a\nb\n\xc3", 65001, 65001, "", 2},
      {"UndefinedCp1251Byte", "ok\n\x98", 1251, 65001, "", 1},
      {"AsciiHighByte", "\x80", 20127, 65001, "", 0},
  };
  for (const Row& row : rows) {
    const Transcoded result = Transcode(row.bytes, row.from, row.to);
    EXPECT_EQ(result.bad_line_index, row.bad_line_index) << row.name;
    if (!row.bad_line_index) {
      EXPECT_EQ(result.text, row.text) << row.name;
    }
  }
}

}  // namespace
}  // namespace orvane::cli
