#include "core/merge.h"

#include <utility>

namespace orvane {
namespace {

// Derives the untranslated text into `work` and returns it, exactly as the
// edits on a copy of the line give it.
std::string_view ExtractInto(std::string_view line, const CodePage& code_page, MbString& work) {
  work.Assign(line);
  // The opening tag is taken as the six bytes that end at the first ">".
  work.Delete(work.FindChar('>', code_page) - 5, 6);
  // The closing tag as the seven bytes from the last "<" that is left.
  if (const std::ptrdiff_t last_open = work.ReverseFind('<', code_page); last_open >= 0) {
    work.Delete(last_open, 7);
  }
  return TrimLeftBytes(work.view());
}

// Hands ConvertLines' two most recent lines out of two alternating buffers.
class SourceLines {
public:
  explicit SourceLines(LineSource& source) : source_(source), count_(source.LineCount()) {}

  [[nodiscard]] bool HasNext() const noexcept { return next_ < count_; }
  [[nodiscard]] std::string_view Next() {
    MbString& slot = slots_[next_ % 2];
    slot = source_.Line(next_);
    ++next_;
    return slot.view();
  }

private:
  LineSource& source_;
  std::ptrdiff_t count_;
  std::ptrdiff_t next_ = 0;
  MbString slots_[2];
};

struct JoinWithCrLf {
  MbString& out;
  void Merged(const MergeEvent&) noexcept {}
  void Line(std::string_view text, bool is_last) {
    out.Append(text);
    if (!is_last) out.Append("\r\n");
  }
};

} // namespace

MergeOutcome MergeInto(std::string_view line, std::string_view translation, const CodePage& code_page,
                       MergeScratch& scratch) {
  MergeOutcome outcome;
  outcome.untranslated = ExtractInto(line, code_page, scratch.work);
  scratch.merged.Clear();
  outcome.replacements = AppendReplaced(scratch.merged, line, outcome.untranslated, translation, code_page,
                                        &outcome.first_offset);
  outcome.merged = scratch.merged.view();
  return outcome;
}

MbString ExtractUntranslatedText(MbString line, const CodePage& code_page) {
  MbString work;
  return MbString(ExtractInto(line.view(), code_page, work));
}

MbString MergeTranslationLine(MbString line, MbString translation, const CodePage& code_page) {
  MergeScratch scratch;
  (void)MergeInto(line.view(), translation.view(), code_page, scratch);
  return std::move(scratch.merged);
}

MbString ConvertLines(LineSource& source, const CodePage& code_page) {
  SourceLines lines(source);
  MbString out;
  JoinWithCrLf sink{out};
  MergeScratch scratch;
  RunMergePass(lines, code_page, sink, scratch);
  return out;
}

} // namespace orvane
