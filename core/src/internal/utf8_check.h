// The UTF-8 check at each block width, one by one, for the tests that hold
// every width to the byte-by-byte check and for the benchmarks.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::internal {

using Utf8Check = std::optional<std::size_t> (*)(std::string_view bytes) noexcept;

/// FirstInvalidUtf8 one byte at a time: the reference the block checks are
/// held to, and what they hand their last bytes and any block with an error to.
[[nodiscard]] std::optional<std::size_t> FirstInvalidUtf8ByteByByte(std::string_view bytes) noexcept;

/// One width of the block check.
struct Utf8BlockCheck {
  std::size_t block_bytes;  // 16, 32 or 64
  const char* name;         // what the benchmarks call it
  Utf8Check first_invalid;  // FirstInvalidUtf8 at this width
};

/// The block checks this processor can run, narrowest first; FirstInvalidUtf8
/// runs the last. Empty where the build has none (not x86-64, or WebAssembly).
[[nodiscard]] std::span<const Utf8BlockCheck> Utf8BlockChecks() noexcept;

}  // namespace orvane::internal
