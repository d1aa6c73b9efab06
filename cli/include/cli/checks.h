// What the filter looks at beyond the merge itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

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

/// What orvane-page writes before an old translation whose English text has
/// changed since: ASCII, so every code page holds it, and no "<", so the
/// merge still takes the line as a translation and warns about it.
inline constexpr std::string_view kReviewMark = "(fuzzy)";

/// Whether a translation begins with kReviewMark, where orvane-page writes it:
/// at the start of the line below "<text>", or of a block's first line.
[[nodiscard]] constexpr bool IsMarkedForReview(std::string_view translation) noexcept {
  return translation.starts_with(kReviewMark);
}

/// Whether `text` holds a "&" that begins neither one of XML's five entities
/// ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;"; a table declares no others,
/// so "&nbsp;" is refused too) nor a character reference to a character XML
/// allows ("&#38;", "&#x26;"; not "&#0;"): XML tools refuse it, though the
/// game reads it.
[[nodiscard]] bool HoldsBareAmpersand(std::string_view text) noexcept;

/// Whether a translation line is its English copied where a translator
/// would have translated it: the same bytes as the text it replaces, with
/// a word of two small ASCII letters or more in it ("within", "soon").
/// Names and model numbers ("Clear Sky", "AK-74M") stay as they are on
/// purpose, and are not taken for copies.
[[nodiscard]] bool IsCopiedEnglish(std::string_view replaced, std::string_view translation) noexcept;

/// Whether a block holds only lines of the element it replaces, in their
/// order, and fewer of them: the element's English left in the block, and
/// lines someone wrote inside the element, which the fold then drops.
/// Lines compare without their CR.
[[nodiscard]] bool DropsLinesWrittenInside(std::string_view replaced, std::string_view block) noexcept;

/// The codes the game interprets in `text`, in order, as views into it:
///  - colour codes, "%c[" up to the next "]" ("%c[ui_gray_2]"); a "%c["
///    with no "]" after it is the broken code "%c[";
///  - the two-character line-break escape \n (backslash, n);
///  - key names, "$$" then letters, digits and "_", then "$$" ("$$ACTION_USE$$");
///  - variables the game fills in, "$" then small letters and "_", then
///    digits ("$location", "$target2"); the colour prefixes "$clr_1",
///    "$clr_2" ("$clr_" and digits) are no code, as translations drop them
///    on purpose, while "$clr_" with no digits is the variable "$clr_";
///  - printf conversions: "%", an optional position "N$", flags from "-+#0",
///    width, ".precision", a length from "hh h l ll z j t L", then one of
///    "diouxXeEfFgGaAcsp"; and "%%". A space is not a flag, so prose such
///    as "50% of" holds no code.
/// Everything is matched at character boundaries of `code_page`.
[[nodiscard]] std::vector<std::string_view> GameCodes(std::string_view text, const CodePage& code_page);

/// Whether `text` may hold a game code at all: it holds a "%", a backslash or a
/// "$". Texts without any (most of them) need no closer look.
[[nodiscard]] bool MayHoldGameCodes(std::string_view text) noexcept;

/// The codes one text has that another lacks, counted with their
/// multiplicity, each list in the order the codes stand in its text.
struct CodeDifference {
  std::vector<std::string_view> missing;  // in the replaced text, not in the translation
  std::vector<std::string_view> added;    // in the translation, not in the replaced text
  [[nodiscard]] bool empty() const noexcept { return missing.empty() && added.empty(); }
};

/// How the game codes of `translation` differ from those of `replaced`,
/// as multisets. Cheap when neither text may hold a code.
[[nodiscard]] CodeDifference CompareGameCodes(std::string_view replaced, std::string_view translation,
                                              const CodePage& code_page);

/// Whether CompareGameCodes would find a difference, without naming it:
/// what judging a merge needs, with no list built when the codes stand in
/// the same order and none allocated once earlier texts held as many codes.
[[nodiscard]] bool GameCodesDiffer(std::string_view replaced, std::string_view translation, const CodePage& code_page);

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
