#include "cli/page.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "cli/checks.h"
#include "core/byte_walk.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"
#include "i18n/messages.h"

namespace orvane::cli {
namespace {

constexpr bool IsXmlSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of the id attribute of a start tag's attributes, or nullopt.
std::optional<std::string_view> IdAttribute(std::string_view attributes) {
  std::size_t at = 0;
  while ((at = attributes.find("id", at)) != std::string_view::npos) {
    const bool starts_name = at > 0 && IsXmlSpace(attributes[at - 1]);
    std::size_t value = at + 2;
    at += 2;
    if (!starts_name) continue;
    while (value < attributes.size() && IsXmlSpace(attributes[value])) ++value;
    if (value >= attributes.size() || attributes[value] != '=') continue;
    ++value;
    while (value < attributes.size() && IsXmlSpace(attributes[value])) ++value;
    if (value >= attributes.size() || (attributes[value] != '"' && attributes[value] != '\'')) continue;
    const std::size_t end = attributes.find(attributes[value], value + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return attributes.substr(value + 1, end - value - 1);
  }
  return std::nullopt;
}

// Counts line feeds up to an offset, front to back, each byte once.
class LineCounter {
public:
  explicit LineCounter(std::string_view text) noexcept : text_(text) {}
  std::size_t LineAt(std::size_t offset) noexcept {
    lines_ += static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                                  text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    counted_ = offset;
    return lines_;
  }

private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::size_t lines_ = 0;
};

// The entries with a text of each id, in table order: an id given twice is
// matched occurrence by occurrence, so that a table paged with its own
// translations gives each of its entries back.
using EntryIndex = std::unordered_map<std::string_view, std::vector<const TableEntry*>>;

EntryIndex IndexById(const std::vector<TableEntry>& entries) {
  EntryIndex index;
  index.reserve(entries.size());
  for (const TableEntry& entry : entries) {
    if (entry.has_text) index[entry.id].push_back(&entry);
  }
  return index;
}

// The `occurrence`th entry of `id` in `index`, or nullptr.
const TableEntry* Occurrence(const EntryIndex& index, std::string_view id, std::size_t occurrence) {
  const auto found = index.find(id);
  if (found == index.end() || occurrence >= found->second.size()) return nullptr;
  return found->second[occurrence];
}

// Whether the merge, given `translation_line` below `line`, gives back
// `line` with `text_offset`..+`text_size` replaced by `wanted`.
bool MergesBack(std::string_view line, std::size_t text_offset, std::size_t text_size, std::string_view wanted,
                std::string_view translation_line) {
  static const CodePage kUtf8 = CodePage::FromNumber(65001);
  const std::string_view candidate = TrimLeftBytes(translation_line);
  if (IsMarkup(candidate) || !IsTextLine(line, kUtf8)) return false;
  std::string expected(line.substr(0, text_offset));
  expected += wanted;
  expected += line.substr(text_offset + text_size);
  MergeScratch scratch;
  return MergeInto(line, candidate, kUtf8, scratch).merged == expected;
}

}  // namespace

std::vector<TableEntry> ReadTableEntries(std::string_view table) {
  std::vector<TableEntry> entries;
  LineCounter lines(table);
  std::size_t at = 0;
  while ((at = table.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = table.substr(at);
    if (rest.starts_with("<!--")) {
      const std::size_t end = table.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    if (!rest.starts_with("<string") || rest.size() < 8 || !IsXmlSpace(rest[7])) {
      ++at;
      continue;
    }
    const std::size_t tag_end = table.find('>', at);
    if (tag_end == std::string_view::npos) break;
    const std::optional<std::string_view> id = IdAttribute(table.substr(at + 7, tag_end - at - 7));
    // <string id="x"/> has no content; otherwise the element runs to its end tag.
    std::size_t element_end = table[tag_end - 1] == '/' ? tag_end : table.find("</string>", tag_end);
    if (element_end == std::string_view::npos) element_end = table.size();
    if (id) {
      TableEntry entry;
      entry.id = *id;
      const std::string_view body = table.substr(0, element_end);
      const std::size_t open = body.find("<text>", tag_end);
      const std::size_t close = open == std::string_view::npos ? open : body.find("</text>", open + 6);
      if (close != std::string_view::npos) {
        entry.has_text = true;
        entry.text = table.substr(open + 6, close - open - 6);
        entry.line_index = lines.LineAt(open);
      }
      entries.push_back(entry);
    }
    at = element_end;
  }
  return entries;
}

Page MakePage(std::string_view english, std::optional<std::string_view> translations,
              std::optional<std::string_view> old_english) {
  Page page;
  page.text.reserve(english.size() + (translations ? translations->size() : 0));
  const std::vector<TableEntry> entries = ReadTableEntries(english);
  std::vector<TableEntry> translated;
  if (translations) translated = ReadTableEntries(*translations);
  std::vector<TableEntry> old_entries;
  if (old_english) old_entries = ReadTableEntries(*old_english);
  const EntryIndex translation_by_id = IndexById(translated);
  const EntryIndex old_by_id = IndexById(old_entries);

  std::unordered_map<std::string_view, std::size_t> english_count;  // entries with a text, by id
  std::vector<const TableEntry*> with_text;                         // in line order
  for (const TableEntry& entry : entries) {
    if (entry.has_text) {
      ++english_count[entry.id];
      with_text.push_back(&entry);
    }
  }
  page.summary.entries = with_text.size();
  for (const auto& [id, occurrences] : translation_by_id) {
    if (!english_count.contains(id)) ++page.summary.gone;
  }
  std::unordered_map<std::string_view, std::size_t> seen;  // English entries of each id so far

  BufferLineCursor lines(english);
  std::size_t line_index = 0;
  auto next_entry = with_text.begin();
  while (lines.HasNext()) {
    const SourceLine line = lines.Next();
    const char* const line_start = line.text.data();
    auto line_end = next_entry;
    while (line_end != with_text.end() && (*line_end)->line_index == line_index) ++line_end;
    const bool alone_on_line = line_end - next_entry == 1;
    std::optional<std::string> below;  // the translation line, when one is written
    for (; next_entry != line_end; ++next_entry) {
      const TableEntry& entry = **next_entry;
      const std::size_t occurrence = seen[entry.id]++;
      const TableEntry* const found = Occurrence(translation_by_id, entry.id, occurrence);
      if (found == nullptr) {
        ++page.summary.new_entries;
        continue;
      }
      const std::string_view translation = found->text;
      bool changed = false;
      if (old_english) {
        const TableEntry* const old = Occurrence(old_by_id, entry.id, occurrence);
        changed = old == nullptr || old->text != entry.text;
      }
      std::string translation_line;
      if (changed) {
        translation_line = kReviewMark;
        if (!translation.empty()) translation_line += ' ';
      }
      translation_line += translation;
      const bool writable = alone_on_line && entry.single_line() && found->single_line() &&
                            MergesBack(line.text, static_cast<std::size_t>(entry.text.data() - line_start),
                                       entry.text.size(), translation_line, translation_line);
      if (changed) {
        ++page.summary.changed;
      } else if (writable) {
        ++page.summary.carried;
      } else {
        ++page.summary.left_out;
      }
      if (writable) below = std::move(translation_line);
    }
    page.text.append(line.text);
    if (below) {
      // A last line without a break still gets its translation below it.
      page.text.append(line.line_break.empty() ? std::string_view("\n") : line.line_break);
      page.text += *below;
    }
    page.text.append(line.line_break);
    ++line_index;
  }
  return page;
}

std::string PageSummaryText(const PageSummary& summary) {
  const auto count = [](std::size_t n) { return std::to_string(n); };
  // Only the entries are counted in a noun; the others read "N carried" in any number.
  return i18n::Format(
      i18n::Translate("%1: %2 carried, %3 changed, %4 new, %5 gone, %6 left out"),
      {i18n::Format(i18n::TranslatePlural("%1 entry", "%1 entries", static_cast<unsigned long>(summary.entries)),
                    {count(summary.entries)}),
       count(summary.carried), count(summary.changed), count(summary.new_entries), count(summary.gone),
       count(summary.left_out)});
}

}  // namespace orvane::cli
