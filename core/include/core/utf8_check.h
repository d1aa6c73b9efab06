// The UTF-8 check: where a text stops being well-formed UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvane {

/// Byte offset of the first byte that does not belong to a well-formed UTF-8
/// sequence (no overlong forms, surrogates or values past U+10FFFF); a
/// sequence cut short by the end of `bytes` is not well-formed. Runs the
/// widest block check the processor has.
[[nodiscard]] std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept;

}  // namespace orvane
