// What a merge did to the markup of its line: its tags, its closing tag,
// and "&" that XML tools refuse.
#pragma once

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

/// Whether `text` holds a "&" that begins neither an entity ("&" a name
/// ";", "&amp;") nor a character reference ("&#38;", "&#x26;"): XML tools
/// refuse it, though the game reads it.
[[nodiscard]] bool HoldsBareAmpersand(std::string_view text) noexcept;

}  // namespace orvane::cli
