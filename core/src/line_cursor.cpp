#include "core/raw_bytes.h"
#include "core/line_cursor.h"

#include <cstdint>

#include "core/byte_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

BufferLineCursor::BufferLineCursor(std::string_view bytes) noexcept
    : at_(bytes.data()), end_(bytes.data() + bytes.size()), last_line_start_(at_) {
  // The last line begins after the line feed that ends the one before it.
  std::string_view before_last = bytes;
  if (!before_last.empty() && before_last.back() == '\n') before_last.remove_suffix(1);
  const std::size_t line_feed = before_last.rfind('\n');
  if (line_feed != std::string_view::npos) last_line_start_ = at_ + line_feed + 1;
}

const char* BufferLineCursor::SearchTag(const char* from) noexcept {
  const std::ptrdiff_t hit = FindByteSequence({from, static_cast<std::size_t>(end_ - from)}, "<text>");
  next_tag_ = hit < 0 ? end_ : from + hit;
  return next_tag_;
}

PlainRun BufferLineCursor::TakePlainRun() noexcept {
  const char* limit = last_line_start_;
  if (const char* tag = NextTagFrom(at_); tag < limit) {
    // Up to the start of the line that holds the tag.
    const void* line_feed = ScanBackForByte(at_, '\n', static_cast<std::size_t>(tag - at_));
    limit = line_feed == nullptr ? at_ : static_cast<const char*>(line_feed) + 1;
  }
  if (limit <= at_) return {};
  PlainRun run;
  run.bytes = {at_, static_cast<std::size_t>(limit - at_)};
  run.line_count = CountLineFeeds(run.bytes);
  taken_ += run.line_count;
  at_ = limit;
  return run;
}

std::size_t CountLineFeeds(std::string_view bytes) noexcept {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  std::size_t count = 0;
#if defined(__SSE2__)
  // Sixteen bytes a compare; the byte counters are summed every 255 blocks,
  // before they can overflow. bench_core's CountLineFeeds: 10 GB/s, against
  // 4.1 GB/s for std::count (CountLineFeedsStdCount).
  const __m128i line_feed = _mm_set1_epi8('\n');
  while (end - at >= 16) {
    __m128i counters = _mm_setzero_si128();
    for (int block = 0; block < 255 && end - at >= 16; ++block, at += 16) {
      const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes16, line_feed));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  if (at < end && bytes.size() >= 16) {
    // The last sixteen bytes once more, of which only those from `at` on
    // are new: on a 10 MB UTF-8 page, 84.0 M instructions against 85.3 M for
    // a loop over them (callgrind, orvane-merge).
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(last, line_feed)));
    mask >>= static_cast<unsigned>(16 - (end - at));
    // Bits counted by hand: without the POPCNT instruction, which the
    // baseline x86-64 target lacks, the builtin is a call into libgcc
    // (CountLineFeeds on the 10 MB page: 3.6 M instructions with the call,
    // 2.4 M so).
    mask -= (mask >> 1) & 0x5555U;
    mask = (mask & 0x3333U) + ((mask >> 2) & 0x3333U);
    mask = (mask + (mask >> 4)) & 0x0F0FU;
    return count + static_cast<std::size_t>((mask + (mask >> 8)) & 0x1FU);
  }
#endif
  for (; at < end; ++at) count += *at == '\n' ? 1U : 0U;
  return count;
}

}  // namespace orvane
