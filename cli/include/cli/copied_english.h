// English copied where a translation was wanted.
#pragma once

#include <string_view>

namespace orvane::cli {

/// Whether a translation line is its English copied where a translator
/// would have translated it: the same bytes as the text it replaces, with
/// a word of two small ASCII letters or more in it ("within", "soon").
/// Names and model numbers ("Clear Sky", "AK-74M") stay as they are on
/// purpose, and are not taken for copies.
[[nodiscard]] bool IsCopiedEnglish(std::string_view replaced, std::string_view translation) noexcept;

}  // namespace orvane::cli
