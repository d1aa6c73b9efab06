#include "core/merge.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvane {
namespace {

// Derives the untranslated text by the edits themselves, on a copy of the line.
std::string_view ExtractByEditing(std::string_view line, const CodePage& code_page, MbString& work) {
  work.Assign(line);
  // The opening tag is taken as the six bytes that end at the first ">".
  work.Delete(work.FindChar('>', code_page) - 5, 6);
  // The closing tag as the seven bytes from the last "<" that is left.
  if (const std::ptrdiff_t last_open = work.ReverseFind('<', code_page); last_open >= 0) {
    work.Delete(last_open, 7);
  }
  return TrimLeftBytes(work.view());
}

// The same edits on offsets into the line, without copying it. What is left
// after the first cut is the head before it and the tail after it; as long
// as the cut does not split a character, the walk over what is left is the
// walk of the head followed by a fresh walk of the tail (the tail starts just
// after a ">"), so both searches can run on the pieces. When it would split
// one, the caller edits a copy instead.
bool ExtractFromPieces(std::string_view line, const CodePage& code_page, MbString& work, std::string_view& out) {
  const std::ptrdiff_t first_close = FindCharByte(line, '>', code_page);
  const auto cut_start = static_cast<std::size_t>(std::max<std::ptrdiff_t>(first_close - 5, 0));
  const std::size_t cut_end = std::min(cut_start + 6, line.size());
  if (cut_start > 0 && !IsCharBoundary(line, cut_start, code_page)) return false;
  const std::string_view head = line.substr(0, cut_start);
  const std::string_view tail = line.substr(cut_end);

  // The seven bytes from the last "<" of head + tail, clamped at the end.
  std::string_view pieces[3];
  if (const std::ptrdiff_t in_tail = ReverseFindCharByte(tail, '<', code_page); in_tail >= 0) {
    const auto open = static_cast<std::size_t>(in_tail);
    pieces[0] = head;
    pieces[1] = tail.substr(0, open);
    pieces[2] = tail.substr(std::min(open + 7, tail.size()));
  } else if (const std::ptrdiff_t in_head = ReverseFindCharByte(head, '<', code_page); in_head >= 0) {
    const auto open = static_cast<std::size_t>(in_head);
    pieces[0] = head.substr(0, open);
    if (open + 7 <= head.size()) {
      pieces[1] = head.substr(open + 7);
      pieces[2] = tail;
    } else {
      pieces[1] = tail.substr(std::min(open + 7 - head.size(), tail.size()));
    }
  } else {
    pieces[0] = head;
    pieces[1] = tail;
  }

  // Leading white space may run on from one piece into the next.
  std::size_t first = 0;
  while (first < 3) {
    pieces[first] = TrimLeftBytes(pieces[first]);
    if (!pieces[first].empty()) break;
    ++first;
  }
  std::size_t non_empty = 0;
  for (std::size_t k = first; k < 3; ++k) non_empty += pieces[k].empty() ? 0U : 1U;
  if (non_empty <= 1) {
    out = first < 3 ? pieces[first] : std::string_view();
    return true;
  }
  work.Clear();
  for (std::size_t k = first; k < 3; ++k) work.Append(pieces[k]);
  out = work.view();
  return true;
}

// The untranslated text of `line`, exactly as the edits on a copy give it;
// the view is into `line` or into `work`.
std::string_view ExtractInto(std::string_view line, const CodePage& code_page, MbString& work) {
  std::string_view untranslated;
  if (ExtractFromPieces(line, code_page, work, untranslated)) return untranslated;
  return ExtractByEditing(line, code_page, work);
}

// The merge of the usual line, indentation, "<text>", its text and "</text>",
// found without the general searches; false leaves `outcome` alone for them.
//
// With nothing but white space before "<text>" and no "<" or ">" inside the
// element, the first ">" is that of "<text>" and the last "<" that of
// "</text>", provided "</text>" starts a character, so the untranslated text
// is the element's text less its leading white space. That text begins with
// a byte that is no white space and holds no "<" or ">", so it cannot occur
// in the indentation or straddle a tag; unless it is part of "/text", it is
// found once only, where it stands, and every byte before it is a character
// of its own. Most lines of a page are of this shape, so that this path
// spares most merges the general searches, and the checks use
// `whole_element` to answer without looking at the merged line.
bool MergeWholeElement(std::string_view line, std::string_view translation, const CodePage& code_page,
                       MergeScratch& scratch, MergeOutcome& outcome) {
  constexpr std::string_view kOpen = "<text>";
  constexpr std::string_view kClose = "</text>";
  const std::size_t indent = LeadingWhiteSpace(line);
  if (line.size() - indent < kOpen.size() + kClose.size() || line.compare(indent, kOpen.size(), kOpen) != 0 ||
      !line.ends_with(kClose)) {
    return false;
  }
  const std::size_t close = line.size() - kClose.size();
  const std::size_t text_begin = indent + kOpen.size();
  const std::size_t start = text_begin + LeadingWhiteSpace(line.substr(text_begin, close - text_begin));
  const std::string_view untranslated = line.substr(start, close - start);
  if (untranslated.empty() || HoldsAngleBracket(untranslated) || kClose.find(untranslated) != std::string_view::npos ||
      (!code_page.is_single_byte() && !IsCharBoundary(line, close, code_page))) {
    return false;
  }
  scratch.merged.Clear();
  scratch.merged.Append(line.substr(0, start));
  scratch.merged.Append(translation);
  scratch.merged.Append(kClose);
  outcome.untranslated = untranslated;
  outcome.merged = scratch.merged.view();
  outcome.replacements = 1;
  outcome.first_offset = static_cast<std::ptrdiff_t>(start);
  outcome.whole_element = true;
  return true;
}

// Hands ConvertLines' two most recent lines out of two alternating buffers.
// A copy reads on by itself, as the pass's searches ahead need.
class SourceLines {
public:
  explicit SourceLines(LineSource& source) : source_(&source), count_(source.LineCount()) {}

  [[nodiscard]] bool HasNext() const noexcept { return next_ < count_; }
  [[nodiscard]] std::string_view Next() {
    MbString& slot = slots_[next_ % 2];
    slot = source_->Line(next_);
    ++next_;
    // Each line counts with the CR LF the pass joins it by.
    position_ += slot.byte_length() + 2;
    return slot.view();
  }
  [[nodiscard]] std::size_t Position() const noexcept { return position_; }

private:
  LineSource* source_;
  std::ptrdiff_t count_;
  std::ptrdiff_t next_ = 0;
  std::size_t position_ = 0;
  MbString slots_[2];
};

struct JoinWithCrLf {
  MbString& out;
  void Merged(const MergeEvent&) noexcept {}
  void Line(SourceLine line, bool is_last) {
    out.Append(line.text);
    if (!is_last) out.Append("\r\n");
  }
};

}  // namespace

bool IsSpaceOnly(std::string_view rest, const CodePage& code_page) noexcept {
  struct WideSpace {
    unsigned code_page;
    std::string_view bytes;
  };
  static constexpr WideSpace kWideSpaces[] = {
      {65001, "\xE3\x80\x80"},  // U+3000 IDEOGRAPHIC SPACE
      {65001, "\xC2\xA0"},      // U+00A0 NO-BREAK SPACE
      {932, "\x81\x40"},        // U+3000 in Shift_JIS
  };
  while (!rest.empty()) {
    if (IsWhiteSpace(rest.front())) {
      rest.remove_prefix(1);
      continue;
    }
    std::size_t wide = 0;
    for (const WideSpace& space : kWideSpaces) {
      if (space.code_page == code_page.number() && rest.starts_with(space.bytes)) wide = space.bytes.size();
    }
    if (wide == 0) return false;
    rest.remove_prefix(wide);
  }
  return true;
}

ElementEnd FindElementEnd(std::string_view line, const CodePage& code_page) {
  constexpr std::string_view kOpen = "<text>";
  ElementEnd end;
  const std::ptrdiff_t tag = FindBytes(line, kOpen, code_page);
  if (tag < 0) return end;
  end.text_begin = static_cast<std::size_t>(tag) + kOpen.size();
  // The tag starts a character and is ASCII, so a walk of the rest from
  // just after it is the walk of the line.
  const std::string_view rest = line.substr(end.text_begin);
  const std::ptrdiff_t open = FindCharByte(rest, '<', code_page);
  if (open < 0) {
    end.kind = ElementEnd::Kind::kOpen;
  } else if (rest.substr(static_cast<std::size_t>(open)).starts_with("</text>")) {
    end.kind = ElementEnd::Kind::kOnLine;
    end.close = end.text_begin + static_cast<std::size_t>(open);
  }
  return end;
}

std::ptrdiff_t FindClosingTag(std::string_view line, const CodePage& code_page) {
  const std::ptrdiff_t open = FindCharByte(line, '<', code_page);
  if (open < 0) return kInsideElement;
  return line.substr(static_cast<std::size_t>(open)).starts_with("</text>") ? open : kNotClosing;
}

std::ptrdiff_t BlockFoldEnd(std::string_view bytes, std::size_t line_start, const CodePage& code_page) {
  std::size_t at = line_start;
  // The next whole line, or false when it is cut short or missing.
  std::string_view text;
  const auto next_line = [&] {
    const std::size_t line_feed = bytes.find('\n', at);
    if (line_feed == std::string_view::npos) return false;
    const std::size_t text_end = line_feed > at && bytes[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
    text = bytes.substr(at, text_end - at);
    at = line_feed + 1;
    return true;
  };
  const auto too_far = [&] { return at - line_start > kBlockBytes; };
  if (!next_line()) return kFoldUndecided;
  const ElementEnd end = FindElementEnd(text, code_page);
  if (end.kind == ElementEnd::Kind::kOther) return kNoFold;
  if (end.kind == ElementEnd::Kind::kOpen) {
    for (;;) {
      if (too_far()) return kNoFold;
      if (!next_line()) return kFoldUndecided;
      const std::ptrdiff_t close = FindClosingTag(text, code_page);
      if (close == kNotClosing) return kNoFold;
      if (close >= 0) break;
    }
  }
  if (!next_line()) {
    // A line cut short tells already when it cannot become "<<<", nor a
    // spaced "<<<", which the pass must see below this line to tell of it.
    const std::string_view rest = bytes.substr(at);
    return kBlockOpen.starts_with(rest.substr(0, kBlockOpen.size())) ? kFoldUndecided : kNoFold;
  }
  if (text != kBlockOpen) return kNoFold;
  for (;;) {
    if (too_far()) return kNoFold;
    if (!next_line()) return kFoldUndecided;
    if (text == kBlockClose) return too_far() ? kNoFold : static_cast<std::ptrdiff_t>(at);
    if (text == kBlockOpen) return kNoFold;
  }
}

MergeOutcome MergeInto(std::string_view line, std::string_view translation, const CodePage& code_page,
                       MergeScratch& scratch) {
  MergeOutcome outcome;
  if (MergeWholeElement(line, translation, code_page, scratch, outcome)) return outcome;
  outcome.untranslated = ExtractInto(line, code_page, scratch.work);
  scratch.merged.Clear();
  outcome.replacements =
      AppendReplaced(scratch.merged, line, outcome.untranslated, translation, code_page, &outcome.first_offset);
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

std::size_t LastFreshLineStart(std::string_view bytes, const CodePage& code_page) {
  const auto line_end = [bytes](std::size_t from) -> std::size_t {
    const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
    return found == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
  };
  std::size_t fresh = 0;
  std::size_t at = 0;  // the start of a fresh current line
  while (at < bytes.size()) {
    const std::size_t end = line_end(at);
    if (end == 0) break;
    std::size_t text_end = end - 1;
    if (text_end > at && bytes[text_end - 1] == '\r') --text_end;
    if (!IsTextLine(bytes.substr(at, text_end - at), code_page)) {
      at = fresh = end;
      continue;
    }
    // An element the pass folds with its block is taken whole; one it may
    // fold once more lines come is not cut before.
    const std::ptrdiff_t fold_end = BlockFoldEnd(bytes, at, code_page);
    if (fold_end == kFoldUndecided) break;
    if (fold_end >= 0) {
      at = fresh = static_cast<std::size_t>(fold_end);
      continue;
    }
    // The line below decides: markup is a fresh current line itself, and
    // anything else is the translation, whose line must be whole.
    std::size_t first = end;
    while (first < bytes.size() && bytes[first] != '\n' && IsWhiteSpace(bytes[first])) ++first;
    if (first == bytes.size()) break;
    if (IsMarkup(std::string_view(&bytes[first], 1))) {
      at = fresh = end;
      continue;
    }
    const std::size_t below_end = line_end(end);
    if (below_end == 0) break;
    at = fresh = below_end;
  }
  return fresh;
}

MbString ConvertLines(LineSource& source, const CodePage& code_page) {
  SourceLines lines(source);
  MbString out;
  JoinWithCrLf sink{out};
  MergeScratch scratch;
  RunMergePass(lines, code_page, sink, scratch);
  return out;
}

}  // namespace orvane
