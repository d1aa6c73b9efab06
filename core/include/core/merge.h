// Folding translations back into their "<text>" lines.
//
// A page is a run of lines. Wherever a line holds "<text>" and the line below
// it, less its leading white space, does not begin with "<", that line below
// is a translation: it replaces the untranslated text of the "<text>" line
// and is itself dropped. Every other line passes through unchanged.
//
// A text over several lines is written as a block instead: directly below
// the line that closes the element, a line that is exactly "<<<", the
// translation's lines as they are to stand, and a line that is exactly
// ">>>". The element's lines run from the "<text>" line (its first "<"
// after "<text>" begins "</text>", or it holds no "<" after "<text>") down
// to the first line that holds a "<", which must begin "</text>". The fold
// replaces everything between "<text>" and "</text>", over all those
// lines, with the block's lines, nothing trimmed: the "<text>" line up to
// "<text>", the block's lines, each with its own break, and the closing
// line from "</text>" on, which ends with the break of ">>>". An empty
// block leaves the element empty. A one-line element may take a block too,
// so that a translation can be blank, begin with white space or run over
// several lines. The element and its block may take kBlockBytes; a "<<<"
// below an element that no ">>>" closes within them, before another line
// "<<<" (whose ">>>" a block that lost its own would take, and the entries
// between with it), is an ordinary line, the sink hears of it, and the
// lines merge as they would without it. A "<<<" or ">>>" with white space
// after it is no mark at all (IsSpacedMark), so every page merges as its
// marks say; where one stands in a mark's place, the sink hears of that
// too.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

#include "core/byte_walk.h"
#include "core/code_page.h"
#include "core/internal/merge_pass.h"
#include "core/internal/text_block.h"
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
  BlockScratch block;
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
  // A block fold: `original` is the element's lines and `translation` the
  // block's, with the breaks between them, nothing trimmed; the outcome's
  // untranslated text is all that stood between the tags, and `merged` the
  // folded lines with the breaks between them.
  bool block = false;
  std::ptrdiff_t end_index = 0;  // the line after the last one consumed
};

/// Hands out the lines of a page in order: `HasNext()` says whether one is
/// left and `Next()` takes it, as a SourceLine (or a bare view) whose views
/// stay valid until two more lines have been taken (their breaks as long as
/// the pass runs), and that the pass can search ahead with (ScoutingCursor).
template <class Lines>
concept LineCursor = ScoutingCursor<Lines> && requires(Lines& lines) {
  { lines.HasNext() } -> std::convertible_to<bool>;
  { lines.Next() } -> std::convertible_to<SourceLine>;
};

/// Where the pass puts its results: `Merged(event)` hears of each merge
/// just before `Line(line, is_last)` receives the merged line (a block
/// fold's lines, one call each); every output line goes to `Line` in order,
/// with the break it keeps (a merged line keeps the break of its
/// translation line), and `is_last` is true for the last one only. A sink
/// with `BlockNotClosed(open_index, output_offset)` hears, after the merge
/// of the "<text>" line above (if any) and before its line, of a "<<<" line
/// (input line `open_index`) below an element that no ">>>" closes in time;
/// it comes out `output_offset` lines after that "<text>" line. A sink with
/// `SpacedBlockMark(mark_index, output_offset, open_index)` hears, at the
/// same point, of a spaced "<<<" (IsSpacedMark; open_index -1) on the line
/// where the block's "<<<" would stand, and of the first spaced ">>>" that
/// the search for the ">>>" of the "<<<" on line `open_index` read; a
/// block fold tells it after its merge and before its lines, and
/// output_offset counts from the fold's first line.
template <class Sink>
concept MergeSink = requires(Sink& sink, const MergeEvent& event, SourceLine line, bool is_last) {
  sink.Merged(event);
  sink.Line(line, is_last);
};

namespace block_internal {

// Folds the element of `current` (line `index`) and the block planned for
// it: takes the element's remaining lines, the block and its ">>>" from
// `lines`, tells the sink, and gives its lines out. `lines` stands just
// after `current` (kOpen) or just after the "<<<" line below it (kOnLine).
template <class Lines, class Sink, class Search>
void FoldBlock(Lines& lines, Sink& sink, BlockScratch& scratch, SourceLine current, const ElementEnd& end,
               std::ptrdiff_t index, const BlockPlan& plan, Search& search, const CodePage& code_page) {
  MbString& original = scratch.original;
  original.Assign(current.text);
  std::size_t close = end.close;
  if (end.kind == ElementEnd::Kind::kOpen) {
    for (std::ptrdiff_t k = index + 1; k <= plan.close_index; ++k) {
      original.Append(current.line_break);
      current = lines.Next();
      close = original.byte_length() + static_cast<std::size_t>(FindClosingTag(current.text, code_page));
      original.Append(current.text);
    }
    (void)lines.Next();  // "<<<"
  }
  const std::string_view element = original.view();
  MbString& merged = scratch.merged;
  merged.Assign(element.substr(0, end.text_begin));
  scratch.lines.clear();
  std::size_t line_begin = 0;
  std::string_view line_break;
  for (std::ptrdiff_t k = plan.close_index + 2; k + 1 < plan.end_index; ++k) {
    const SourceLine line = lines.Next();
    if (k > plan.close_index + 2) {
      Record(scratch.lines, {line_begin, merged.byte_length(), line_break});
      merged.Append(line_break);
      line_begin = merged.byte_length();
    }
    merged.Append(line.text);
    line_break = line.line_break;
  }
  const std::size_t translation_end = merged.byte_length();
  merged.Append(element.substr(close));
  Record(scratch.lines, {line_begin, merged.byte_length(), SourceLine(lines.Next()).line_break});
  const std::string_view folded = merged.view();
  const MergeEvent event{.line_index = index,
                         .translation_index = plan.close_index + 2,
                         .original = element,
                         .translation = folded.substr(end.text_begin, translation_end - end.text_begin),
                         .outcome = {.untranslated = element.substr(end.text_begin, close - end.text_begin),
                                     .merged = folded,
                                     .replacements = 1,
                                     .first_offset = static_cast<std::ptrdiff_t>(end.text_begin)},
                         .block = true,
                         .end_index = plan.end_index};
  sink.Merged(event);
  ReportSpacedMarks(sink, plan, plan.close_index + 2, search);
  const bool is_last = !lines.HasNext();
  for (std::size_t k = 0; k < scratch.lines.size(); ++k) {
    const FoldedLine& line = scratch.lines[k];
    sink.Line(SourceLine(folded.substr(line.begin, line.end - line.begin), line.line_break),
              is_last && k + 1 == scratch.lines.size());
  }
}

}  // namespace block_internal

/// The one pass behind ConvertLines and every other front end: every
/// decision of the merge is taken here. A cursor and a sink may offer the
/// pass its shortcuts (a scan of their own for "<text>", plain runs, the
/// usual hits whole): the concepts of core/internal/merge_pass.h say how;
/// no output changes.
template <LineCursor Lines, MergeSink Sink>
void RunMergePass(Lines& lines, const CodePage& code_page, Sink& sink, MergeScratch& scratch) {
  if (!lines.HasNext()) return;
  std::ptrdiff_t index = 0;
  if (!pass_internal::PassFreshLines(lines, code_page, sink, index)) return;
  block_internal::CloseSearch<Lines> close_search;
  SourceLine current = lines.Next();
  for (;;) {
    SourceLine output = current;
    std::ptrdiff_t next_index = index + 1;
    bool have_next = lines.HasNext();
    bool next_fetched = false;  // the line below was taken and is not a translation
    bool folded = false;
    SourceLine below;
    bool is_text_line = false;
    if (have_next) {
      if constexpr (pass_internal::PreScanningCursor<Lines>) {
        is_text_line = IsTextLineFrom(current.text, lines.FirstTextTagBytes(current.text), code_page);
      } else {
        is_text_line = IsTextLine(current.text, code_page);
      }
    }
    if (is_text_line) {
      const ElementEnd end = FindElementEnd(current.text, code_page);
      const std::size_t form_start = lines.Position() - current.text.size() - current.line_break.size();
      block_internal::BlockPlan plan;
      if (end.kind == ElementEnd::Kind::kOpen) {
        plan = block_internal::PlanOpenElement(lines, code_page, index, form_start, close_search);
      }
      if (!plan.fold) below = lines.Next();
      if (end.kind == ElementEnd::Kind::kOnLine) {
        if (below.text == kBlockOpen) {
          std::optional<Lines> scout(lines);
          plan = block_internal::FindBlockClose(scout, index, form_start, close_search, code_page);
        } else if (IsSpacedMark(below.text, kBlockOpen, code_page)) {
          plan.spaced_open = index + 1;
        }
      }
      if (plan.fold) {
        block_internal::FoldBlock(lines, sink, scratch.block, current, end, index, plan, close_search, code_page);
        folded = true;
        next_index = plan.end_index;
        have_next = lines.HasNext();
      } else {
        const std::string_view candidate = TrimLeftBytes(below.text);
        const bool merges = !IsMarkup(candidate);
        if (!merges) {
          next_fetched = true;
        } else {
          // Built in place: the outcome is never copied.
          const MergeEvent event{.line_index = index,
                                 .translation_index = index + 1,
                                 .original = current.text,
                                 .translation = candidate,
                                 .outcome = MergeInto(current.text, candidate, code_page, scratch),
                                 .end_index = index + 2};
          output = SourceLine(event.outcome.merged, below.line_break);
          sink.Merged(event);
          next_index = index + 2;
          have_next = lines.HasNext();
        }
        if (plan.unclosed >= 0 && plan.unclosed > close_search.last_unclosed) {
          close_search.last_unclosed = plan.unclosed;
          if constexpr (requires { sink.BlockNotClosed(plan.unclosed, plan.unclosed); }) {
            sink.BlockNotClosed(plan.unclosed, plan.unclosed - index - (merges ? 1 : 0));
          }
        }
        block_internal::ReportSpacedMarks(sink, plan, index + (merges ? 1 : 0), close_search);
      }
    }
    if (!folded) sink.Line(output, !have_next);
    if (!have_next) return;
    if (next_fetched) {
      current = below;
    } else {
      // The next line is a fresh current line, and so is every line after
      // a run of lines without "<text>": such a run passes through as it is.
      if (!pass_internal::PassFreshLines(lines, code_page, sink, next_index)) return;
      current = lines.Next();
    }
    index = next_index;
  }
}

/// Where the pass, having taken the start of `bytes` as a fresh current
/// line, takes a fresh current line again whatever bytes follow: the end of
/// the last whole line of `bytes` after which the line below is no
/// translation, found by following the pass's pairing line by line (a
/// "<text>" line takes the line below unless it is markup, or its element
/// and the block below it when the pass folds them). 0 when there is
/// none. Two pieces cut there merge apart as they merge together.
[[nodiscard]] std::size_t LastFreshLineStart(std::string_view bytes, const CodePage& code_page);

}  // namespace orvane
