#include "cli/checks.h"

#include <cstdint>
#include <cstring>

#include "core/byte_walk.h"

namespace orvane::cli {

bool TagsStand(std::string_view before, std::string_view after, const CodePage& code_page) {
  // Both searches restart at offsets that are boundaries: just past a "<" or
  // a ">", or just past a whole tag matched at a boundary.
  std::size_t before_at = 0;
  std::size_t after_at = 0;
  for (;;) {
    const std::ptrdiff_t open = FindCharByte(before.substr(before_at), '<', code_page);
    if (open < 0) return true;
    const std::size_t tag_start = before_at + static_cast<std::size_t>(open);
    const std::ptrdiff_t close = FindCharByte(before.substr(tag_start + 1), '>', code_page);
    if (close < 0) return true;
    const std::size_t tag_end = tag_start + 1 + static_cast<std::size_t>(close) + 1;
    const std::string_view tag = before.substr(tag_start, tag_end - tag_start);
    const std::ptrdiff_t found = FindBytes(after.substr(after_at), tag, code_page);
    if (found < 0) return false;
    after_at += static_cast<std::size_t>(found) + tag.size();
    before_at = tag_end;
  }
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* p = begin;
  const unsigned char* const end = p + bytes.size();
  while (p < end) {
    // Plain ASCII goes eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return static_cast<std::size_t>(p - begin);
    }
    if (static_cast<std::size_t>(end - p) < length) return static_cast<std::size_t>(p - begin);
    if (p[1] < low || p[1] > high) return static_cast<std::size_t>(p - begin);
    for (std::size_t k = 2; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return static_cast<std::size_t>(p - begin);
    }
    p += length;
  }
  return std::nullopt;
}

} // namespace orvane::cli
