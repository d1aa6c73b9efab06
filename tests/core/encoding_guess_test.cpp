// The encoding guess of --encoding=auto, from a text's first bytes.
#include <gtest/gtest.h>

#include <string>

#include "core/encoding_guess.h"

namespace orvane {
namespace {

// --encoding=auto: what the start of a text says, against a fallback of 932.
TEST(GuessEncodingTest, TheStartOfATextDecides) {
  // `whole` tells whether `start` is the complete text or only its first block. It decides rows
  // whose bytes end inside a character: "abc\xE9\x98" is expected as 65001 when more may follow,
  // but as 932 when nothing does.
  struct Row {
    const char* name;
    std::string start;
    bool whole;
    unsigned code_page;
    EncodingEvidence evidence;
  };
  // The UTF-16 rows give their length because they hold zero bytes: without the 6, the
  // little-endian row would end at its first zero, after three bytes.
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
      {"a two-byte lead at the end of the block", "abc\xC3", false, 65001, EncodingEvidence::kUtf8},
      {"a four-byte character cut short by the block", "abc\xF0\x9F\x98", false, 65001, EncodingEvidence::kUtf8},
      {"a byte no UTF-8 begins with, at the end of the block", "abc\x83", false, 932, EncodingEvidence::kNotUtf8},
      {"UTF-8 first, then a byte that is not", "\xE9\x98\xB2 \x83\x74", true, 932, EncodingEvidence::kNotUtf8},
  };
  for (const Row& row : rows) {
    // Both checks below are non-fatal, so the loop goes on after a mismatch and the trace tells
    // which row it came from.
    SCOPED_TRACE(row.name);
    // The fallback differs from 65001, so a result of 932 shows that it was taken; the table
    // expects that only with kNotUtf8.
    const EncodingGuess guess = GuessEncoding(row.start, row.whole, 932);
    EXPECT_EQ(guess.code_page, row.code_page);
    // Four kinds of evidence share 65001 in the table, so the code page alone would not tell them
    // apart.
    EXPECT_EQ(guess.evidence, row.evidence);
  }
}

}  // namespace
}  // namespace orvane
