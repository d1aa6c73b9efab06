#include "core/line_cursor.h"

#include <cstdint>

#include "core/byte_walk.h"
#include "core/code_page.h"
#include "internal/raw_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

BufferLineCursor::BufferLineCursor(std::string_view bytes) noexcept
    : begin_(bytes.data()), at_(bytes.data()), end_(bytes.data() + bytes.size()), last_line_start_(at_) {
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
// into libgcc, which costs more than these few operations.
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

// Whether the line at `line` begins with "<<<": it may open a block, or
// be a "<<<" with white space after it, of which the sink is told.
inline bool BeginsWithBlockOpen(const char* line, const char* end) noexcept {
  return end - line >= 3 && std::memcmp(line, "<<<", 3) == 0;
}

// The first "<", ">" or line feed in [at, end), or end; `code_bytes` is set
// when a "%", "$" or backslash, with which the game's codes begin, comes
// before it, so that the warnings need not search the texts again: the
// scan reads those bytes anyway.
// "<" and ">" (0x3C, 0x3E) differ in one bit only, so with that bit set both
// are one byte, and so are "$" and "%" (0x24, 0x25).
inline const char* FindBracketOrLineFeed(const char* at, const char* end, bool& code_bytes) noexcept {
#if defined(__SSE2__)
  const __m128i bracket = _mm_set1_epi8('>');
  const __m128i bracket_bit = _mm_set1_epi8(0x02);
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i dollar_bit = _mm_set1_epi8(0x01);
  const __m128i backslash = _mm_set1_epi8('\\');
  __m128i codes = _mm_setzero_si128();
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, bracket_bit), bracket), _mm_cmpeq_epi8(bytes, line_feed));
    const __m128i code =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, dollar_bit), percent), _mm_cmpeq_epi8(bytes, backslash));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0) {
      const auto k = static_cast<unsigned>(__builtin_ctz(mask));
      const auto before = static_cast<unsigned>(_mm_movemask_epi8(code)) & ((1U << k) - 1U);
      if (before != 0 || _mm_movemask_epi8(codes) != 0) code_bytes = true;
      return at + k;
    }
    codes = _mm_or_si128(codes, code);
  }
  if (_mm_movemask_epi8(codes) != 0) code_bytes = true;
#endif
  for (; at < end; ++at) {
    if (*at == '<' || *at == '>' || *at == '\n') return at;
    if (*at == '%' || *at == '$' || *at == '\\') code_bytes = true;
  }
  return end;
}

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
  // overflow), so that the run is read once rather than by a search for
  // the tag, a search back for the line feed before it and a count of the
  // run's line feeds.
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

ElementScan BufferLineCursor::TakeElement(const CodePage& code_page) noexcept {
  constexpr std::string_view kClose = "</text>";
  // Every path returns this one scan, built where the caller wants it
  // (the return value is elided): a scan put together and copied out would
  // cost a copy of every hit.
  ElementScan scan;
  // The tag stands on this line, after nothing but its indentation (so at a
  // character boundary), and a line follows.
  const char* const tag = next_tag_;
  if (tag == nullptr || tag < at_ || tag >= last_line_start_) return scan;
  for (const char* at = at_; at < tag; ++at) {
    if (*at == '\n' || !IsWhiteSpace(*at)) return scan;
  }
  // The first bracket after "<text>" begins "</text>", and the break follows.
  const char* const text_begin = tag + 6;
  bool code_bytes = false;
  const char* const close = FindBracketOrLineFeed(text_begin, end_, code_bytes);
  if (end_ - close < 8 || std::memcmp(close, kClose.data(), kClose.size()) != 0) return scan;
  const char* const text_end = close + kClose.size();
  const char* const line_feed = *text_end == '\r' ? text_end + 1 : text_end;
  if (line_feed == end_ || *line_feed != '\n') return scan;
  const char* const below = line_feed + 1;

  const char* candidate = below;
  while (candidate < end_ && *candidate != '\n' && IsWhiteSpace(*candidate)) ++candidate;
  if (candidate < end_ && *candidate == '<') {
    if (candidate == below && BeginsWithBlockOpen(below, end_)) return scan;
    // A "</text>" that does not start a character leaves the element open,
    // and a "</text>" line below may close it and take a block.
    if (!code_page.is_single_byte() && end_ - candidate >= 7 && std::memcmp(candidate, kClose.data(), 7) == 0 &&
        !IsCharBoundary({at_, static_cast<std::size_t>(close - at_)}, static_cast<std::size_t>(close - at_),
                        code_page)) {
      return scan;
    }
    scan.kind = ElementScan::Kind::kMarkupBelow;
    scan.passed = {{at_, static_cast<std::size_t>(below - at_)}, 1};
    at_ = below;
    ++taken_;
    return scan;
  }

  // With no bracket in it, the untranslated text can occur elsewhere in the
  // line only inside "text" or "/text"; past that it is found once, where it
  // stands, as the general merge would find it.
  const std::string_view line(at_, static_cast<std::size_t>(text_end - at_));
  const auto close_offset = static_cast<std::size_t>(close - at_);
  const std::size_t start = static_cast<std::size_t>(text_begin - at_) +
                            LeadingWhiteSpace({text_begin, static_cast<std::size_t>(close - text_begin)});
  const std::string_view untranslated = line.substr(start, close_offset - start);
  if (untranslated.empty() || kClose.find(untranslated) != std::string_view::npos) return scan;
  if (!code_page.is_single_byte() && !IsCharBoundary(line, close_offset, code_page)) return scan;

  const char* const below_end = FindBracketOrLineFeed(candidate, end_, code_bytes);
  if (below_end != end_ && *below_end != '\n') return scan;
  const char* const break_start =
      below_end != end_ && below_end > below && below_end[-1] == '\r' ? below_end - 1 : below_end;
  const char* const next = below_end == end_ ? end_ : below_end + 1;
  const std::string_view translation =
      candidate < break_start ? std::string_view(candidate, static_cast<std::size_t>(break_start - candidate))
                              : std::string_view();
  if (!code_page.is_single_byte() && !IsCharBoundary(translation, translation.size(), code_page)) return scan;

  scan.kind = ElementScan::Kind::kHit;
  scan.hit.line = line;
  scan.hit.text_offset = start;
  scan.hit.translation = translation;
  scan.hit.line_break = {break_start, static_cast<std::size_t>(next - break_start)};
  scan.hit.code_bytes = code_bytes;
  at_ = next;
  taken_ += 2;
  return scan;
}

std::size_t CountLineFeeds(std::string_view bytes) noexcept {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  std::size_t count = 0;
#if defined(__SSE2__)
  // Sixteen bytes a compare; the byte counters are summed every 255 blocks,
  // before they can overflow.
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
    // are new: the text is at least sixteen bytes long, so no tail is read
    // a byte at a time.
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
