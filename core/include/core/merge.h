// Folding translations back into their "<text>" lines.
//
// A page is a run of lines. Wherever a line holds "<text>" and the line below
// it, less its leading white space, does not begin with "<", that line below
// is a translation: it replaces the untranslated text of the "<text>" line
// and is itself dropped. Every other line passes through unchanged.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

#include "core/byte_walk.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/mb_string.h"

namespace orvane {

/// The lines of a text, by index, without line terminators. Within one pass
/// it must give the same text for the same index.
class LineSource {
public:
  virtual ~LineSource() = default;
  [[nodiscard]] virtual std::ptrdiff_t LineCount() = 0;
  [[nodiscard]] virtual MbString Line(std::ptrdiff_t index) = 0;
};

/// The whole pass: the output lines joined by "\r\n", none after the last.
/// No lines give the empty string. Throws OutOfMemory and then produces
/// nothing.
[[nodiscard]] MbString ConvertLines(LineSource& source, const CodePage& code_page);

/// The untranslated text of `line`, derived from a copy of it: drop the six
/// bytes that end at the first ">" (clamped at byte 0), then the seven bytes
/// from the last "<" left (clamped at the end), then the leading white space.
[[nodiscard]] MbString ExtractUntranslatedText(MbString line, const CodePage& code_page);

/// `line` with every occurrence of its untranslated text replaced by
/// `translation` (MbString::Replace). The caller's strings are not changed.
[[nodiscard]] MbString MergeTranslationLine(MbString line, MbString translation, const CodePage& code_page);

/// Buffers one pass reuses from line to line, so that merging allocates only
/// while lines keep getting longer.
struct MergeScratch {
  MbString work;
  MbString merged;
};

/// What one merge did. The views stay valid until the next merge.
struct MergeOutcome {
  std::string_view untranslated;  // derived from the line; empty means nothing to replace
  std::string_view merged;        // the line after the merge
  std::ptrdiff_t replacements = 0;
  std::ptrdiff_t first_offset = -1;  // where the first replaced occurrence began in the line
  // The line was white space, "<text>", the untranslated text (after white
  // space) and "</text>", nothing more, and the one replacement was of that
  // text between the two tags: no tag was touched.
  bool whole_element = false;
};

/// The merge on views, with its result in `scratch`.
[[nodiscard]] MergeOutcome MergeInto(std::string_view line, std::string_view translation, const CodePage& code_page,
                                     MergeScratch& scratch);

/// Whether `line` makes the line below it a candidate translation.
[[nodiscard]] inline bool IsTextLine(std::string_view line, const CodePage& code_page) {
  return FindBytes(line, "<text>", code_page) >= 0;
}

/// IsTextLine for a line whose first "<text>" bytes, wherever they begin,
/// stand at `first_bytes` (-1: nowhere): only where they begin inside a
/// character is there more to search.
[[nodiscard]] inline bool IsTextLineFrom(std::string_view line, std::ptrdiff_t first_bytes, const CodePage& code_page) {
  if (first_bytes < 0) return false;
  if (code_page.is_single_byte() || IsCharBoundary(line, static_cast<std::size_t>(first_bytes), code_page)) return true;
  return IsTextLine(line, code_page);
}

/// Whether a candidate, its leading white space already gone, is markup and
/// not a translation: it begins with "<". Blank candidates are translations.
[[nodiscard]] constexpr bool IsMarkup(std::string_view candidate) noexcept {
  return !candidate.empty() && candidate.front() == '<';
}

/// A merge that took place, as the pass reports it to its sink.
struct MergeEvent {
  std::ptrdiff_t line_index = 0;         // the "<text>" line, from 0
  std::ptrdiff_t translation_index = 0;  // the line consumed as its translation
  std::string_view original;             // the "<text>" line before the merge
  std::string_view translation;          // without its leading white space
  MergeOutcome outcome;
};

/// Hands out the lines of a page in order: `HasNext()` says whether one is
/// left and `Next()` takes it, as a SourceLine (or a bare view) whose views
/// stay valid until two more lines have been taken.
template <class Lines>
concept LineCursor = requires(Lines& lines) {
  { lines.HasNext() } -> std::convertible_to<bool>;
  { lines.Next() } -> std::convertible_to<SourceLine>;
};

/// A cursor that knows, from a scan of its own, where the first "<text>"
/// bytes of a line stand: `FirstTextTagBytes(text)` gives their offset
/// wherever they begin, or -1. The pass then needs no search of its own for
/// most lines; no result changes.
template <class Lines>
concept PreScanningCursor = LineCursor<Lines> && requires(Lines& lines, std::string_view text) {
  { lines.FirstTextTagBytes(text) } -> std::convertible_to<std::ptrdiff_t>;
};

/// A cursor that can take the lines that follow a fresh current line and
/// hold no "<text>" bytes, never the last line, in one piece.
template <class Lines>
concept PlainRunCursor = LineCursor<Lines> && requires(Lines& lines) {
  { lines.TakePlainRun() } -> std::same_as<PlainRun>;
};

/// A cursor that can take the usual "<text>" hit, a "<text>" line and its
/// translation, from one scan of each (BufferLineCursor::TakeElement).
template <class Lines>
concept ElementCursor = PlainRunCursor<Lines> && requires(Lines& lines, const CodePage& code_page) {
  { lines.TakeElement(code_page) } -> std::same_as<ElementScan>;
};

/// Where the pass puts its results: `Merged(event)` hears of each merge
/// just before `Line(line, is_last)` receives the merged line; every output
/// line goes to `Line` in order, with the break it keeps (a merged line
/// keeps the break of its translation line), and `is_last` is true for the
/// last one only.
template <class Sink>
concept MergeSink = requires(Sink& sink, const MergeEvent& event, SourceLine line, bool is_last) {
  sink.Merged(event);
  sink.Line(line, is_last);
};

/// A sink that takes plain runs (PlainRunCursor) in place of one Line each.
template <class Sink>
concept PlainRunSink = MergeSink<Sink> && requires(Sink& sink, PlainRun run) {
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

/// The one pass behind ConvertLines and every other front end: every
/// decision of the merge is taken here.
template <LineCursor Lines, MergeSink Sink>
void RunMergePass(Lines& lines, const CodePage& code_page, Sink& sink, MergeScratch& scratch) {
  if (!lines.HasNext()) return;
  std::ptrdiff_t index = 0;
  if (!PassFreshLines(lines, code_page, sink, index)) return;
  SourceLine current = lines.Next();
  for (;;) {
    SourceLine output = current;
    std::ptrdiff_t next_index = index + 1;
    bool have_next = lines.HasNext();
    bool next_fetched = false;  // the line below was taken and is not a translation
    SourceLine below;
    bool is_text_line = false;
    if (have_next) {
      if constexpr (PreScanningCursor<Lines>) {
        is_text_line = IsTextLineFrom(current.text, lines.FirstTextTagBytes(current.text), code_page);
      } else {
        is_text_line = IsTextLine(current.text, code_page);
      }
    }
    if (is_text_line) {
      below = lines.Next();
      const std::string_view candidate = TrimLeftBytes(below.text);
      if (IsMarkup(candidate)) {
        next_fetched = true;
      } else {
        // Built in place: the outcome is never copied.
        const MergeEvent event{.line_index = index,
                               .translation_index = index + 1,
                               .original = current.text,
                               .translation = candidate,
                               .outcome = MergeInto(current.text, candidate, code_page, scratch)};
        output = SourceLine(event.outcome.merged, below.line_break);
        sink.Merged(event);
        next_index = index + 2;
        have_next = lines.HasNext();
      }
    }
    sink.Line(output, !have_next);
    if (!have_next) return;
    if (next_fetched) {
      current = below;
    } else {
      // The next line is a fresh current line, and so is every line after
      // a run of lines without "<text>": such a run passes through as it is.
      if (!PassFreshLines(lines, code_page, sink, next_index)) return;
      current = lines.Next();
    }
    index = next_index;
  }
}

/// Where the pass, having taken the start of `bytes` as a fresh current
/// line, takes a fresh current line again whatever bytes follow: the end of
/// the last whole line of `bytes` after which the line below is no
/// translation, found by following the pass's pairing line by line (a
/// "<text>" line takes the line below unless it is markup). 0 when there is
/// none. Two pieces cut there merge apart as they merge together.
[[nodiscard]] std::size_t LastFreshLineStart(std::string_view bytes, const CodePage& code_page);

}  // namespace orvane
