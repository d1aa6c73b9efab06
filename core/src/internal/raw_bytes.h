// memmem and memrchr where the C library has them (glibc), and plain loops
// where it does not (the Windows C runtime).
#pragma once

#include <cstddef>
#include <cstring>

namespace orvane {

/// The first `needle_size` bytes equal to `needle` in `haystack`, or null.
[[nodiscard]] inline const void* ScanForBytes(const void* haystack, std::size_t size, const void* needle,
                                              std::size_t needle_size) noexcept {
#ifdef __GLIBC__
  return ::memmem(haystack, size, needle, needle_size);
#else
  if (needle_size == 0) return haystack;
  const auto* at = static_cast<const unsigned char*>(haystack);
  const auto* first = static_cast<const unsigned char*>(needle);
  const unsigned char* const last_start = at + (size >= needle_size ? size - needle_size + 1 : 0);
  while (at < last_start) {
    const void* hit = std::memchr(at, *first, static_cast<std::size_t>(last_start - at));
    if (hit == nullptr) return nullptr;
    at = static_cast<const unsigned char*>(hit);
    if (std::memcmp(at, first, needle_size) == 0) return at;
    ++at;
  }
  return nullptr;
#endif
}

/// The last byte `c` among the first `size` bytes at `bytes`, or null.
[[nodiscard]] inline const void* ScanBackForByte(const void* bytes, int c, std::size_t size) noexcept {
#ifdef __GLIBC__
  // Back from the end in windows that double: AddressSanitizer checks all
  // the bytes memrchr is given, not those up to its hit, and a walk back
  // line by line over megabytes would have it check them once per line.
  const auto* begin = static_cast<const unsigned char*>(bytes);
  std::size_t window_bytes = 64;
  for (std::size_t end = size; end > 0;) {
    const std::size_t start = end > window_bytes ? end - window_bytes : 0;
    if (const void* hit = ::memrchr(begin + start, c, end - start)) return hit;
    end = start;
    window_bytes *= 2;
  }
  return nullptr;
#else
  const auto* begin = static_cast<const unsigned char*>(bytes);
  for (const unsigned char* at = begin + size; at != begin;) {
    if (*--at == static_cast<unsigned char>(c)) return at;
  }
  return nullptr;
#endif
}

}  // namespace orvane
