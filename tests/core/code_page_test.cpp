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

// The dialog's rule for the active page: a locale's codeset, as
// nl_langinfo(CODESET) spells it, names the page; anything unknown is 1252.
TEST(CodePageTest, CodesetNamesMapToTheirPage) {
  struct Row {
    std::string_view codeset;
    unsigned number;
  };
  const Row rows[] = {
      {"UTF-8", 65001},       {"utf8", 65001},          {"SHIFT_JIS", 932},    {"Shift-JIS", 932},
      {"SJIS", 932},          {"CP932", 932},           {"WINDOWS-31J", 932},  {"GBK", 936},
      {"EUC-KR", 949},        {"CP949", 949},           {"BIG5", 950},         {"Big5", 950},
      {"ANSI_X3.4-1968", 20127}, {"ISO-8859-1", 28591}, {"ISO-8859-9", 28599}, {"iso88595", 28595},
      // Not one of the pages above: single-byte 1252.
      {"ISO-8859-15", 1252},  {"KOI8-R", 1252},         {"", 1252},            {"UTF-16", 1252},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CodePageNumberForCodeset(row.codeset), row.number) << "codeset \"" << row.codeset << "\"";
  }
}

// The names a user types after --encoding=, case and separators ignored.
TEST(CodePageTest, EncodingNamesMapToTheirPageAndUnknownNamesToNothing) {
  struct Row {
    std::string_view name;
    std::optional<unsigned> number;
  };
  const Row rows[] = {
      {"utf-8", 65001},        {"UTF8", 65001},         {"Utf_8", 65001},
      {"cp932", 932},          {"CP932", 932},          {"shift_jis", 932},   {"Shift-JIS", 932},
      {"sjis", 932},           {"windows-31j", 932},    {"cp936", 936},       {"gbk", 936},
      {"cp949", 949},          {"cp950", 950},          {"big5", 950},        {"BIG5", 950},
      {"johab", 1361},         {"latin1", 28591},       {"LATIN-1", 28591},   {"iso-8859-1", 28591},
      {"latin9", 28605},       {"iso-8859-15", 28605},  {"cp1252", 1252},     {"windows-1252", 1252},
      {"ascii", 20127},        {"cp65001", 65001},
      // Unknown or incomplete names.
      {"", std::nullopt},      {"klingon", std::nullopt}, {"cp", std::nullopt}, {"windows", std::nullopt},
      {"utf-16", std::nullopt}, {"iso-8859", std::nullopt}, {"iso-8859-99", std::nullopt},
      {"cp93x", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CodePageNumberForName(row.name), row.number) << "name \"" << row.name << "\"";
  }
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

} // namespace
} // namespace orvane
