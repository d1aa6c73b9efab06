#include "core/byte_walk.h"

#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memory.h"
#include "internal/raw_bytes.h"

namespace orvane {
namespace {

// Most lines are short, and what is looked for in them mostly near: the
// first sixteen bytes are compared at once, a plain loop takes a short rest,
// and memchr, whose call costs more than that, a long one.
constexpr std::ptrdiff_t kShortRun = 32;

inline const char* FindByte(const char* from, const char* end, char c) noexcept {
#if defined(__SSE2__)
  if (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    if (mask != 0) return from + __builtin_ctz(mask);
    from += 16;
  }
#endif
  if (end - from < kShortRun) {
    for (; from < end; ++from) {
      if (*from == c) return from;
    }
    return nullptr;
  }
  return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
}

// Compares short runs a word at a time, the two words overlapping where the
// run is not a multiple of their size: the runs compared are a few bytes
// long, where a call to memcmp or a loop per byte costs more than the
// compare.
inline bool SameBytes(const char* a, const char* b, std::size_t byte_count) noexcept {
  const auto same = [a, b]<class Word>(std::size_t offset, Word) {
    Word x, y;
    std::memcpy(&x, a + offset, sizeof x);
    std::memcpy(&y, b + offset, sizeof y);
    return x == y;
  };
  if (byte_count >= 8 && byte_count <= 16) {
    return same(0, std::uint64_t{}) && same(byte_count - 8, std::uint64_t{});
  }
  if (byte_count >= 4 && byte_count < 8) return same(0, std::uint32_t{}) && same(byte_count - 4, std::uint32_t{});
  if (byte_count < 4) {
    for (std::size_t k = 0; k < byte_count; ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }
  return std::memcmp(a, b, byte_count) == 0;
}

// Answers "is this offset a character boundary?" for offsets asked in
// increasing order, without walking from byte 0 each time.
//
// The byte after any non-lead byte is a boundary: either that byte was a
// character of its own or it was the second half of one. From the nearest
// such boundary r, every byte up to `offset` is a lead byte, so the walk
// steps by two and `offset` is a boundary exactly when offset - r is even.
// Each byte is looked at once over all calls, since `known_` only grows.
class BoundaryTracker {
public:
  BoundaryTracker(std::string_view text, const CodePage& code_page) noexcept : text_(text), code_page_(code_page) {}

  [[nodiscard]] bool IsBoundary(std::size_t offset) noexcept {
    std::size_t run_start = offset;
    while (run_start > known_ && code_page_.IsLeadByte(text_[run_start - 1])) --run_start;
    const bool boundary = (offset - run_start) % 2 == 0;
    // When `offset` is the second half of a character, the next one starts after it.
    known_ = boundary ? offset : offset + 1;
    return boundary;
  }

private:
  std::string_view text_;
  const CodePage& code_page_;
  std::size_t known_ = 0;
};

// Boundary test for one offset, looking back only to the nearest non-lead byte.
bool IsBoundaryFromStart(std::string_view text, std::size_t offset, const CodePage& code_page) noexcept {
  std::size_t run_start = offset;
  while (run_start > 0 && code_page.IsLeadByte(text[run_start - 1])) --run_start;
  return (offset - run_start) % 2 == 0;
}

// Knuth-Morris-Pratt over text[from, end): reports every byte occurrence in
// increasing order in linear time, so rejecting occurrences that start inside
// a character never makes the search quadratic.
std::ptrdiff_t FindByKmp(std::string_view text, std::size_t from, std::string_view pattern, BoundaryTracker& tracker) {
  const std::size_t m = pattern.size();
  struct Free {
    void operator()(char* bytes) const noexcept { FreeBytes(bytes); }
  };
  std::unique_ptr<char, Free> storage(AllocateBytes(m * sizeof(std::size_t)));
  auto* failure = reinterpret_cast<std::size_t*>(storage.get());
  failure[0] = 0;
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = failure[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    failure[i] = k;
  }
  for (std::size_t i = from, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != pattern[k]) k = failure[k - 1];
    if (text[i] == pattern[k]) ++k;
    if (k == m) {
      const std::size_t start = i + 1 - m;
      if (tracker.IsBoundary(start)) return static_cast<std::ptrdiff_t>(start);
      k = failure[k - 1];
    }
  }
  return -1;
}

}  // namespace

std::ptrdiff_t FindBytes(std::string_view text, std::string_view pattern, const CodePage& code_page) {
  if (pattern.empty()) return 0;
  if (pattern.size() > text.size()) return -1;
  const std::size_t m = pattern.size();
  const char* const begin = text.data();
  const char* const last_start = begin + (text.size() - m);
  BoundaryTracker tracker(text, code_page);
  // Candidates come from memchr on the first byte and are checked with
  // memcmp: in real lines the pattern's first byte is rare enough that this
  // beats any preprocessing. Adversarial input could make it quadratic, so
  // the bytes compared are counted, and past a linear budget the rest of the
  // text goes to KMP, which is linear whatever the input.
  const std::size_t prefix = m < 16 ? m : 16;
  std::size_t budget = 8 * text.size() + 4096;
  for (const char* at = begin; at <= last_start; ++at) {
    at = FindByte(at, last_start + 1, pattern[0]);
    if (at == nullptr) return -1;
    std::size_t cost = prefix;
    if (SameBytes(at, pattern.data(), prefix)) {
      cost += m;
      if (SameBytes(at + prefix, pattern.data() + prefix, m - prefix)) {
        const auto offset = static_cast<std::size_t>(at - begin);
        if (tracker.IsBoundary(offset)) return static_cast<std::ptrdiff_t>(offset);
      }
    }
    if (cost > budget) {
      const auto from = static_cast<std::size_t>(at - begin) + 1;
      // Every occurrence starts a character in a single-byte page, so the
      // first one memmem finds (linear, in constant space) is the answer.
      if (code_page.is_single_byte()) {
        const void* hit = ScanForBytes(at + 1, text.size() - from, pattern.data(), m);
        return hit == nullptr ? -1 : static_cast<const char*>(hit) - begin;
      }
      return FindByKmp(text, from, pattern, tracker);
    }
    budget -= cost;
  }
  return -1;
}

bool IsCharBoundary(std::string_view text, std::size_t byte_offset, const CodePage& code_page) noexcept {
  return IsBoundaryFromStart(text, byte_offset, code_page);
}

std::ptrdiff_t FindByteSequence(std::string_view text, std::string_view pattern) noexcept {
  if (pattern.empty()) return 0;
  if (pattern.size() > text.size()) return -1;
  const char* const begin = text.data();
  const char* at = begin;
  const char* const end = begin + text.size();
#if defined(__SSE2__)
  // Sixteen starts at a time: the first and the last byte of the pattern
  // must both be in place before the whole of it is compared, which on a
  // page's text rules out almost every start without a compare.
  if (pattern.size() >= 2) {
    const std::size_t last = pattern.size() - 1;
    const __m128i first_byte = _mm_set1_epi8(pattern.front());
    const __m128i last_byte = _mm_set1_epi8(pattern.back());
    while (static_cast<std::size_t>(end - at) >= 16 + last) {
      const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + last));
      auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first_byte), _mm_cmpeq_epi8(ends, last_byte))));
      while (mask != 0) {
        const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
        // Inline compares, not memcmp: the pattern is a tag of a few bytes.
        if (SameBytes(at + k + 1, pattern.data() + 1, last - 1)) return (at - begin) + static_cast<std::ptrdiff_t>(k);
        mask &= mask - 1;
      }
      at += 16;
    }
  }
#endif
  const void* hit = ScanForBytes(at, static_cast<std::size_t>(end - at), pattern.data(), pattern.size());
  return hit == nullptr ? -1 : static_cast<const char*>(hit) - begin;
}

// Untranslated texts are sentences of a few hundred bytes, where a loop per
// byte or a memchr per bracket costs more than all the rest of a merge. "<"
// and ">" (0x3C, 0x3E) differ in one bit only, so with that bit set both are
// one byte value. The rest of a text after its sixteen-byte blocks is read
// as the last sixteen bytes again, or as two words that overlap, so that no
// text is looked at a byte at a time.
bool HoldsAngleBracket(std::string_view text) noexcept {
  const char* at = text.data();
  const std::size_t size = text.size();
#if defined(__SSE2__)
  if (size >= 16) {
    const auto holds = [](const char* from) {
      const __m128i bytes = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), _mm_set1_epi8(0x02));
      return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('>'))) != 0;
    };
    const char* const last = at + size - 16;
    for (; at < last; at += 16) {
      if (holds(at)) return true;
    }
    return holds(last);
  }
#endif
  const auto holds = [](std::uint64_t word) {
    // A zero byte where a byte was "<" or ">"; exact, with no false alarms.
    const std::uint64_t x = (word | 0x0202020202020202ULL) ^ 0x3E3E3E3E3E3E3E3EULL;
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
  };
  const auto load = [at](std::size_t offset) {
    std::uint64_t word;
    std::memcpy(&word, at + offset, sizeof word);
    return word;
  };
  if (size >= 8) {
    for (std::size_t offset = 0; offset + 8 < size; offset += 8) {
      if (holds(load(offset))) return true;
    }
    return holds(load(size - 8));
  }
  for (std::size_t k = 0; k < size; ++k) {
    if (at[k] == '<' || at[k] == '>') return true;
  }
  return false;
}

std::ptrdiff_t FindCharByte(std::string_view text, char c, const CodePage& code_page) noexcept {
  if (code_page.IsLeadByte(c)) return -1;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  BoundaryTracker tracker(text, code_page);
  for (const char* from = begin;;) {
    const char* hit = FindByte(from, end, c);
    if (hit == nullptr) return -1;
    if (tracker.IsBoundary(static_cast<std::size_t>(hit - begin))) return hit - begin;
    from = hit + 1;
  }
}

std::ptrdiff_t ReverseFindByte(std::string_view text, char c) noexcept {
  const void* hit = ScanBackForByte(text.data(), c, text.size());
  return hit == nullptr ? -1 : static_cast<const char*>(hit) - text.data();
}

std::ptrdiff_t ReverseFindCharByte(std::string_view text, char c, const CodePage& code_page) noexcept {
  if (code_page.IsLeadByte(c)) return -1;
  // A candidate is not a lead byte, so each look-back stops at the candidate
  // before it: every byte is looked at a bounded number of times.
  for (std::size_t length = text.size(); length > 0;) {
    const void* hit = ScanBackForByte(text.data(), c, length);
    if (hit == nullptr) return -1;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (IsBoundaryFromStart(text, offset, code_page)) return static_cast<std::ptrdiff_t>(offset);
    length = offset;
  }
  return -1;
}

}  // namespace orvane
