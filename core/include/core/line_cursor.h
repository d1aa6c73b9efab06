// Lines of a buffer, in order, the way every front end reads a page.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace orvane {

/// One line as the merge pass sees it: its text, without the line break,
/// and the break that ended it ("\n", "\r\n", or empty for a last line
/// without one).
struct SourceLine {
  constexpr SourceLine() noexcept = default;
  // Implicit, so that a cursor may hand out bare views: their break is empty.
  constexpr SourceLine(std::string_view line_text, std::string_view break_bytes = {}) noexcept  // NOLINT
      : text(line_text), line_break(break_bytes) {}

  std::string_view text;
  std::string_view line_break;
};

/// Whole lines handed over in one piece, breaks included.
struct PlainRun {
  std::string_view bytes;
  std::size_t line_count = 0;
};

class CodePage;

/// The usual "<text>" line and its translation below it, as one scan of
/// each finds them: the line is white space, "<text>", the untranslated
/// text (after white space; no "<" or ">" in it, and not part of "/text")
/// and "</text>" at a character boundary; the line below is a translation
/// (it does not begin with "<") with no "<" or ">" in it and no lone lead
/// byte at its end. The merged line is the line up to the untranslated
/// text, the translation, and "</text>", with the break of the line below:
/// that one replacement touches no tag.
struct ElementHit {
  std::string_view line;         // the "<text>" line, without its break
  std::size_t text_offset = 0;   // where the untranslated text begins in it
  std::string_view translation;  // the line below, without its leading white space and its break
  std::string_view line_break;   // the break of the line below
  // Whether the untranslated text or the translation holds a "%", "$" or
  // backslash byte: without one, neither holds any of the game's codes.
  bool code_bytes = true;

  /// The untranslated text, between text_offset and "</text>".
  [[nodiscard]] std::string_view untranslated() const noexcept {
    return line.substr(text_offset, line.size() - text_offset - 7);
  }
};

/// What BufferLineCursor::TakeElement took.
struct ElementScan {
  enum class Kind {
    kOther,        // nothing: the next line needs the general merge
    kHit,          // the "<text>" line and its translation (`hit`)
    kMarkupBelow,  // the "<text>" line alone (`passed`): the line below begins with "<"
  };
  Kind kind = Kind::kOther;
  ElementHit hit;
  PlainRun passed;
};

/// The lines of a byte buffer. A line ends at LF, and a CR just before that
/// LF belongs to its break; a CR anywhere else is text. A final LF ends the
/// last line and does not begin an empty one; an empty buffer has no lines.
///
/// Lines that cannot hold "<text>" can be skipped in one piece
/// (TakePlainRun): one forward byte search for the next "<text>" answers
/// for every line before it, so most lines are never looked at one by one.
class BufferLineCursor {
public:
  explicit BufferLineCursor(std::string_view bytes) noexcept;

  [[nodiscard]] bool HasNext() const noexcept { return at_ < end_; }

  /// Offset of the next line in the buffer.
  [[nodiscard]] std::size_t Position() const noexcept { return static_cast<std::size_t>(at_ - begin_); }

  /// The next line; its views stay valid as long as the buffer does.
  [[nodiscard]] SourceLine Next() noexcept {
    const char* const start = at_;
    const auto* line_feed = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end_ - start)));
    ++taken_;
    if (line_feed == nullptr) {
      at_ = end_;
      return SourceLine({start, static_cast<std::size_t>(end_ - start)});
    }
    const char* const text_end = line_feed > start && line_feed[-1] == '\r' ? line_feed - 1 : line_feed;
    at_ = line_feed + 1;
    return SourceLine({start, static_cast<std::size_t>(text_end - start)},
                      {text_end, static_cast<std::size_t>(at_ - text_end)});
  }

  /// Offset of the first "<text>" bytes in `line`, the text of a line of
  /// this buffer asked about in order, wherever they begin; -1 when there
  /// are none.
  [[nodiscard]] std::ptrdiff_t FirstTextTagBytes(std::string_view line) noexcept {
    const char* const tag = NextTagFrom(line.data());
    return tag < line.data() + line.size() ? tag - line.data() : -1;
  }

  /// The whole lines from here up to the line that holds the next "<text>"
  /// bytes, never the last line of the buffer. Written out as they stand
  /// they are exactly what the merge makes of them: none of them is a
  /// "<text>" line, so each leaves the line after it a fresh current line.
  [[nodiscard]] PlainRun TakePlainRun() noexcept;

  /// At a fresh current line (the first, or one after a plain run or a
  /// merge), when it holds the next "<text>" bytes: takes it and its
  /// translation when they are the usual hit (ElementHit), or it alone when
  /// it has that shape and the line below is markup that does not begin
  /// with "<<<" (which may open a block, or be a mark with white space
  /// after it); takes nothing otherwise. One scan of each of the two lines
  /// decides, for the "<", ">" and line feed bytes at once.
  [[nodiscard]] ElementScan TakeElement(const CodePage& code_page) noexcept;

  /// Lines taken so far, by Next, TakePlainRun and TakeElement.
  [[nodiscard]] std::size_t taken() const noexcept { return taken_; }

private:
  // The first "<text>" bytes at or after `from`, or end_ when there are none.
  // `from` never goes back from one call to the next, so the answer is
  // searched for once and reused for every line before it.
  [[nodiscard]] const char* NextTagFrom(const char* from) noexcept {
    if (next_tag_ != nullptr && next_tag_ >= from) return next_tag_;
    return SearchTag(from);
  }
  const char* SearchTag(const char* from) noexcept;

  // The first "<text>" bytes that begin between here and the last line,
  // with the line feeds before them: `tag` is last_line_start_ when there
  // are none, `line_start` is where the line that holds it begins (here
  // when no line feed comes first), and `line_count` the line feeds from
  // here to there. `line_start` is meaningful only with a tag.
  struct RunScan {
    const char* tag;
    const char* line_start;
    std::size_t line_count;
  };
  [[nodiscard]] RunScan ScanRun() const noexcept;

  const char* begin_;
  const char* at_;
  const char* end_;
  const char* last_line_start_;
  const char* next_tag_ = nullptr;  // null until the first search
  std::size_t taken_ = 0;
};

/// Number of LF bytes in `bytes`.
[[nodiscard]] std::size_t CountLineFeeds(std::string_view bytes) noexcept;

}  // namespace orvane
