// The markup checks of a merge: tags that must still stand in order, the
// closing tag, bare "&".
#include "cli/markup_checks.h"

#include <cstddef>

#include "core/byte_walk.h"

namespace orvane::cli {
namespace {

// The tags of a text in order. Each search restarts just past a ">", which
// is a character of its own, so every walk starts on a boundary and every
// byte is looked at a bounded number of times.
class Tags {
public:
  Tags(std::string_view text, const CodePage& code_page) noexcept : text_(text), code_page_(code_page) {}

  /// The next tag, or an empty view when there is none.
  [[nodiscard]] std::string_view Next() noexcept {
    const std::ptrdiff_t open = FindCharByte(text_.substr(at_), '<', code_page_);
    if (open < 0) return Finish();
    const std::size_t start = at_ + static_cast<std::size_t>(open);
    const std::ptrdiff_t close = FindCharByte(text_.substr(start + 1), '>', code_page_);
    if (close < 0) return Finish();
    at_ = start + 1 + static_cast<std::size_t>(close) + 1;
    return text_.substr(start, at_ - start);
  }

private:
  std::string_view Finish() noexcept {
    at_ = text_.size();
    return {};
  }

  std::string_view text_;
  const CodePage& code_page_;
  std::size_t at_ = 0;
};

}  // namespace

bool TagsStand(std::string_view before, std::string_view after, const CodePage& code_page) {
  // Each tag of `after` is compared once at most: matching greedily in
  // order finds a place for every tag of `before` whenever there is one.
  Tags wanted(before, code_page);
  Tags present(after, code_page);
  for (std::string_view tag = wanted.Next(); !tag.empty(); tag = wanted.Next()) {
    for (;;) {
      const std::string_view candidate = present.Next();
      if (candidate.empty()) return false;
      if (candidate == tag) break;
    }
  }
  return true;
}

bool MarkupStands(const MergeEvent& event, const CodePage& code_page) {
  const MergeOutcome& outcome = event.outcome;
  // A "<" in the translation would open a tag that runs on into the tags
  // after it, so only a translation without brackets answers early.
  if (outcome.replacements == 1 && !HoldsAngleBracket(event.translation)) {
    if (outcome.whole_element &&
        (code_page.is_single_byte() || IsCharBoundary(event.translation, event.translation.size(), code_page))) {
      return true;
    }
    // Every tag of the line lies wholly before or wholly after the replaced
    // text when that text holds no "<" or ">" and does not stand inside a
    // tag. The tags then stand in the merged line, provided the walk goes on
    // in step after the replacement: the old text ended on a character
    // boundary and the new one does not end with a lone lead byte.
    const std::string_view before = event.original;
    const auto offset = static_cast<std::size_t>(outcome.first_offset);
    const std::string_view untranslated = outcome.untranslated;
    const bool clear_of_tags = !HoldsAngleBracket(untranslated) && [&] {
      const std::string_view head = before.substr(0, offset);
      const std::ptrdiff_t open = ReverseFindCharByte(head, '<', code_page);
      return open < 0 || FindCharByte(head.substr(static_cast<std::size_t>(open) + 1), '>', code_page) >= 0;
    }();
    const bool in_step =
        code_page.is_single_byte() || (IsCharBoundary(before, offset + untranslated.size(), code_page) &&
                                       IsCharBoundary(event.translation, event.translation.size(), code_page));
    if (clear_of_tags && in_step) return true;
  }
  return TagsStand(event.original, outcome.merged, code_page);
}

bool HoldsBareAmpersand(std::string_view text) noexcept {
  const auto is_name_start = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  };
  const auto is_name_char = [&](char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
  const auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    std::size_t end = at + 1;
    bool digits = false;
    if (end < text.size() && text[end] == '#') {
      ++end;
      const bool hex = end < text.size() && text[end] == 'x';
      if (hex) ++end;
      const std::size_t first = end;
      while (end < text.size() && (hex ? is_hex(text[end]) : (text[end] >= '0' && text[end] <= '9'))) ++end;
      digits = end > first;
    } else if (end < text.size() && is_name_start(text[end])) {
      while (end < text.size() && is_name_char(text[end])) ++end;
      digits = true;
    }
    if (!digits || end >= text.size() || text[end] != ';') return true;
  }
  return false;
}

bool HasClosingTag(const MergeEvent& event, const CodePage& code_page) {
  if (event.outcome.whole_element) return true;
  const std::string_view line = event.original;
  const std::ptrdiff_t tag = FindBytes(line, "<text>", code_page);
  return tag >= 0 && FindCharByte(line.substr(static_cast<std::size_t>(tag) + 6), '<', code_page) >= 0;
}

}  // namespace orvane::cli
