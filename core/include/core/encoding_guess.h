// The encoding guess of --encoding=auto: which code page a text's first
// bytes say it is in.
#pragma once

#include <string_view>

namespace orvane {

/// What a text's first bytes say of its encoding.
enum class EncodingEvidence {
  kUtf8ByteOrderMark,   // EF BB BF
  kUtf16ByteOrderMark,  // FF FE or FE FF: a text this program cannot merge
  kUtf8,                // non-ASCII bytes, all of them UTF-8
  kNotUtf8,             // a non-ASCII byte that is not UTF-8
  kAsciiOnly,           // nothing to tell by
};

struct EncodingGuess {
  unsigned code_page;  // 65001 for UTF-8
  EncodingEvidence evidence;
};

/// The code page to read a text in from its start: a byte-order mark
/// decides; otherwise UTF-8 when the non-ASCII bytes of `start` are all
/// UTF-8 or there are none (later bytes can still be checked), else
/// `fallback_code_page`. Unless `start_is_whole`, a UTF-8 sequence cut
/// short by the end of `start` counts as UTF-8.
[[nodiscard]] EncodingGuess GuessEncoding(std::string_view start, bool start_is_whole,
                                          unsigned fallback_code_page) noexcept;

}  // namespace orvane
