// The encoding guess of --encoding=auto, from a byte-order mark or the UTF-8
// check of the first bytes.
#include "core/encoding_guess.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "core/utf8_check.h"

namespace orvane {

// Byte-order marks are tried first because 0xFF and 0xFE never occur in UTF-8: the check below
// would send UTF-16 text to the fallback page.
EncodingGuess GuessEncoding(std::string_view start, bool start_is_whole, unsigned fallback_code_page) noexcept {
  // substr stops at the end of a short `start`, which then simply compares unequal.
  const auto begins_with = [start](std::string_view mark) { return start.substr(0, mark.size()) == mark; };
  if (begins_with("\xEF\xBB\xBF")) return {65001, EncodingEvidence::kUtf8ByteOrderMark};
  // The page is 65001 here too, so only the evidence tells UTF-16 from UTF-8.
  if (begins_with("\xFF\xFE") || begins_with("\xFE\xFF")) return {65001, EncodingEvidence::kUtf16ByteOrderMark};
  const std::optional<std::size_t> bad = FirstInvalidUtf8(start);
  if (!bad) {
    const bool ascii =
        std::all_of(start.begin(), start.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return {65001, ascii ? EncodingEvidence::kAsciiOnly : EncodingEvidence::kUtf8};
  }
  // When more bytes follow, a character cut at the end of `start` is no error; in a whole text it
  // is.
  if (!start_is_whole) {
    // A lead byte and the continuation bytes after it, fewer than it needs.
    const std::string_view tail = start.substr(*bad);
    const auto lead = static_cast<unsigned char>(tail.front());
    const std::size_t needed = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    // With the tail E3 81, three bytes are needed and two are there, the second a continuation
    // byte: still UTF-8. A byte that cannot lead has `needed` 0 and fails at once.
    const bool cut_short = tail.size() < needed && std::all_of(tail.begin() + 1, tail.end(), [](char c) {
                             return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                           });
    if (cut_short) return {65001, EncodingEvidence::kUtf8};
  }
  return {fallback_code_page, EncodingEvidence::kNotUtf8};
}

}  // namespace orvane
