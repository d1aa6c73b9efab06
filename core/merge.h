// Folding translations back into their "<text>" lines.
//
// A page is a run of lines. Wherever a line holds "<text>" and the line below
// it, less its leading white space, does not begin with "<", that line below
// is a translation: it replaces the untranslated text of the "<text>" line
// and is itself dropped. Every other line passes through unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/code_page.h"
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
};

/// The merge on views, with its result in `scratch`.
[[nodiscard]] MergeOutcome MergeInto(std::string_view line, std::string_view translation,
                                     const CodePage& code_page, MergeScratch& scratch);

/// Whether `line` makes the line below it a candidate translation.
[[nodiscard]] inline bool IsTextLine(std::string_view line, const CodePage& code_page) {
  return FindBytes(line, "<text>", code_page) >= 0;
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

/// Where the next "<text>" byte sequence of a buffer stands, for a line source
/// that walks the buffer's lines in order: one forward scan answers
/// MayHoldTextTag for every line before that sequence.
class TextTagScan {
public:
  explicit TextTagScan(std::string_view buffer) noexcept : end_(buffer.data() + buffer.size()) {}

  /// The first "<text>" bytes at or after `from`, or null. `from` never goes
  /// back from one call to the next.
  [[nodiscard]] const char* NextFrom(const char* from) noexcept {
    if (!searched_ || (next_ != nullptr && next_ < from)) {
      const std::ptrdiff_t hit = FindByteSequence({from, static_cast<std::size_t>(end_ - from)}, "<text>");
      next_ = hit < 0 ? nullptr : from + hit;
      searched_ = true;
    }
    return next_;
  }

  /// False when `line`, a line of the buffer asked about in order, holds no
  /// "<text>" bytes.
  [[nodiscard]] bool MayHold(std::string_view line) noexcept {
    const char* tag = NextFrom(line.data());
    return tag != nullptr && tag + 6 <= line.data() + line.size();
  }

private:
  const char* end_;
  const char* next_ = nullptr;
  bool searched_ = false;
};

namespace detail {
// A line source may know, more cheaply than a search, that a line cannot hold
// "<text>" at all; the pass then skips the search. It never changes a result.
template <class Lines>
bool MayHoldTextTag(Lines& lines, std::string_view line) {
  if constexpr (requires { lines.MayHoldTextTag(line); }) {
    return lines.MayHoldTextTag(line);
  } else {
    return true;
  }
}
} // namespace detail

/// The one pass behind ConvertLines and every other caller.
///
/// `lines` gives the lines in order: `HasNext()` says whether one is left and
/// `Next()` takes it, as a view that stays valid until two more lines have been
/// taken. `sink.Merged(event)` hears of each merge just before
/// `sink.Line(text, is_last)` receives the merged line; every output line goes
/// to `sink.Line` in order, and `is_last` is true for the last one only.
/// `lines.MayHoldTextTag(line)`, when present, may answer false for a line
/// that holds no "<text>" byte sequence anywhere. `lines.TakePlainRun()`,
/// when present, takes the following lines that hold no such sequence, never
/// the last line, as `{bytes, line_count}`; they go to
/// `sink.PlainRun(bytes, line_count)` in place of one `sink.Line` each.
template <class Lines, class Sink>
void RunMergePass(Lines& lines, const CodePage& code_page, Sink& sink, MergeScratch& scratch) {
  if (!lines.HasNext()) return;
  std::ptrdiff_t index = 0;
  std::string_view current = lines.Next();
  for (;;) {
    std::string_view output = current;
    std::ptrdiff_t next_index = index + 1;
    bool have_next = lines.HasNext();
    bool next_fetched = false;  // the line below was taken and is not a translation
    std::string_view below;
    if (have_next && detail::MayHoldTextTag(lines, current) && IsTextLine(current, code_page)) {
      below = lines.Next();
      const std::string_view candidate = TrimLeftBytes(below);
      if (IsMarkup(candidate)) {
        next_fetched = true;
      } else {
        MergeEvent event;
        event.line_index = index;
        event.translation_index = index + 1;
        event.original = current;
        event.translation = candidate;
        event.outcome = MergeInto(current, candidate, code_page, scratch);
        output = event.outcome.merged;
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
      // The next line is a fresh current line. A source that can tell which
      // lines from here hold no "<text>" may hand them over in one piece:
      // each of them passes through unchanged and leaves the one after it a
      // fresh current line too. It never takes the last line.
      if constexpr (requires { lines.TakePlainRun(); }) {
        const auto run = lines.TakePlainRun();
        if (run.line_count > 0) {
          sink.PlainRun(run.bytes, run.line_count);
          next_index += static_cast<std::ptrdiff_t>(run.line_count);
        }
      }
      current = lines.Next();
    }
    index = next_index;
  }
}

} // namespace orvane
