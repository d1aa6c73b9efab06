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

bool TagsStandAfterOneReplacement(std::string_view before, std::size_t offset, std::string_view untranslated,
                                  std::string_view translation, std::string_view after, const CodePage& code_page) {
  // Every tag of `before` lies wholly before or wholly after the replaced
  // text when that text holds no "<" or ">" and does not stand inside a tag.
  // The tags then stand in `after` unchanged, provided the walk goes on in
  // step after the replacement: the old text ended on a character boundary
  // and the new one does not end with a lone lead byte.
  const auto holds = [untranslated](char c) {
    return std::memchr(untranslated.data(), c, untranslated.size()) != nullptr;
  };
  const bool clear_of_tags = !holds('<') && !holds('>') && [&] {
    const std::string_view head = before.substr(0, offset);
    const std::ptrdiff_t open = ReverseFindCharByte(head, '<', code_page);
    return open < 0 || FindCharByte(head.substr(static_cast<std::size_t>(open) + 1), '>', code_page) >= 0;
  }();
  const bool in_step = code_page.is_single_byte() ||
                       (IsCharBoundary(before, offset + untranslated.size(), code_page) &&
                        IsCharBoundary(translation, translation.size(), code_page));
  if (clear_of_tags && in_step) return true;
  return TagsStand(before, after, code_page);
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* p = begin;
  const unsigned char* const end = begin + bytes.size();
  for (;;) {
    // ASCII goes sixteen bytes at a time.
    while (end - p >= 16) {
      std::uint64_t a, b;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      if (((a | b) & 0x8080808080808080ULL) != 0) break;
      p += 16;
    }
    // Then character by character until the next ASCII byte.
    for (;;) {
      if (p == end) return std::nullopt;
      const unsigned char lead = *p;
      if (lead < 0x80) {
        ++p;
        if (p < end && *p < 0x80) break;  // back to the fast loop on a run of ASCII
        continue;
      }
      const auto left = static_cast<std::size_t>(end - p);
      // Three-byte characters first: they are the Japanese ones.
      if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3) return static_cast<std::size_t>(p - begin);
        // No overlong forms after E0, no surrogates after ED.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80) return static_cast<std::size_t>(p - begin);
        p += 3;
      } else if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || (p[1] & 0xC0) != 0x80) return static_cast<std::size_t>(p - begin);
        p += 2;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        // No overlong forms after F0, nothing past U+10FFFF after F4.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) {
          return static_cast<std::size_t>(p - begin);
        }
        p += 4;
      } else {
        return static_cast<std::size_t>(p - begin);
      }
    }
  }
}

} // namespace orvane::cli
