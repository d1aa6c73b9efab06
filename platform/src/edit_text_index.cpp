// The edit box's text as its byte messages count it, for both backends.
#include <algorithm>
#include <cstring>
#include <utility>

#include "common.h"

namespace platform::detail {

// Only stores its arguments: with indexed_ false, the first call that needs line starts makes
// Starts scan the bytes. starts_ already holds 0, so even an empty text counts as one line.
EditTextIndex::EditTextIndex(std::string bytes, UINT code_page, std::string_view separator)
    : bytes_(std::move(bytes)), indexed_(false), code_page_(code_page), separator_(separator),
      separator_length_(separator.size()) {}

const std::vector<std::size_t>& EditTextIndex::Starts() const {
  if (indexed_) return starts_;
  // Each search resumes just past the break found, so "a\r\nb" gives the starts 0 and 3, and a
  // break at the very end adds an empty last line. The separator must not be empty, or the search
  // would never advance.
  for (std::size_t at = bytes_.find(separator_); at != std::string::npos; at = bytes_.find(separator_, at)) {
    at += separator_length_;
    starts_.push_back(at);
  }
  indexed_ = true;
  return starts_;
}

// Each break before the line is two bytes in the messages' count.
std::size_t EditTextIndex::LineStart(std::size_t line) const { return Starts()[line] + line * (2 - separator_length_); }

std::string_view EditTextIndex::Line(std::size_t line) const {
  const std::vector<std::size_t>& starts = Starts();
  const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - separator_length_ : bytes_.size();
  return std::string_view(bytes_).substr(starts[line], end - starts[line]);
}

// "ab\ncd" has 5 bytes and one break that is a byte short of CR LF, so it counts as 6.
std::size_t EditTextIndex::TextLength() const {
  return bytes_.size() + (Starts().size() - 1) * (2 - separator_length_);
}

std::size_t EditTextIndex::LineOfOffset(std::size_t offset) {
  const std::size_t count = Starts().size();
  const auto holds = [&](std::size_t line) {
    return LineStart(line) <= offset && (line + 1 == count || offset < LineStart(line + 1));
  };
  if (last_line_ < count && holds(last_line_)) return last_line_;
  if (last_line_ + 1 < count && holds(last_line_ + 1)) return ++last_line_;
  std::size_t low = 0;
  std::size_t high = count;  // the answer is the last line that starts at or before the offset
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (LineStart(middle) <= offset) {
      low = middle;
    } else {
      high = middle;
    }
  }
  last_line_ = low;
  return low;
}

std::size_t EditTextIndex::CopyText(char* buffer, std::size_t capacity) const {
  if (capacity == 0 || buffer == nullptr) return 0;
  const std::size_t room = capacity - 1;
  std::size_t copied = 0;
  for (std::size_t line = 0; line < Starts().size() && copied < room; ++line) {
    if (line > 0) {
      // A break may be cut too: "ab\ncd" with capacity 4 gives "ab", a CR and the NUL.
      const std::size_t crlf = std::min<std::size_t>(2, room - copied);
      std::memcpy(buffer + copied, "\r\n", crlf);
      copied += crlf;
    }
    const std::string_view text = Line(line).substr(0, room - copied);
    std::memcpy(buffer + copied, text.data(), text.size());
    copied += text.size();
  }
  buffer[copied] = '\0';
  return copied;
}

// Must list the same messages as the switch in AnswerEditTextMessage.
bool IsEditTextMessage(UINT message) noexcept {
  switch (message) {
  case EM_GETLINECOUNT:
  case EM_LINEINDEX:
  case EM_LINEFROMCHAR:
  case EM_LINELENGTH:
  case EM_GETLINE:
  case WM_GETTEXTLENGTH:
  case WM_GETTEXT: return true;
  default: return false;
  }
}

bool AnswerEditTextMessage(EditTextIndex& text, UINT message, WPARAM wParam, LPARAM lParam,
                           const std::function<std::size_t()>& caret_line, LRESULT& result) {
  switch (message) {
  case EM_GETLINECOUNT: result = static_cast<LRESULT>(text.LineCount()); return true;
  case EM_LINEINDEX: {
    // -1 is the line of the caret.
    const auto requested = static_cast<std::intptr_t>(wParam);
    const std::size_t line = requested == -1 ? caret_line() : static_cast<std::size_t>(requested);
    // The range is checked before LineStart, which indexes without a check; a value below -1 has
    // become a huge line number by now.
    result = requested < -1 || line >= text.LineCount() ? -1 : static_cast<LRESULT>(text.LineStart(line));
    return true;
  }
  case EM_LINEFROMCHAR: {
    const auto offset = static_cast<std::intptr_t>(wParam);
    result = static_cast<LRESULT>(offset < 0 ? caret_line() : text.LineOfOffset(static_cast<std::size_t>(offset)));
    return true;
  }
  case EM_LINELENGTH: {
    // A negative offset is the line of the caret; one past the text has none.
    const auto offset = static_cast<std::intptr_t>(wParam);
    // Compared as signed, so a negative offset passes on to the caret's line. An offset equal to
    // the length still belongs to the last line.
    if (offset > static_cast<std::intptr_t>(text.TextLength())) {
      result = 0;
      return true;
    }
    const std::size_t line = offset < 0 ? caret_line() : text.LineOfOffset(static_cast<std::size_t>(offset));
    result = static_cast<LRESULT>(text.Line(line).size());
    return true;
  }
  case EM_GETLINE: {
    // The buffer's first 16-bit word holds its size in bytes; the line is
    // copied without a terminating NUL.
    auto* buffer = reinterpret_cast<char*>(lParam);
    result = 0;
    if (buffer == nullptr || wParam >= text.LineCount()) return true;
    WORD capacity = 0;
    // The size must be read before the line's bytes overwrite it in the same buffer.
    std::memcpy(&capacity, buffer, sizeof capacity);
    const std::string_view line = text.Line(wParam).substr(0, capacity);
    std::memcpy(buffer, line.data(), line.size());
    result = static_cast<LRESULT>(line.size());
    return true;
  }
  case WM_GETTEXTLENGTH: result = static_cast<LRESULT>(text.TextLength()); return true;
  case WM_GETTEXT: result = static_cast<LRESULT>(text.CopyText(reinterpret_cast<char*>(lParam), wParam)); return true;
  default: return false;
  }
}

}  // namespace platform::detail
