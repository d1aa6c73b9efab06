// The merge pass's shortcuts, for RunMergePass (merge.h) alone: what a
// cursor and a sink may offer it beyond LineCursor and MergeSink, and the
// walk over fresh current lines that uses them.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

#include "core/code_page.h"
#include "core/line_cursor.h"

namespace orvane::pass_internal {

/// A cursor that knows, from a scan of its own, where the first "<text>"
/// bytes of a line stand: `FirstTextTagBytes(text)` gives their offset
/// wherever they begin, or -1. The pass then needs no search of its own for
/// most lines; no result changes.
template <class Lines>
concept PreScanningCursor = requires(Lines& lines, std::string_view text) {
  { lines.FirstTextTagBytes(text) } -> std::convertible_to<std::ptrdiff_t>;
};

/// A cursor that can take the lines that follow a fresh current line and
/// hold no "<text>" bytes, never the last line, in one piece.
template <class Lines>
concept PlainRunCursor = requires(Lines& lines) {
  { lines.TakePlainRun() } -> std::same_as<PlainRun>;
};

/// A cursor that can take the usual "<text>" hit, a "<text>" line and its
/// translation, from one scan of each (BufferLineCursor::TakeElement).
template <class Lines>
concept ElementCursor = PlainRunCursor<Lines> && requires(Lines& lines, const CodePage& code_page) {
  { lines.TakeElement(code_page) } -> std::same_as<ElementScan>;
};

/// A sink that takes plain runs (PlainRunCursor) in place of one Line each.
template <class Sink>
concept PlainRunSink = requires(Sink& sink, PlainRun run) {
  sink.PlainRun(run);
};

/// A sink that takes the usual hits whole: `ElementMerged(hit, line_index,
/// is_last)` stands for Merged and Line of that merge; the merged line is
/// hit.line up to hit.text_offset, hit.translation and "</text>", with
/// hit.line_break.
template <class Sink>
concept ElementSink = PlainRunSink<Sink> &&
    requires(Sink& sink, const ElementHit& hit, std::ptrdiff_t line_index, bool is_last) {
  sink.ElementMerged(hit, line_index, is_last);
};

/// At a fresh current line, the pass's shortcuts: plain runs, and the
/// usual hits with the markup lines below "<text>" lines, for as long as
/// they go on. `index` is the index of the next line. Returns false when
/// the last line went out.
template <class Lines, class Sink>
bool PassFreshLines(Lines& lines, const CodePage& code_page, Sink& sink, std::ptrdiff_t& index) {
  if constexpr (PlainRunCursor<Lines>) {
    static_assert(PlainRunSink<Sink>, "a cursor that takes plain runs needs a sink that writes them");
    for (;;) {
      const PlainRun run = lines.TakePlainRun();
      if (run.line_count > 0) {
        sink.PlainRun(run);
        index += static_cast<std::ptrdiff_t>(run.line_count);
      }
      if constexpr (ElementCursor<Lines> && ElementSink<Sink>) {
        const ElementScan scan = lines.TakeElement(code_page);
        if (scan.kind == ElementScan::Kind::kHit) {
          const bool is_last = !lines.HasNext();
          sink.ElementMerged(scan.hit, index, is_last);
          index += 2;
          if (is_last) return false;
          continue;
        }
        if (scan.kind == ElementScan::Kind::kMarkupBelow) {
          // The markup line below is a fresh current line in its turn.
          sink.PlainRun(scan.passed);
          index += 1;
          continue;
        }
      }
      return true;
    }
  }
  return true;
}

}  // namespace orvane::pass_internal
