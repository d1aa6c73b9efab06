// The UTF-8 check at every block width this processor runs, through the
// choice FirstInvalidUtf8 makes, and byte by byte.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8_check.h"
#include "internal/utf8_check.h"

namespace orvane {
namespace {

struct NamedCheck {
  std::string name;
  internal::Utf8Check first_invalid;
};

// Every way the check can run here: the one FirstInvalidUtf8 chooses, byte
// by byte, and each block width on its own.
std::vector<NamedCheck> EveryCheck() {
  std::vector<NamedCheck> checks = {{"FirstInvalidUtf8", FirstInvalidUtf8},
                                    {"ByteByByte", internal::FirstInvalidUtf8ByteByByte}};
  for (const internal::Utf8BlockCheck& check : internal::Utf8BlockChecks()) {
    checks.push_back({check.name, check.first_invalid});
  }
  return checks;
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

// The block checks take groups of 64 or 128 bytes and hand the rest, and any
// group with an error, to the byte-by-byte check: they must find exactly the
// same first bad byte whatever the length and wherever the error stands.
TEST(FirstInvalidUtf8Test, EveryWidthAgreesWithTheByteByByteCheck) {
  const std::vector<NamedCheck> checks = EveryCheck();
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
    const std::optional<std::size_t> expected = internal::FirstInvalidUtf8ByteByByte(bytes);
    for (const NamedCheck& check : checks)
      ASSERT_EQ(check.first_invalid(bytes), expected) << check.name << ", round " << round;
  }
}

std::string EveryCodePoint() {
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
  return all;
}

TEST(FirstInvalidUtf8Test, EveryCodePointIsValid) {
  const std::string all = EveryCodePoint();
  for (const NamedCheck& check : EveryCheck()) EXPECT_EQ(check.first_invalid(all), std::nullopt) << check.name;
}

// Each edge of the rules, at every place in a block and a group: alone, after
// ASCII, and with ASCII after it, through every check.
TEST(FirstInvalidUtf8Test, TheEdgesAreFoundWhereverTheyStand) {
  struct Row {
    std::string_view bytes;
    std::size_t offset;
  };
  const Row rows[] = {
      {"\xc0\xaf", 0},          // overlong two-byte form
      {"\xc1\xbf", 0},          // overlong two-byte form
      {"\xe0\x9f\xbf", 0},      // overlong three-byte form
      {"\xed\xa0\x80", 0},      // surrogate
      {"\xf0\x8f\xbf\xbf", 0},  // overlong four-byte form
      {"\xf4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0},  // a lead byte past F4
      {"\xff", 0},              // never a UTF-8 byte
      {"\x80", 0},              // a continuation with no lead
      {"a\xe6\x97", 1},         // cut short by the end
      {"\xe6\x97\xa5\x97", 3},  // one continuation too many
      {"\xc2\x41", 0},          // two-byte lead, then ASCII
      {"\xe0\xa0\x41", 0},      // three-byte lead, one continuation, then ASCII
      {"\xe6\x41\x41", 0},      // three-byte lead, then ASCII
      {"\xf0\x90\x80\x41", 0},  // four-byte lead, two continuations, then ASCII
      {"\xf1\x80\x41\x41", 0},  // four-byte lead, one continuation, then ASCII
      {"\xf4\x8f\xbf", 0},      // four-byte lead cut short
      {"\xe6\x97\xa5\xc3", 3},  // a lead byte last
  };
  for (const NamedCheck& check : EveryCheck()) {
    for (const Row& row : rows) {
      // Past the ends of the blocks and groups of every width.
      for (std::size_t padding = 0; padding <= 260; ++padding) {
        const std::string before(padding, 'a');
        const std::string bytes = before + std::string(row.bytes);
        const std::optional<std::size_t> offset = padding + row.offset;
        ASSERT_EQ(check.first_invalid(bytes), offset) << check.name << ": " << padding << " bytes before";
        ASSERT_EQ(check.first_invalid(bytes + std::string(130, 'a')), offset)
            << check.name << ": " << padding << " bytes before, ASCII after";
      }
    }
  }
}

}  // namespace
}  // namespace orvane
