// The UTF-8 check: byte by byte, and in blocks of 16, 32 or 64 bytes where
// the processor has SSSE3, AVX2 or AVX-512 (BW), the widest chosen once.
#include "core/utf8_check.h"

#include <cstdint>

#include "internal/utf8_check.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVANE_UTF8_BLOCK_CHECKS 1
#endif

namespace orvane {
namespace internal {

std::optional<std::size_t> FirstInvalidUtf8ByteByByte(std::string_view bytes) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* p = begin;
  const unsigned char* const end = begin + bytes.size();
  while (p < end) {
    const unsigned char lead = *p;
    const auto left = static_cast<std::size_t>(end - p);
    const auto bad = [&] { return std::optional<std::size_t>(static_cast<std::size_t>(p - begin)); };
    if (lead < 0x80) {
      ++p;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      if (left < 2 || (p[1] & 0xC0) != 0x80) return bad();
      p += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      // No overlong forms after E0, no surrogates after ED.
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      if (left < 3 || p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80) return bad();
      p += 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      // No overlong forms after F0, nothing past U+10FFFF after F4.
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      if (left < 4 || p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return bad();
      p += 4;
    } else {
      return bad();
    }
  }
  return std::nullopt;
}

}  // namespace internal

#if defined(ORVANE_UTF8_BLOCK_CHECKS)
namespace {

// The byte-by-byte check, taking over after a block check found the bytes
// before `good` well-formed: from the start of the first character that
// begins in the last three of them (it may run on past `good`), or from
// `good` itself.
std::optional<std::size_t> ByteByByteFrom(std::string_view bytes, std::size_t good) noexcept {
  std::size_t start = good >= 3 ? good - 3 : 0;
  while (start < good && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) ++start;
  const std::optional<std::size_t> rest = internal::FirstInvalidUtf8ByteByByte(bytes.substr(start));
  if (!rest) return std::nullopt;
  return start + *rest;
}

// The errors the lookups flag, one bit each.
constexpr std::uint8_t kTooShort = 1 << 0;
constexpr std::uint8_t kTooLong = 1 << 1;
constexpr std::uint8_t kOverlong3 = 1 << 2;
constexpr std::uint8_t kTooLarge = 1 << 3;
constexpr std::uint8_t kSurrogate = 1 << 4;
constexpr std::uint8_t kOverlong2 = 1 << 5;
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;
constexpr std::uint8_t kTwoConts = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// By the high nibble of the byte before.
alignas(16) constexpr std::uint8_t kByteOneHigh[16] = {kTooLong,
                                                       kTooLong,
                                                       kTooLong,
                                                       kTooLong,
                                                       kTooLong,
                                                       kTooLong,
                                                       kTooLong,
                                                       kTooLong,
                                                       kTwoConts,
                                                       kTwoConts,
                                                       kTwoConts,
                                                       kTwoConts,
                                                       kTooShort | kOverlong2,
                                                       kTooShort,
                                                       kTooShort | kOverlong3 | kSurrogate,
                                                       kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};

// By the low nibble of the byte before.
alignas(16) constexpr std::uint8_t kByteOneLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                                      kCarry | kOverlong2,
                                                      kCarry,
                                                      kCarry,
                                                      kCarry | kTooLarge,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                                      kCarry | kTooLarge | kTooLarge1000,
                                                      kCarry | kTooLarge | kTooLarge1000};

// By the high nibble of the byte itself.
alignas(16) constexpr std::uint8_t kByteTwoHigh[16] = {kTooShort,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 |
                                                           kOverlong4,
                                                       kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                                                       kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                                                       kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooShort,
                                                       kTooShort};

// What the last three bytes of a group may be at most without leaving a
// character open: below F0, E0 and C0, from the third last on. A block
// takes its last kBytes.
alignas(64) constexpr std::uint8_t kOpenLimits[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

}  // namespace

// Each width: its operations, then the block check compiled for its
// instructions alone, so that a narrower processor never meets a wider one.
#if defined(__clang__)
#define ORVANE_BEGIN_TARGET(isa) \
  _Pragma(ORVANE_STRING(clang attribute push(__attribute__((target(isa))), apply_to = function)))
#define ORVANE_END_TARGET _Pragma("clang attribute pop")
#else
#define ORVANE_BEGIN_TARGET(isa) _Pragma("GCC push_options") _Pragma(ORVANE_STRING(GCC target(isa)))
#define ORVANE_END_TARGET _Pragma("GCC pop_options")
#endif
#define ORVANE_STRING(text) #text

ORVANE_BEGIN_TARGET("ssse3")
namespace sixteen {
namespace {
struct Lanes {
  using Vector = __m128i;
  static constexpr std::size_t kBytes = 16;
  static Vector Load(const void* bytes) { return _mm_loadu_si128(static_cast<const __m128i*>(bytes)); }
  static Vector Broadcast(const std::uint8_t (&table)[16]) { return Load(table); }
  static Vector Splat(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector SubtractSaturated(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  static Vector Lookup(Vector table, Vector nibbles) { return _mm_shuffle_epi8(table, nibbles); }
  static Vector HighNibbles(Vector bytes) { return And(_mm_srli_epi16(bytes, 4), Splat(0x0F)); }
  // The block's bytes with the last `n` bytes of the block before in front.
  template <int n>
  static Vector Previous(Vector block, Vector previous) {
    return _mm_alignr_epi8(block, previous, 16 - n);
  }
  static bool AnyHighBit(Vector bytes) { return _mm_movemask_epi8(bytes) != 0; }
  static bool AnyNonZero(Vector bytes) { return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, Splat(0))) != 0xFFFF; }
};
#include "utf8_block_check.inc"
}  // namespace
}  // namespace sixteen
ORVANE_END_TARGET

ORVANE_BEGIN_TARGET("avx2")
namespace thirty_two {
namespace {
struct Lanes {
  using Vector = __m256i;
  static constexpr std::size_t kBytes = 32;
  static Vector Load(const void* bytes) { return _mm256_loadu_si256(static_cast<const __m256i*>(bytes)); }
  static Vector Broadcast(const std::uint8_t (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  }
  static Vector Splat(int byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector SubtractSaturated(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
  static Vector Lookup(Vector table, Vector nibbles) { return _mm256_shuffle_epi8(table, nibbles); }
  static Vector HighNibbles(Vector bytes) { return And(_mm256_srli_epi16(bytes, 4), Splat(0x0F)); }
  // The bytes before a block come from its two lanes and the high lane of
  // the block before.
  template <int n>
  static Vector Previous(Vector block, Vector previous) {
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(previous, block, 0x21), 16 - n);
  }
  static bool AnyHighBit(Vector bytes) { return _mm256_movemask_epi8(bytes) != 0; }
  static bool AnyNonZero(Vector bytes) { return _mm256_testz_si256(bytes, bytes) == 0; }
};
#include "utf8_block_check.inc"
}  // namespace
}  // namespace thirty_two
ORVANE_END_TARGET

ORVANE_BEGIN_TARGET("avx512f,avx512bw")
namespace sixty_four {
namespace {
struct Lanes {
  using Vector = __m512i;
  static constexpr std::size_t kBytes = 64;
  static Vector Load(const void* bytes) { return _mm512_loadu_si512(bytes); }
  // The masked forms, all lanes kept: GCC 12's plain forms warn of an
  // uninitialized operand they never use.
  static Vector Broadcast(const std::uint8_t (&table)[16]) {
    return _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(0xFFFF),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  }
  static Vector Splat(int byte) { return _mm512_set1_epi8(static_cast<char>(byte)); }
  static Vector And(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
  static Vector SubtractSaturated(Vector a, Vector b) { return _mm512_subs_epu8(a, b); }
  static Vector Lookup(Vector table, Vector nibbles) { return _mm512_shuffle_epi8(table, nibbles); }
  static Vector HighNibbles(Vector bytes) { return And(_mm512_srli_epi16(bytes, 4), Splat(0x0F)); }
  // The bytes before a block come from its four lanes and the last lane of
  // the block before, lined up by one lane first: lane i of `lanes` is lane
  // i - 1 of the block, lane 0 the last lane of `previous`.
  template <int n>
  static Vector Previous(Vector block, Vector previous) {
    const Vector lanes = _mm512_maskz_alignr_epi64(static_cast<__mmask8>(0xFF), block, previous, 6);
    return _mm512_alignr_epi8(block, lanes, 16 - n);
  }
  static bool AnyHighBit(Vector bytes) { return _mm512_movepi8_mask(bytes) != 0; }
  static bool AnyNonZero(Vector bytes) { return _mm512_test_epi8_mask(bytes, bytes) != 0; }
};
#include "utf8_block_check.inc"
}  // namespace
}  // namespace sixty_four
ORVANE_END_TARGET

namespace {

// Each width this processor runs, narrowest first.
struct BlockChecks {
  internal::Utf8BlockCheck checks[3];
  std::size_t count = 0;
};

BlockChecks FindBlockChecks() noexcept {
  BlockChecks found{};
  if (__builtin_cpu_supports("ssse3")) {
    found.checks[found.count++] = {16, "Ssse3", sixteen::FirstInvalidUtf8InBlocks};
  }
  if (__builtin_cpu_supports("avx2")) {
    found.checks[found.count++] = {32, "Avx2", thirty_two::FirstInvalidUtf8InBlocks};
  }
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    found.checks[found.count++] = {64, "Avx512", sixty_four::FirstInvalidUtf8InBlocks};
  }
  return found;
}

const BlockChecks& ThisProcessorsBlockChecks() noexcept {
  static const BlockChecks checks = FindBlockChecks();
  return checks;
}

}  // namespace

std::span<const internal::Utf8BlockCheck> internal::Utf8BlockChecks() noexcept {
  const BlockChecks& found = ThisProcessorsBlockChecks();
  return {found.checks, found.count};
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept {
  static const internal::Utf8Check widest = [] {
    const std::span<const internal::Utf8BlockCheck> checks = internal::Utf8BlockChecks();
    return checks.empty() ? internal::FirstInvalidUtf8ByteByByte : checks.back().first_invalid;
  }();
  return widest(bytes);
}

#else

std::span<const internal::Utf8BlockCheck> internal::Utf8BlockChecks() noexcept { return {}; }

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept {
  return internal::FirstInvalidUtf8ByteByByte(bytes);
}

#endif

}  // namespace orvane
