// The lines of an edit box's text, as the desktop dialog counts them.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/line_cursor.h"

namespace orvane {

class CodePage;

/// BufferLineCursor with the box's count of lines: a final line break
/// leaves an empty last line, and an empty box holds one empty line. Exact
/// for a text in which every LF ends a line and a CR stands only before
/// an LF or inside a line.
class BoxLineCursor {
public:
  explicit BoxLineCursor(std::string_view bytes) noexcept
      : lines_(bytes), empty_last_(bytes.empty() || bytes.back() == '\n'), end_(bytes.data() + bytes.size()) {}

  [[nodiscard]] bool HasNext() const noexcept { return lines_.HasNext() || empty_last_; }
  [[nodiscard]] SourceLine Next() noexcept {
    if (lines_.HasNext()) return lines_.Next();
    empty_last_ = false;
    return SourceLine(std::string_view(end_, 0));
  }
  [[nodiscard]] std::size_t Position() const noexcept { return lines_.Position(); }
  [[nodiscard]] std::ptrdiff_t FirstTextTagBytes(std::string_view line) noexcept {
    return line.empty() ? -1 : lines_.FirstTextTagBytes(line);
  }
  [[nodiscard]] PlainRun TakePlainRun() noexcept { return lines_.TakePlainRun(); }
  // The buffer's last line takes nothing here: the empty line after it is
  // the box's, and the general merge reads it.
  [[nodiscard]] ElementScan TakeElement(const CodePage& code_page) noexcept { return lines_.TakeElement(code_page); }
  /// Lines counted as orvane-merge counts them: the empty last line is not one.
  [[nodiscard]] std::size_t taken() const noexcept { return lines_.taken(); }

private:
  BufferLineCursor lines_;
  bool empty_last_;
  const char* end_;
};

}  // namespace orvane
