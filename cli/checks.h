// What the filter looks at beyond the merge itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/code_page.h"

namespace orvane::cli {

/// Whether every tag of `before` (a "<" up to the next ">", both at character
/// boundaries) stands in `after`, in the same order.
[[nodiscard]] bool TagsStand(std::string_view before, std::string_view after, const CodePage& code_page);

/// TagsStand for a line whose only change is that `untranslated`, found
/// once at `offset`, became `translation`; answers without searching the
/// merged line when the replaced text cannot have touched a tag.
[[nodiscard]] bool TagsStandAfterOneReplacement(std::string_view before, std::size_t offset,
                                                std::string_view untranslated, std::string_view translation,
                                                std::string_view after, const CodePage& code_page);

/// Byte offset of the first byte that does not belong to a well-formed UTF-8
/// sequence (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept;

} // namespace orvane::cli
