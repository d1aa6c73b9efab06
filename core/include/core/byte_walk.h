// Searches over bytes that honour the character walk of a code page.
//
// A walk starts at byte 0 of the text. At a character boundary it steps over
// two bytes when the byte there is a lead byte, whatever follows it, and over
// one byte otherwise. A match counts only where it begins at a boundary, so a
// pattern is never found starting on the second byte of a double-byte
// character. All positions are byte offsets into the text; -1 means none.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/code_page.h"

namespace orvane {

/// Exactly the six bytes 0x20 and 0x09-0x0D. No byte at or above 0x80 is white
/// space in any code page, so the ideographic space of code page 932 is not.
[[nodiscard]] constexpr bool IsWhiteSpace(unsigned char byte) noexcept {
  return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}
[[nodiscard]] constexpr bool IsWhiteSpace(char byte) noexcept { return IsWhiteSpace(static_cast<unsigned char>(byte)); }

/// Offset of the first occurrence of `pattern` that begins at a character
/// boundary and fits in `text`, or -1. An empty pattern is found at 0.
/// Linear in the length of `text` plus the length of `pattern`.
[[nodiscard]] std::ptrdiff_t FindBytes(std::string_view text, std::string_view pattern, const CodePage& code_page);

/// Offset of the first single-byte character equal to `c`, or -1. A lead
/// byte never matches: it is half of a double-byte character.
[[nodiscard]] std::ptrdiff_t FindCharByte(std::string_view text, char c, const CodePage& code_page) noexcept;

/// Offset of the last single-byte character equal to `c`, or -1.
[[nodiscard]] std::ptrdiff_t ReverseFindCharByte(std::string_view text, char c, const CodePage& code_page) noexcept;

/// Whether the walk of `text` has a character boundary at `byte_offset`
/// (byte_offset <= size; the size itself is one unless the text ends
/// with a lead byte that has lost its second byte).
[[nodiscard]] bool IsCharBoundary(std::string_view text, std::size_t byte_offset, const CodePage& code_page) noexcept;

/// Offset of the first occurrence of `pattern` as plain bytes, wherever it
/// begins, or -1: no character walk. A cheap filter before FindBytes, for
/// callers that scan much text for a rare pattern. An empty pattern is
/// found at 0.
[[nodiscard]] std::ptrdiff_t FindByteSequence(std::string_view text, std::string_view pattern) noexcept;

/// Offset of the last byte equal to `c`, wherever it stands, or -1: no
/// character walk.
[[nodiscard]] std::ptrdiff_t ReverseFindByte(std::string_view text, char c) noexcept;

/// Whether `text` holds a "<" or a ">" byte, wherever it stands.
[[nodiscard]] bool HoldsAngleBracket(std::string_view text) noexcept;

/// Leading white space (see IsWhiteSpace) of `text`, in bytes.
[[nodiscard]] constexpr std::size_t LeadingWhiteSpace(std::string_view text) noexcept {
  std::size_t start = 0;
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    // Indentation is mostly spaces, eight of them a compare; the first
    // byte that is no space ends the word's run.
    while (text.size() - start >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + start, sizeof word);
      word ^= 0x2020202020202020ULL;
      if (word != 0) {
        start += static_cast<std::size_t>(__builtin_ctzll(word)) / 8;
        break;
      }
      start += 8;
    }
  }
  while (start < text.size() && IsWhiteSpace(text[start])) ++start;
  return start;
}

/// `text` without its leading white space (see IsWhiteSpace).
[[nodiscard]] constexpr std::string_view TrimLeftBytes(std::string_view text) noexcept {
  return text.substr(LeadingWhiteSpace(text));
}

}  // namespace orvane
