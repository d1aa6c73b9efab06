#include "box_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "core/box_lines.h"
#include "core/memory.h"
#include "core/merge.h"

namespace {

// The edit box's lines, each read with EM_LINEINDEX, EM_LINELENGTH and
// EM_GETLINE, as the merge asks for them.
class CEditLineSource final : public orvane::LineSource {
public:
  explicit CEditLineSource(CEdit& edit) : m_edit(edit) {}

  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(m_edit.SendMessage(EM_GETLINECOUNT)); }

  orvane::MbString Line(std::ptrdiff_t index) override {
    const LRESULT first = m_edit.SendMessage(EM_LINEINDEX, static_cast<WPARAM>(index));
    const LRESULT length = m_edit.SendMessage(EM_LINELENGTH, static_cast<WPARAM>(first));
    if (first < 0 || length <= 0) return {};
    const auto byteLength = static_cast<std::size_t>(length);
    // The size word is 16 bits wide: a longer line is cut out of the box's
    // whole text instead.
    if (byteLength > std::numeric_limits<WORD>::max()) return ReadLongLine(static_cast<std::size_t>(first), byteLength);

    m_buffer.resize(std::max<std::size_t>(byteLength + 1, sizeof(WORD)));
    const auto size = static_cast<WORD>(byteLength);
    std::memcpy(m_buffer.data(), &size, sizeof size);
    const LRESULT copied =
        m_edit.SendMessage(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(m_buffer.data()));
    return orvane::MbString(m_buffer.data(),
                            std::min(byteLength, static_cast<std::size_t>(std::max<LRESULT>(copied, 0))));
  }

private:
  // The box's whole text is fetched once per pass, at the first such line:
  // the box does not change while the merge runs.
  orvane::MbString ReadLongLine(std::size_t first, std::size_t byteLength) {
    if (!m_haveWholeText) {
      const std::size_t needed = static_cast<std::size_t>(std::max(m_edit.GetWindowTextLength(), 0)) + 1;
      if (needed > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw orvane::OutOfMemory();
      m_wholeText.resize(needed);
      const int copied = m_edit.GetWindowText(m_wholeText.data(), static_cast<int>(needed));
      m_wholeText.resize(static_cast<std::size_t>(std::max(copied, 0)));
      m_haveWholeText = true;
    }
    if (m_wholeText.size() <= first) return {};
    return orvane::MbString(m_wholeText.data() + first, std::min(byteLength, m_wholeText.size() - first));
  }

  CEdit& m_edit;
  std::vector<char> m_buffer;
  std::vector<char> m_wholeText;
  bool m_haveWholeText = false;
};

// The merged text as the pass hands it out: each line with the break it
// came with, which in the box is its own between lines and none after the
// last, the join of the merge's output.
struct BoxTextSink {
  orvane::MbString& out;
  CWaitCursor* wait;
  std::size_t checked_at = 0;  // the result's length at the last check

  void Merged(const orvane::MergeEvent& /*event*/) noexcept {}
  void Line(orvane::SourceLine line, bool /*is_last*/) {
    out.Append(line.text);
    out.Append(line.line_break);
    Grew();
  }
  void PlainRun(orvane::PlainRun run) {
    out.Append(run.bytes);
    Grew();
  }
  void ElementMerged(const orvane::ElementHit& hit, std::ptrdiff_t /*line_index*/, bool /*is_last*/) {
    out.Append(hit.line.substr(0, hit.text_offset));
    out.Append(hit.translation);
    out.Append("</text>");
    out.Append(hit.line_break);
    Grew();
  }

  // The clock is read once per stretch of the result, not once per line.
  void Grew() {
    constexpr std::size_t kCheckEveryBytes = std::size_t{64} << 10;
    if (wait == nullptr || out.byte_length() - checked_at < kCheckEveryBytes) return;
    checked_at = out.byte_length();
    wait->Check();
  }
};

}  // namespace

// Every LF ends a line, with the CR before it where the box's break is
// CR LF; where it is LF alone, no CR stands before one, or the cursor would
// take it into the break.
bool BoxTextReadsAsItsLines(std::string_view bytes, std::string_view lineBreak) {
  const bool crlf = lineBreak == "\r\n";
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    if ((at > 0 && bytes[at - 1] == '\r') != crlf) return false;
  }
  return true;
}

orvane::MbString MergeBoxText(std::string_view bytes, const orvane::CodePage& codePage, CWaitCursor* wait) {
  orvane::MbString out;
  // Translation lines go: the result is seldom longer than the page.
  out.Reserve(bytes.size());
  BoxTextSink sink{out, wait};
  orvane::BoxLineCursor lines(bytes);
  orvane::MergeScratch scratch;
  orvane::RunMergePass(lines, codePage, sink, scratch);
  return out;
}

orvane::MbString MergeBoxLines(CEdit& edit, const orvane::CodePage& codePage) {
  CEditLineSource source(edit);
  return orvane::ConvertLines(source, codePage);
}
