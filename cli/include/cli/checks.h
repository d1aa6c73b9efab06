// What the filter looks at beyond the merge itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/code_page.h"
#include "core/merge.h"

namespace orvane::cli {

/// Whether the tags of `before` are, in order, among the tags of `after`.
/// A tag is a "<" up to the next ">", both at character boundaries; a "<"
/// with no ">" after it starts no tag. Linear in the two lengths.
[[nodiscard]] bool TagsStand(std::string_view before, std::string_view after, const CodePage& code_page);

/// Whether a merge left the markup of its line as it was (TagsStand of the
/// line before and after), answered without looking at the merged line when
/// a single replacement cannot have touched a tag.
[[nodiscard]] bool MarkupStands(const MergeEvent& event, const CodePage& code_page);

/// Whether the "<text>" line of a merge has a "<" after its "<text>": a
/// closing tag, as opposed to an entry that goes on over the lines below.
[[nodiscard]] bool HasClosingTag(const MergeEvent& event, const CodePage& code_page);

/// Byte offset of the first byte that does not belong to a well-formed UTF-8
/// sequence (no overlong forms, surrogates or values past U+10FFFF); a
/// sequence cut short by the end of `bytes` is not well-formed.
[[nodiscard]] std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept;

/// What a text's first bytes say of its encoding, for --encoding=auto.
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

/// FirstInvalidUtf8 thirty-two bytes at a time, where the processor has no
/// AVX-512 (or SSSE3's, without AVX2).
[[nodiscard]] std::optional<std::size_t> FirstInvalidUtf8Avx2(std::string_view bytes) noexcept;

/// FirstInvalidUtf8 sixteen bytes at a time, where the processor has no AVX2.
[[nodiscard]] std::optional<std::size_t> FirstInvalidUtf8Ssse3(std::string_view bytes) noexcept;

/// FirstInvalidUtf8 one byte at a time: the reference the fast one is held to.
[[nodiscard]] std::optional<std::size_t> FirstInvalidUtf8Scalar(std::string_view bytes) noexcept;

}  // namespace orvane::cli
