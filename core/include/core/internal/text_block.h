// The page form for texts over several lines: the searches the merge pass
// makes ahead of its lines, and the fold itself (see merge.h for the rule).
#pragma once

#include <concepts>
#include <cstddef>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/mb_string.h"
#include "core/memory.h"

namespace orvane {

/// The lines that open and close a block: exactly these bytes, nothing
/// before or after them but the line break.
inline constexpr std::string_view kBlockOpen = "<<<";
inline constexpr std::string_view kBlockClose = ">>>";

/// Whether `line` is `mark` (kBlockOpen or kBlockClose) with white space
/// after it and nothing else: the single-byte white space, and the spaces
/// an IME or a paste from a browser leaves, which the code page spells in
/// more than one byte (U+3000 in UTF-8 and Shift_JIS, U+00A0 in UTF-8).
/// Such a line marks nothing; where it stands in a mark's place the pass
/// tells the sink, since the translator cannot see why the block is gone.
/// IsSpaceOnly: whether `text`, from a character boundary on, is such
/// white space alone.
[[nodiscard]] bool IsSpaceOnly(std::string_view text, const CodePage& code_page) noexcept;
[[nodiscard]] inline bool IsSpacedMark(std::string_view line, std::string_view mark,
                                       const CodePage& code_page) noexcept {
  // Inline up to the mark, which most lines asked about do not begin with.
  return line.size() > mark.size() && line.starts_with(mark) && IsSpaceOnly(line.substr(mark.size()), code_page);
}

/// The most an element and its block may take together, from the start of
/// the "<text>" line to the end of the ">>>" line, line breaks included.
inline constexpr std::size_t kBlockBytes = std::size_t{8} << 20;

/// How the element of a "<text>" line ends.
struct ElementEnd {
  enum class Kind {
    kOnLine,  // the first "<" after "<text>" begins "</text>"
    kOpen,    // no "<" after "<text>": the element goes on below
    kOther,   // another "<" comes first
  };
  Kind kind = Kind::kOther;
  std::size_t text_begin = 0;  // just after "<text>"
  std::size_t close = 0;       // where "</text>" begins (kOnLine)
};

/// ElementEnd of a line that holds "<text>" (IsTextLine), every search at
/// character boundaries.
[[nodiscard]] ElementEnd FindElementEnd(std::string_view line, const CodePage& code_page);

/// For a line below an open element: where its "</text>" begins when its
/// first "<" begins one; kInsideElement when it holds no "<" (it goes on
/// with the element's text), kNotClosing when another "<" comes first.
inline constexpr std::ptrdiff_t kInsideElement = -1;
inline constexpr std::ptrdiff_t kNotClosing = -2;
[[nodiscard]] std::ptrdiff_t FindClosingTag(std::string_view line, const CodePage& code_page);

/// For a cut that follows the pass over the start of a buffer: where the
/// element of the whole "<text>" line at `line_start` and its block end
/// (the offset just past the ">>>" line's break) when the pass folds them,
/// kNoFold when it does not, kFoldUndecided when the whole lines of
/// `bytes` are too few to tell (a line it needs is cut short or missing).
inline constexpr std::ptrdiff_t kNoFold = -1;
inline constexpr std::ptrdiff_t kFoldUndecided = -2;
[[nodiscard]] std::ptrdiff_t BlockFoldEnd(std::string_view bytes, std::size_t line_start, const CodePage& code_page);

/// Cursors the pass can search ahead with: a copy reads on from where the
/// original stands without moving it, and Position() is the offset of the
/// next line in bytes, breaks included (what kBlockBytes counts).
template <class Lines>
concept ScoutingCursor = std::copy_constructible<Lines> && requires(const Lines& lines) {
  { lines.Position() } -> std::convertible_to<std::size_t>;
};

namespace block_internal {

/// What a pass remembers of its last search for ">>>" that did not fold:
/// no line from `from` up to `until` is ">>>", except, when `found`, the
/// line just before `until`, which ends at `found_end`; when `at_open`, the
/// line just before `until` is another block's "<<<", which ends every
/// block that opens above it. Later searches that start in that stretch go
/// on from `scout`, so no line is searched twice.
template <class Lines>
struct CloseSearch {
  std::ptrdiff_t from = -1;
  std::ptrdiff_t until = -1;
  bool found = false;
  bool at_open = false;
  std::size_t found_end = 0;
  std::optional<Lines> scout;
  std::ptrdiff_t last_unclosed = -1;  // the last "<<<" reported, so that none is reported twice
  // The first spaced ">>>" in the stretch, -1 when none; and the last
  // spaced marks reported, so that none is reported twice.
  std::ptrdiff_t spaced_close = -1;
  std::ptrdiff_t last_spaced_open = -1;
  std::ptrdiff_t last_spaced_close = -1;
};

struct BlockPlan {
  bool fold = false;
  std::ptrdiff_t close_index = 0;    // the line that holds "</text>"
  std::ptrdiff_t end_index = 0;      // the line after ">>>"
  std::ptrdiff_t unclosed = -1;      // a "<<<" below the element that no ">>>" closes in time
  std::ptrdiff_t spaced_open = -1;   // a spaced "<<<" (IsSpacedMark) where the block's "<<<" would stand
  std::ptrdiff_t spaced_close = -1;  // the first spaced ">>>" the search for the block's ">>>" read
};

// The ">>>" for the block whose first line is `first`, searched with
// `scout` (standing at that line) unless an earlier search covered it.
template <class Lines>
BlockPlan FindBlockClose(std::optional<Lines>& scout, std::ptrdiff_t close_index, std::size_t form_start,
                         CloseSearch<Lines>& search, const CodePage& code_page) {
  const std::ptrdiff_t first = close_index + 2;
  BlockPlan plan{.close_index = close_index};
  const auto unclosed = [&] {
    plan.unclosed = first - 1;
    search.spaced_close = plan.spaced_close;
    return plan;
  };
  std::ptrdiff_t at = first;
  if (search.scout && search.from <= first && first <= search.until - (search.found ? 1 : 0)) {
    if (search.spaced_close >= first) plan.spaced_close = search.spaced_close;
    if (search.found) {
      if (search.found_end - form_start > kBlockBytes) return unclosed();
      plan.fold = true;
      plan.end_index = search.until;
      return plan;
    }
    if (search.at_open && first < search.until) return unclosed();
    scout.reset();
    scout.emplace(*search.scout);
    at = search.until;
  } else {
    search.from = first;
  }
  Lines& lines = *scout;
  bool at_open = false;
  for (;;) {
    if (!lines.HasNext() || lines.Position() - form_start > kBlockBytes) break;
    const SourceLine line = lines.Next();
    ++at;
    // Another block's opening: this one lost its ">>>", and the ">>>" below
    // is that block's, which must not take the entries between.
    if (line.text == kBlockOpen) {
      at_open = true;
      break;
    }
    if (plan.spaced_close < 0 && IsSpacedMark(line.text, kBlockClose, code_page)) plan.spaced_close = at - 1;
    if (line.text == kBlockClose) {
      const std::size_t end = lines.Position();
      if (end - form_start <= kBlockBytes) {
        plan.fold = true;
        plan.end_index = at;
        return plan;
      }
      search.found = true;
      search.at_open = false;
      search.found_end = end;
      search.until = at;
      search.scout.reset();
      search.scout.emplace(lines);
      return unclosed();
    }
  }
  search.found = false;
  search.at_open = at_open;
  search.until = at;
  search.scout.reset();
  search.scout.emplace(lines);
  return unclosed();
}

// Whether the element of the "<text>" line `index`, open on that line,
// ends on a line below that a block follows. `lines` stands just after
// the "<text>" line; it is searched with a copy.
template <class Lines>
BlockPlan PlanOpenElement(const Lines& lines, const CodePage& code_page, std::ptrdiff_t index, std::size_t form_start,
                          CloseSearch<Lines>& search) {
  std::optional<Lines> scout(lines);
  std::ptrdiff_t at = index;
  for (;;) {
    if (!scout->HasNext() || scout->Position() - form_start > kBlockBytes) return {};
    const SourceLine line = scout->Next();
    ++at;
    const std::ptrdiff_t close = FindClosingTag(line.text, code_page);
    if (close == kNotClosing) return {};
    if (close >= 0) break;
  }
  if (!scout->HasNext()) return {};
  const std::string_view below = SourceLine(scout->Next()).text;
  if (below != kBlockOpen) {
    BlockPlan plan{.close_index = at};
    if (IsSpacedMark(below, kBlockOpen, code_page)) plan.spaced_open = at + 1;
    return plan;
  }
  return FindBlockClose(scout, at, form_start, search, code_page);
}

// Tells a sink that listens of the spaced marks `plan` found, each once;
// a line `output_base` lines below the "<text>" line comes out just after
// that line's output.
template <class Sink, class Lines>
void ReportSpacedMarks(Sink& sink, const BlockPlan& plan, std::ptrdiff_t output_base, CloseSearch<Lines>& search) {
  if constexpr (requires { sink.SpacedBlockMark(plan.spaced_open, plan.spaced_open, plan.spaced_open); }) {
    if (plan.spaced_open > search.last_spaced_open) {
      search.last_spaced_open = plan.spaced_open;
      sink.SpacedBlockMark(plan.spaced_open, plan.spaced_open - output_base, -1);
    }
    if (plan.spaced_close > search.last_spaced_close) {
      search.last_spaced_close = plan.spaced_close;
      sink.SpacedBlockMark(plan.spaced_close, plan.spaced_close - output_base, plan.close_index + 1);
    }
  }
}

// Where the lines of a fold stand in the merged text.
struct FoldedLine {
  std::size_t begin;
  std::size_t end;
  std::string_view line_break;  // the break of the block line, a view the cursor gave
};

inline void Record(std::vector<FoldedLine>& lines, FoldedLine line) {
  try {
    lines.push_back(line);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  }
}

}  // namespace block_internal

/// Buffers of the folds of one pass, reused from fold to fold.
struct BlockScratch {
  MbString original;  // the element's lines, with the breaks between them
  MbString merged;    // the folded lines, with the breaks between them
  std::vector<block_internal::FoldedLine> lines;
};

}  // namespace orvane
