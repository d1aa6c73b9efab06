#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_walk.h"
#include "core/code_page.h"

namespace orvane {
namespace {

struct Range {
  unsigned first;
  unsigned last;
};

struct LeadByteRow {
  unsigned number;
  std::vector<Range> lead_bytes;  // empty: a single-byte page
};

// Every one of the 256 bytes is checked against the published lead-byte
// ranges, so an off-by-one at either end of a range shows.
TEST(CodePageTest, LeadBytesOfEachPageAreExactlyItsPublishedRanges) {
  const std::vector<LeadByteRow> rows = {
      {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
      {936, {{0x81, 0xFE}}},
      {949, {{0x81, 0xFE}}},
      {950, {{0x81, 0xFE}}},
      {1361, {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}},
      // UTF-8 is walked byte by byte, like every other page not listed above.
      {65001, {}},
      {1252, {}},
      {28591, {}},
      {20127, {}},
      {437, {}},
      {0, {}},
  };
  for (const LeadByteRow& row : rows) {
    SCOPED_TRACE("code page " + std::to_string(row.number));
    const CodePage code_page = CodePage::FromNumber(row.number);
    EXPECT_EQ(code_page.number(), row.number);
    EXPECT_EQ(code_page.is_single_byte(), row.lead_bytes.empty());
    for (unsigned byte = 0; byte < 256; ++byte) {
      bool expected = false;
      for (Range range : row.lead_bytes) expected = expected || (byte >= range.first && byte <= range.last);
      const auto value = static_cast<unsigned char>(byte);
      EXPECT_EQ(code_page.IsLeadByte(value), expected) << "byte 0x" << std::hex << byte;
      EXPECT_EQ(code_page.IsLeadByte(static_cast<char>(value)), expected) << "char 0x" << std::hex << byte;
    }
  }
}

TEST(CodePageTest, DefaultIsSingleByte1252) {
  const CodePage code_page;
  EXPECT_EQ(code_page.number(), 1252u);
  EXPECT_TRUE(code_page.is_single_byte());
}

// One table answers for the names a user types after --encoding= and for
// the codesets locales report (nl_langinfo(CODESET)); case and separators
// are ignored, and only pages the table holds are accepted.
TEST(CodePageTest, NamesMapToTheirKnownPageAndAnythingElseToNothing) {
  struct Row {
    std::string_view name;
    std::optional<unsigned> number;
  };
  const Row rows[] = {
      // Names users type.
      {"utf-8", 65001},
      {"UTF8", 65001},
      {"Utf_8", 65001},
      {"cp65001", 65001},
      {"cp932", 932},
      {"CP932", 932},
      {"shift_jis", 932},
      {"Shift-JIS", 932},
      {"sjis", 932},
      {"windows-31j", 932},
      {"ms932", 932},
      {"cp936", 936},
      {"gbk", 936},
      {"cp949", 949},
      {"cp950", 950},
      {"big5", 950},
      {"BIG5", 950},
      {"johab", 1361},
      {"latin1", 28591},
      {"LATIN-1", 28591},
      {"iso-8859-1", 28591},
      {"latin9", 28605},
      {"iso-8859-15", 28605},
      {"iso-8859-16", 28606},
      {"cp1252", 1252},
      {"windows-1252", 1252},
      {"ascii", 20127},
      {"koi8-r", 20866},
      // Codesets as glibc spells them.
      {"UTF-8", 65001},
      {"SHIFT_JIS", 932},
      {"GBK", 936},
      {"EUC-KR", 949},
      {"ANSI_X3.4-1968", 20127},
      {"ISO-8859-9", 28599},
      {"iso88595", 28595},
      {"KOI8-R", 20866},
      {"CP1251", 1251},
      // Typos, pages nobody knows and incomplete names.
      {"", std::nullopt},
      {"klingon", std::nullopt},
      {"cp", std::nullopt},
      {"windows", std::nullopt},
      {"cp392", std::nullopt},
      {"cp99999", std::nullopt},
      {"windows-1259", std::nullopt},
      {"cp0932", std::nullopt},
      {"utf-16", std::nullopt},
      {"iso-8859", std::nullopt},
      {"iso-8859-12", std::nullopt},
      {"iso-8859-99", std::nullopt},
      {"cp93x", std::nullopt},
      {"EUC-JP", std::nullopt},
      {"utf-8\n", std::nullopt},
      {"a-name-much-longer-than-any-encoding-name-there-is", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CodePageForName(row.name), row.number) << "name \"" << row.name << "\"";
  }
}

// Every entry of the table is found by its own name and is in the list that
// messages give.
TEST(CodePageTest, EveryKnownEncodingIsFoundByItsNameAndListed) {
  const std::string list = KnownEncodingList();
  for (const KnownEncoding& encoding : KnownEncodings()) {
    EXPECT_EQ(CodePageForName(encoding.name), encoding.code_page) << encoding.name;
    EXPECT_EQ(FindKnownEncoding(encoding.code_page), &encoding) << encoding.name;
    EXPECT_NE(list.find(encoding.listed_as), std::string::npos) << encoding.name;
  }
  EXPECT_EQ(FindKnownEncoding(99999), nullptr);
  EXPECT_EQ(list.find("iso-8859-2"), std::string::npos) << "a family is listed once: " << list;
}

// Exactly space and tab to carriage return, in every byte value; neither the
// neighbours 0x08 and 0x0E nor any byte from 0x80 on (NEL, NBSP, lead bytes).
TEST(IsWhiteSpaceTest, ExactlySixBytes) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const bool expected = byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
    const auto value = static_cast<unsigned char>(byte);
    EXPECT_EQ(IsWhiteSpace(value), expected) << "byte 0x" << std::hex << byte;
    EXPECT_EQ(IsWhiteSpace(static_cast<char>(value)), expected) << "char 0x" << std::hex << byte;
  }
}

}  // namespace
}  // namespace orvane
