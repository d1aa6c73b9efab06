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

namespace {

#if defined(__SSE2__)
// Set bits of a sixteen-bit mask, counted by hand: without the POPCNT
// instruction, which the baseline x86-64 target lacks, the builtin is a call
// into libgcc (CountLineFeeds on the 10 MB page: 3.6 M instructions with the
// call, 2.4 M so).
inline unsigned CountBits16(unsigned mask) noexcept {
  mask -= (mask >> 1) & 0x5555U;
  mask = (mask & 0x3333U) + ((mask >> 2) & 0x3333U);
  mask = (mask + (mask >> 4)) & 0x0F0FU;
  return (mask + (mask >> 8)) & 0x1FU;
}

// The sum of sixteen byte counters.
inline std::size_t SumOfCounters(__m128i counters) noexcept {
  const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

inline bool IsTagAt(const char* at) noexcept { return std::memcmp(at, "<text>", 6) == 0; }

}  // namespace

BufferLineCursor::RunScan BufferLineCursor::ScanRun() const noexcept {
  // Only a tag that begins before the last line ends the run early; the
  // last line is never part of one.
  const char* const stop = last_line_start_;
  const char* at = at_;
  RunScan scan{stop, at_, 0};
  // The line of a tag found without the line feed before it in view.
  const auto found = [&](const char* tag) {
    scan.tag = tag;
    while (tag > at_ && tag[-1] != '\n') --tag;
    scan.line_start = tag;
    return scan;
  };
#if defined(__SSE2__)
  // Sixteen starts a step: the tag's "<" and its ">" must both be in place
  // before the whole of it is compared, and the line feeds are counted on
  // the way (byte counters, summed every 255 blocks before they can
  // overflow), so that the run is read once: 3.1 M instructions of
  // orvane-merge on a 10 MB UTF-8 page fewer than a search for the tag, a
  // search back for the line feed before it and a count of the run's line
  // feeds (callgrind).
  const __m128i open = _mm_set1_epi8('<');
  const __m128i close = _mm_set1_epi8('>');
  const __m128i line_feed = _mm_set1_epi8('\n');
  // The last block ends before the last line, and its ends inside the buffer.
  const char* const blocks_end = end_ - stop >= 5 ? stop : (end_ - at_ >= 5 ? end_ - 5 : at_);
  const auto in_blocks = [&] { return blocks_end - at >= 16; };
  while (in_blocks()) {
    __m128i counters = _mm_setzero_si128();
    for (int block = 0; block < 255 && in_blocks(); ++block, at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 5));
      const __m128i line_feeds = _mm_cmpeq_epi8(bytes, line_feed);
      auto tags = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(ends, close))));
      for (; tags != 0; tags &= tags - 1) {
        const auto k = static_cast<unsigned>(__builtin_ctz(tags));
        if (IsTagAt(at + k)) {
          const unsigned before = static_cast<unsigned>(_mm_movemask_epi8(line_feeds)) & ((1U << k) - 1U);
          scan.line_count += SumOfCounters(counters) + CountBits16(before);
          if (before == 0) return found(at + k);
          scan.tag = at + k;
          scan.line_start = at + (31 - __builtin_clz(before)) + 1;
          return scan;
        }
      }
      counters = _mm_sub_epi8(counters, line_feeds);
    }
    scan.line_count += SumOfCounters(counters);
  }
#endif
  for (; at < stop; ++at) {
    if (*at == '\n') {
      ++scan.line_count;
    } else if (*at == '<' && end_ - at >= 6 && IsTagAt(at)) {
      return found(at);
    }
  }
  return scan;
}

PlainRun BufferLineCursor::TakePlainRun() noexcept {
  const char* limit = last_line_start_;
  std::size_t line_count = 0;
  if (next_tag_ != nullptr && next_tag_ >= at_) {
    // Known already, from a line asked about before: the run ends at the
    // start of the tag's line.
    if (next_tag_ < limit) {
      const void* line_feed = ScanBackForByte(at_, '\n', static_cast<std::size_t>(next_tag_ - at_));
      limit = line_feed == nullptr ? at_ : static_cast<const char*>(line_feed) + 1;
    }
    if (limit > at_) line_count = CountLineFeeds({at_, static_cast<std::size_t>(limit - at_)});
  } else {
    const RunScan scan = ScanRun();
    if (scan.tag < limit) {
      next_tag_ = scan.tag;
      limit = scan.line_start;
    }
    line_count = scan.line_count;
  }
  if (limit <= at_) return {};
  PlainRun run{{at_, static_cast<std::size_t>(limit - at_)}, line_count};
  taken_ += line_count;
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
    count += SumOfCounters(counters);
  }
  if (at < end && bytes.size() >= 16) {
    // The last sixteen bytes once more, of which only those from `at` on
    // are new: 1.3 M instructions of orvane-merge on a 10 MB UTF-8 page fewer
    // than a loop over them (callgrind).
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(last, line_feed)));
    mask >>= static_cast<unsigned>(16 - (end - at));
    return count + CountBits16(mask);
  }
#endif
  for (; at < end; ++at) count += *at == '\n' ? 1U : 0U;
  return count;
}

}  // namespace orvane
