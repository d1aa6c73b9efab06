#include "cli/page.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>

#include "cli/review_mark.h"
#include "core/byte_walk.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"
#include "core/utf8_check.h"
#include "i18n/messages.h"

namespace orvane::cli {
namespace {

using i18n::Format;
using i18n::Translate;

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

// Markup whose content is no element: where it ends, past its closing
// bytes, or npos when it is never closed; 0 when `at` starts none.
std::size_t SkipNonElement(std::string_view table, std::size_t at) {
  struct Kind {
    std::string_view open;
    std::string_view close;
  };
  static constexpr Kind kKinds[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
  const std::string_view rest = table.substr(at);
  for (const Kind& kind : kKinds) {
    if (!rest.starts_with(kind.open)) continue;
    const std::size_t end = table.find(kind.close, at + kind.open.size());
    return end == std::string_view::npos ? end : end + kind.close.size();
  }
  return 0;
}

// The end of the tag that begins at `at`, past its ">", with quoted
// attribute values skipped; npos when it never ends.
std::size_t TagEnd(std::string_view table, std::size_t at) {
  char quote = '\0';
  for (std::size_t k = at + 1; k < table.size(); ++k) {
    const char c = table[k];
    if (quote != '\0') {
      if (c == quote) quote = '\0';
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return k + 1;
    } else if (c == '<') {
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// Whether a tag named `name` starts at `at`: "<name" then white space, ">" or "/".
bool StartsTag(std::string_view table, std::size_t at, std::string_view name) {
  if (table.compare(at, name.size(), name) != 0) return false;
  const std::size_t after = at + name.size();
  return after < table.size() && (IsXmlSpace(table[after]) || table[after] == '>' || table[after] == '/');
}

}  // namespace

TableRead ReadTable(std::string_view table) {
  TableRead read;
  LineCounter lines(table);
  // Offsets are counted in lines front to back, once each.
  const auto fault = [&](TableFaultKind kind, std::size_t line_index, std::string_view id = {}) {
    read.faults.push_back({kind, line_index, id});
  };
  std::size_t at = 0;
  while ((at = table.find('<', at)) != std::string_view::npos) {
    if (const std::size_t skipped = SkipNonElement(table, at); skipped != 0) {
      if (skipped == std::string_view::npos) {
        fault(TableFaultKind::kUnterminated, lines.LineAt(at));
        break;
      }
      at = skipped;
      continue;
    }
    if (!StartsTag(table, at, "<string")) {
      ++at;
      continue;
    }
    const std::size_t start_line = lines.LineAt(at);
    const std::size_t tag_end = TagEnd(table, at);
    if (tag_end == std::string_view::npos) {
      fault(TableFaultKind::kUnterminated, start_line);
      break;
    }
    const std::optional<std::string_view> id = IdAttribute(table.substr(at + 7, tag_end - at - 8));
    TableEntry entry;
    if (id) entry.SetId(*id);
    at = tag_end;
    // <string id="x"/> has no content; otherwise the element runs to its
    // end tag, markup that is no element skipped.
    bool ended = table[tag_end - 2] == '/';
    std::size_t open = std::string_view::npos;
    bool unterminated = false;
    std::size_t text_line = 0;
    while (!ended) {
      at = table.find('<', at);
      if (at == std::string_view::npos) break;
      if (const std::size_t skipped = SkipNonElement(table, at); skipped != 0) {
        if (skipped == std::string_view::npos) {
          unterminated = true;
          break;
        }
        at = skipped;
        continue;
      }
      if (table.compare(at, 9, "</string>") == 0 || StartsTag(table, at, "</string")) {
        ended = true;
        const std::size_t end = table.find('>', at);
        at = end == std::string_view::npos ? table.size() : end + 1;
        break;
      }
      if (StartsTag(table, at, "<string")) break;  // the next entry: this one is read up to it
      if (open == std::string_view::npos && !entry.has_text() && table.compare(at, 6, "<text>") == 0) {
        open = at + 6;
        text_line = lines.LineAt(at);
        at = open;
        continue;
      }
      if (open != std::string_view::npos && table.compare(at, 7, "</text>") == 0) {
        entry.SetText(table.substr(open, at - open), text_line);
        open = std::string_view::npos;
        at += 7;
        continue;
      }
      ++at;
    }
    if (!id) {
      fault(TableFaultKind::kNoId, start_line);
    } else {
      if (open != std::string_view::npos) fault(TableFaultKind::kNoTextEnd, text_line, entry.id());
      if (!ended && !unterminated) fault(TableFaultKind::kNoEndTag, start_line, entry.id());
      read.entries.push_back(entry);
    }
    if (unterminated) {
      fault(TableFaultKind::kUnterminated, lines.LineAt(at));
      break;
    }
    if (at == std::string_view::npos) break;
  }
  return read;
}

std::string TableFaultText(const TableFault& fault) {
  const std::string id(fault.id);
  switch (fault.kind) {
  case TableFaultKind::kNoEndTag:
    return Format(Translate("the entry \"%1\" has no </string> before the next entry; it was read up to there"), {id});
  case TableFaultKind::kNoTextEnd:
    return Format(Translate("the <text> of the entry \"%1\" has no </text> before the entry ends; it was not read"),
                  {id});
  case TableFaultKind::kNoId: return Translate("this <string> element has no id; it was not read");
  case TableFaultKind::kUnterminated:
    return Translate("this markup is never closed (\"-->\", \"]]>\", \"?>\" or \">\" missing); nothing after it "
                     "could be read");
  }
  return std::string();
}

TableRefusal RefusalOf(std::string_view utf8_table, const TableRead& read) {
  if (utf8_table.size() >= kMaxTableBytes) return TableRefusal::kTooLarge;
  // The merge reads lines ending in LF or CR LF: a table of CR-ended lines
  // would give a page of one line with nothing to fold back.
  if (utf8_table.find('\n') == std::string_view::npos && utf8_table.find('\r') != std::string_view::npos) {
    return TableRefusal::kCrOnly;
  }
  if (read.unterminated()) return TableRefusal::kUnterminated;
  // An empty file, a binary one, a page or some other text named in error:
  // a page made from it would silently carry nothing.
  if (std::none_of(read.entries.begin(), read.entries.end(),
                   [](const TableEntry& entry) { return entry.has_text(); })) {
    return TableRefusal::kNoEntries;
  }
  return TableRefusal::kNone;
}

std::string TableRefusalText(TableRefusal refusal) {
  switch (refusal) {
  case TableRefusal::kCrOnly:
    return Translate("the lines of this table end in CR alone; save it with LF or CR LF line ends");
  case TableRefusal::kNoEntries:
    return Translate("no entry (<string id=\"...\"> with a <text>) in this table; is it a text table?");
  case TableRefusal::kTooLarge: return Translate("this table is 2 GiB or larger, more than a page is made from");
  case TableRefusal::kNone:
  case TableRefusal::kUnterminated: break;
  }
  return std::string();
}

namespace {

// The name of the encoding an XML declaration at the start of `table` gives.
std::optional<std::string_view> DeclaredEncoding(std::string_view table) {
  if (!table.starts_with("<?xml")) return std::nullopt;
  const std::string_view declaration = table.substr(0, table.find("?>"));
  const std::size_t name = declaration.find("encoding");
  if (name == std::string_view::npos) return std::nullopt;
  const std::size_t quote = declaration.find_first_of("\"'", name);
  if (quote == std::string_view::npos) return std::nullopt;
  const std::size_t end = declaration.find(declaration[quote], quote + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return declaration.substr(quote + 1, end - quote - 1);
}

}  // namespace

TableBytes ClassifyTableBytes(std::string_view bytes, std::optional<unsigned> named, std::optional<unsigned> fallback) {
  TableBytes read;
  if (named) {
    read.code_page = *named;
    return read;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    read.skip = 3;
    return read;
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    read.kind = TableBytes::Kind::kUtf16;
    return read;
  }
  if (!FirstInvalidUtf8(bytes)) return read;
  // A table that names its encoding is read in it or not at all; the
  // fallback stands only where it names none.
  const std::optional<std::string_view> declared_name = DeclaredEncoding(bytes);
  const std::optional<unsigned> declared = declared_name ? CodePageForName(*declared_name) : std::nullopt;
  if (declared && *declared != 65001) {
    read.code_page = *declared;
  } else if (!declared_name && fallback && *fallback != 65001) {
    read.code_page = *fallback;
  } else {
    read.kind = TableBytes::Kind::kNoEncoding;
  }
  return read;
}

std::string WithDeclaredEncoding(std::string_view page, std::string_view encoding_name) {
  std::string out;
  out.reserve(page.size() + 64);
  if (!page.starts_with("<?xml") || page.find("?>") == std::string_view::npos) {
    const std::size_t first_break = page.find('\n');
    const bool crlf = first_break != std::string_view::npos && first_break > 0 && page[first_break - 1] == '\r';
    out += "<?xml version=\"1.0\" encoding=\"";
    out += encoding_name;
    out += crlf ? "\"?>\r\n" : "\"?>\n";
    out += page;
    return out;
  }
  const std::size_t declaration_end = page.find("?>");
  const std::string_view declaration = page.substr(0, declaration_end);
  const std::size_t name = declaration.find("encoding");
  const std::size_t quote = name == std::string_view::npos ? name : declaration.find_first_of("\"'", name);
  const std::size_t end = quote == std::string_view::npos ? quote : declaration.find(declaration[quote], quote + 1);
  if (end == std::string_view::npos) {
    std::size_t keep = declaration_end;
    while (keep > 0 && IsXmlSpace(page[keep - 1])) --keep;
    out += page.substr(0, keep);
    out += " encoding=\"";
    out += encoding_name;
    out += '"';
    out += page.substr(keep);
    return out;
  }
  out += page.substr(0, quote + 1);
  out += encoding_name;
  out += page.substr(end);
  return out;
}

namespace {

// The entries with a text of each id, in table order: an id given twice is
// matched occurrence by occurrence, so that a table paged with its own
// translations gives each of its entries back. Open addressing over entry
// numbers, a chain per id: a few words an entry, one hash an id.
class IdIndex {
public:
  /// With `occurrences`, OccurrenceOf answers.
  IdIndex(const std::vector<TableEntry>& entries, bool occurrences) : entries_(entries), next_(entries.size(), kNone) {
    // Two slots in three full at most: probes stay short.
    const std::size_t capacity = std::max<std::size_t>(16, entries.size() + entries.size() / 2);
    // While it is built, each slot holds the last entry of its id and each
    // entry the one before it; the chains are then turned round.
    slots_.assign(capacity, kNone);
    if (occurrences) occurrence_.assign(entries.size(), 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (!entries[k].has_text()) continue;
      const std::size_t slot = SlotOf(entries[k].id());
      const auto number = static_cast<std::uint32_t>(k);
      if (occurrences && slots_[slot] != kNone) occurrence_[k] = occurrence_[slots_[slot]] + 1;
      next_[k] = slots_[slot];
      slots_[slot] = number;
    }
    for (std::uint32_t& slot : slots_) {
      std::uint32_t before = kNone;
      for (std::uint32_t at = slot; at != kNone;) {
        const std::uint32_t earlier = next_[at];
        next_[at] = before;
        before = at;
        at = earlier;
      }
      slot = before;
    }
  }

  /// The `occurrence`th entry of `id`, or nullptr.
  [[nodiscard]] const TableEntry* Find(std::string_view id, std::size_t occurrence) const {
    std::uint32_t at = slots_[SlotOf(id)];
    for (; at != kNone && occurrence > 0; --occurrence) at = next_[at];
    return at == kNone ? nullptr : &entries_[at];
  }
  /// How many entries have `id`.
  [[nodiscard]] std::size_t Count(std::string_view id) const {
    std::size_t count = 0;
    for (std::uint32_t at = slots_[SlotOf(id)]; at != kNone; at = next_[at]) ++count;
    return count;
  }
  /// Which of the entries of its id entry `k` is, from 0.
  [[nodiscard]] std::size_t OccurrenceOf(std::size_t k) const { return occurrence_[k]; }
  /// Calls `visit(id)` once for each id.
  template <class Visit>
  void ForEachId(Visit visit) const {
    for (const std::uint32_t at : slots_) {
      if (at != kNone) visit(entries_[at].id());
    }
  }

private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFU;
  // The slot of `id`: its own, or the empty one where it would go.
  [[nodiscard]] std::size_t SlotOf(std::string_view id) const {
    // The hash scaled to the slots (multiply and shift), then the next free one.
    // Mixed into the high half, where a 32-bit size_t's hash has nothing.
    const std::uint64_t hash =
        static_cast<std::uint64_t>(std::hash<std::string_view>{}(id)) * std::uint64_t{0x9E3779B97F4A7C15};
    // (Fewer than 2^32 slots: a table is below kMaxTableBytes.)
    std::size_t slot = static_cast<std::size_t>(((hash >> 32) * static_cast<std::uint64_t>(slots_.size())) >> 32);
    for (;; slot = slot + 1 == slots_.size() ? 0 : slot + 1) {
      if (slots_[slot] == kNone || entries_[slots_[slot]].id() == id) return slot;
    }
  }

  const std::vector<TableEntry>& entries_;
  std::vector<std::uint32_t> slots_;       // the first entry of each id
  std::vector<std::uint32_t> next_;        // the next entry of the same id, by entry
  std::vector<std::uint32_t> occurrence_;  // by entry
};

const CodePage& Utf8() {
  static const CodePage kUtf8 = CodePage::FromNumber(65001);
  return kUtf8;
}

// Whether the merge, given `translation_line` below `line`, gives back
// `line` with `text_offset`..+`text_size` replaced by `wanted`.
bool MergesBack(std::string_view line, std::size_t text_offset, std::size_t text_size, std::string_view wanted,
                std::string_view translation_line, MergeScratch& scratch) {
  const std::string_view candidate = TrimLeftBytes(translation_line);
  if (IsMarkup(candidate) || !IsTextLine(line, Utf8())) return false;
  const MergeOutcome outcome = MergeInto(line, candidate, Utf8(), scratch);
  const std::string_view merged = outcome.merged;
  return merged.size() == line.size() - text_size + wanted.size() && merged.starts_with(line.substr(0, text_offset)) &&
         merged.substr(text_offset, wanted.size()) == wanted &&
         merged.substr(text_offset + wanted.size()) == line.substr(text_offset + text_size);
}

// Whether a line below a "<text>" line would be taken by the merge: as a
// translation, or as the start of a block.
bool MergeTakes(std::string_view below) { return below == kBlockOpen || !IsMarkup(TrimLeftBytes(below)); }

// Whether `text` can stand in a block as it is: none of its lines, as the
// merge reads lines, is the block's end, and it does not end in a CR that
// would join the break after it.
bool FitsInBlock(std::string_view text) {
  if (text.ends_with('\r')) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line == kBlockClose) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Lines of a text found from offsets inside them, as the merge reads lines.
class Lines {
public:
  explicit Lines(std::string_view text) noexcept : text_(text) {}
  /// Where the line holding `offset` begins.
  [[nodiscard]] std::size_t Start(std::size_t offset) const noexcept {
    const std::size_t feed = offset == 0 ? std::string_view::npos : text_.rfind('\n', offset - 1);
    return feed == std::string_view::npos ? 0 : feed + 1;
  }
  /// Where the text of the line holding `offset` ends, before its break.
  [[nodiscard]] std::size_t End(std::size_t offset) const noexcept {
    const std::size_t feed = text_.find('\n', offset);
    if (feed == std::string_view::npos) return text_.size();
    return feed > 0 && text_[feed - 1] == '\r' && feed - 1 >= offset ? feed - 1 : feed;
  }
  /// The break after a line's text that ends at `end` (End).
  [[nodiscard]] std::string_view BreakAt(std::size_t end) const noexcept {
    if (end == text_.size()) return {};
    return text_.substr(end, text_[end] == '\r' ? 2 : 1);
  }
  /// The text of the line after the one whose text ends at `end`, if any.
  [[nodiscard]] std::optional<std::string_view> Below(std::size_t end) const noexcept {
    const std::size_t next = end + BreakAt(end).size();
    if (next >= text_.size()) return std::nullopt;
    return text_.substr(next, End(next) - next);
  }

private:
  std::string_view text_;
};

}  // namespace

Page MakePage(std::string_view english, std::optional<std::string_view> translations,
              std::optional<std::string_view> old_english) {
  const TableRead english_read = ReadTable(english);
  const std::optional<TableRead> translated_read =
      translations ? std::optional<TableRead>(ReadTable(*translations)) : std::nullopt;
  const std::optional<TableRead> old_read =
      old_english ? std::optional<TableRead>(ReadTable(*old_english)) : std::nullopt;
  const auto read = [](std::optional<std::string_view> text, const std::optional<TableRead>& table) {
    return text ? std::optional<ReadTableText>({*text, &*table}) : std::nullopt;
  };
  return MakePage({english, &english_read}, read(translations, translated_read), read(old_english, old_read));
}

Page MakePage(ReadTableText english_table, std::optional<ReadTableText> translations,
              std::optional<ReadTableText> old_english, const PageOutput& output) {
  Page page;
  const std::string_view english = english_table.text;
  const TableRead& english_read = *english_table.read;
  static const TableRead kNoTable;
  const TableRead& translated_read = translations ? *translations->read : kNoTable;
  const TableRead& old_read = old_english ? *old_english->read : kNoTable;
  for (const auto& [role, read] : {std::pair<TableRole, const TableRead*>{TableRole::kEnglish, &english_read},
                                   {TableRole::kTranslations, &translated_read},
                                   {TableRole::kOldEnglish, &old_read}}) {
    for (const TableFault& fault : read->faults) page.faults.emplace_back(role, fault);
  }
  const IdIndex english_by_id(english_read.entries, true);
  const IdIndex translation_by_id(translated_read.entries, false);
  const IdIndex old_by_id(old_read.entries, false);
  translation_by_id.ForEachId([&](std::string_view id) {
    if (english_by_id.Find(id, 0) == nullptr) ++page.summary.gone;
  });

  const Lines lines(english);
  const auto offset_of = [&](std::string_view view) { return static_cast<std::size_t>(view.data() - english.data()); };

  // The page goes out in one pass, front to back: runs of the English table
  // and what goes after their last lines, its declaration naming the page's
  // encoding when asked.
  std::string piece;
  const auto emit = [&](std::string_view bytes) {
    if (output.write) {
      output.write(bytes);
    } else {
      page.text.append(bytes);
    }
  };
  if (!output.write) page.text.reserve(english.size() + (translations ? translations->text.size() : 0) + 64);
  LineCounter english_lines(english);
  std::size_t lines_inserted = 0;
  std::size_t at = 0;  // what of the English table is out
  if (!output.declared_encoding.empty()) {
    const std::size_t declaration_end = english.find("?>");
    const bool put_first = !english.starts_with("<?xml") || declaration_end == std::string_view::npos;
    const std::size_t first_break = english.find('\n');
    std::size_t head_end =
        put_first ? (first_break == std::string_view::npos ? english.size() : first_break + 1) : declaration_end + 2;
    // The declaration's line holds no entry in any table this reads; if it
    // did, the page would keep it as it stands.
    const std::size_t first_text = english.find("<text>");
    if (first_text == std::string_view::npos || lines.End(first_text) >= head_end) {
      emit(WithDeclaredEncoding(english.substr(0, head_end), output.declared_encoding));
      at = head_end;
      if (put_first) lines_inserted = 1;
    }
  }
  // `content` after the line whose text ends at `after`.
  const auto insert = [&](std::size_t after, std::string_view line_break, bool block, std::string_view content,
                          bool marked) {
    if (line_break.empty()) line_break = "\n";  // a last line without a break still gets one
    piece.assign(english.substr(at, after - at));
    at = after;
    piece.append(line_break);
    if (block) {
      piece.append(kBlockOpen);
      piece.append(line_break);
      lines_inserted += 3 + static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    } else {
      ++lines_inserted;
    }
    if (marked) {
      piece.append(kReviewMark);
      if (!content.empty()) piece += ' ';
    }
    piece.append(content);
    if (block) {
      piece.append(line_break);
      piece.append(kBlockClose);
    }
    emit(piece);
  };
  // Notes come in page order, each with the line its "<text>" line starts
  // at: everything inserted so far stands above it.
  const auto note_at = [&](PageNote::Kind kind, std::size_t line_start, std::string_view id,
                           std::string_view previous) {
    page.notes.push_back({kind, english_lines.LineAt(line_start) + lines_inserted, id, previous});
  };
  const auto note = [&](PageNote::Kind kind, const TableEntry& entry, std::string_view previous = {}) {
    note_at(kind, lines.Start(offset_of(entry.text())), entry.id(), previous);
  };
  // A "<text>" outside every entry (in a comment, say) makes the merge take
  // the line below it as well: guarded by a block of what stands between
  // its tags, or named. `scanned` is where the search for them stands.
  std::size_t scanned = 0;
  const auto guard_outside_entries = [&](std::size_t until) {
    for (std::size_t found = english.find("<text>", scanned); found != std::string_view::npos && found < until;
         found = english.find("<text>", found + 6)) {
      const std::size_t start = lines.Start(found);
      const std::size_t end = lines.End(found);
      const std::string_view line = english.substr(start, end - start);
      const std::size_t text_begin = found - start + 6;
      // Only the first "<text>" of a line counts, and only where the merge
      // would take the line below.
      const std::optional<std::string_view> below = lines.Below(end);
      if (line.find("<text>") + 6 != text_begin || !below || !MergeTakes(*below)) continue;
      const std::size_t close = line.find('<', text_begin);
      const std::string_view between = line.substr(text_begin, close - text_begin);
      if (close != std::string_view::npos && line.substr(close).starts_with("</text>") && FitsInBlock(between) &&
          end >= at) {
        insert(end, lines.BreakAt(end), true, between, false);
      } else {
        note_at(PageNote::Kind::kNotGuarded, start, {}, {});
      }
    }
    scanned = std::max(scanned, until);
  };

  MergeScratch scratch;
  std::string line_form;
  // Where the previous entry's text ends, and so its last line.
  std::size_t previous_end = std::string_view::npos;
  const std::vector<TableEntry>& entries = english_read.entries;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const TableEntry& entry = entries[k];
    if (!entry.has_text()) continue;
    ++page.summary.entries;
    const std::size_t text_begin = offset_of(entry.text());
    const std::size_t text_end = text_begin + entry.text().size();
    const std::size_t first_start = lines.Start(text_begin);
    const std::size_t first_end = lines.End(text_begin);
    const std::size_t closing_end = lines.End(text_end);
    guard_outside_entries(first_start);
    scanned = std::max(scanned, closing_end);
    const std::string_view closing_break = lines.BreakAt(closing_end);
    const std::string_view insert_break = closing_break.empty() ? std::string_view("\n") : closing_break;
    const std::string_view first = english.substr(first_start, first_end - first_start);
    const std::size_t text_offset = text_begin - first_start;
    // Another entry's text on these lines would take this one's translation.
    const bool shares_line = [&] {
      if (previous_end != std::string_view::npos && lines.End(previous_end) >= first_start) return true;
      for (std::size_t j = k + 1; j < entries.size(); ++j) {
        if (entries[j].has_text()) return offset_of(entries[j].text()) <= closing_end;
      }
      return false;
    }();
    previous_end = text_end;
    // A block replaces from the first "<text>" of the first line to the
    // "</text>" that the first "<" after it begins.
    const bool blocks =
        !shares_line && first.find("<text>") + 6 == text_offset && entry.text().find('<') == std::string_view::npos;
    const std::size_t element_bytes = closing_end + closing_break.size() - first_start;
    // Why `content` cannot go in a block after this entry, or kNone.
    const auto block_fault = [&](std::string_view content, bool marked) {
      if (shares_line) return PageNote::Kind::kSharedLine;
      if (!blocks) return PageNote::Kind::kMarkupInText;
      if (!FitsInBlock(content)) return PageNote::Kind::kBlockLine;
      const std::size_t bytes = element_bytes + kBlockOpen.size() + kBlockClose.size() + content.size() +
                                (marked ? kReviewMark.size() + 1 : 0) + 3 * insert_break.size();
      if (bytes > kBlockBytes) return PageNote::Kind::kTooLong;
      return PageNote::Kind::kNone;
    };

    std::size_t occurrence = english_by_id.OccurrenceOf(k);
    const TableEntry* found = translation_by_id.Find(entry.id(), occurrence);
    if (found == nullptr && occurrence > 0) {
      // An id the English gives more often than the translations, with the
      // same text as the entry of its last translation: that translation.
      const std::size_t translated_count = translation_by_id.Count(entry.id());
      if (translated_count > 0 && english_by_id.Find(entry.id(), translated_count - 1)->text() == entry.text()) {
        occurrence = translated_count - 1;
        found = translation_by_id.Find(entry.id(), occurrence);
      }
    }
    const TableEntry* const old = old_english ? old_by_id.Find(entry.id(), occurrence) : nullptr;
    // A translation that is its English, now or when it was made, is none.
    const bool translated =
        found != nullptr && found->text() != entry.text() && (old == nullptr || found->text() != old->text());
    if (!translated) {
      ++page.summary.new_entries;
      // Untouched, the merge must give the English back: a block of it
      // where the merge would otherwise take what follows.
      const std::optional<std::string_view> below = lines.Below(closing_end);
      const bool guard = closing_end != first_end || (below && MergeTakes(*below));
      if (!guard) continue;
      if (block_fault(entry.text(), false) == PageNote::Kind::kNone) {
        insert(closing_end, insert_break, true, entry.text(), false);
      } else {
        note(PageNote::Kind::kNotGuarded, entry);
      }
      continue;
    }
    const bool changed = old_english && (old == nullptr || old->text() != entry.text());
    const std::string_view translation = found->text();
    line_form.clear();
    if (changed) {
      line_form = kReviewMark;
      if (!translation.empty()) line_form += ' ';
    }
    line_form += translation;
    bool block = false;
    if (!shares_line && entry.single_line() && found->single_line() &&
        MergesBack(first, text_offset, entry.text().size(), line_form, line_form, scratch)) {
      block = false;
    } else if (const PageNote::Kind fault = block_fault(translation, changed); fault == PageNote::Kind::kNone) {
      block = true;
    } else {
      ++page.summary.left_out;
      note(fault, entry);
      continue;
    }
    if (changed) {
      ++page.summary.changed;
      if (old != nullptr) {
        note(PageNote::Kind::kChanged, entry, old->text());
      } else {
        note(PageNote::Kind::kNotInOldEnglish, entry);
      }
    } else {
      ++page.summary.carried;
    }
    if (block) {
      insert(closing_end, insert_break, true, translation, changed);
    } else {
      insert(first_end, insert_break, false, translation, changed);
    }
  }
  guard_outside_entries(english.size());
  emit(english.substr(at));
  return page;
}

std::string PageNoteText(const PageNote& note) {
  const std::string id(note.id);
  switch (note.kind) {
  case PageNote::Kind::kChanged:
    return Format(Translate("\"%1\" is marked %2: its English text changed since it was translated from: %3"),
                  {id, std::string(kReviewMark), std::string(note.previous)});
  case PageNote::Kind::kNotInOldEnglish:
    return Format(Translate("\"%1\" is marked %2: the old English table has no such entry"),
                  {id, std::string(kReviewMark)});
  case PageNote::Kind::kSharedLine:
    return Format(Translate("the translation of \"%1\" was left out: its text shares a line with another entry's; "
                            "write it into the table by hand"),
                  {id});
  case PageNote::Kind::kBlockLine:
    return Format(Translate("the translation of \"%1\" was left out: a line of it is \"%2\", which would end its "
                            "block; write it into the table by hand"),
                  {id, std::string(kBlockClose)});
  case PageNote::Kind::kMarkupInText:
    return Format(Translate("the translation of \"%1\" was left out: its English text holds markup, so the merge "
                            "cannot tell where it ends; write it into the table by hand"),
                  {id});
  case PageNote::Kind::kTooLong:
    return Format(Translate("the translation of \"%1\" was left out: with its entry it is longer than the merge "
                            "takes in one block (%2 bytes); write it into the table by hand"),
                  {id, std::to_string(kBlockBytes)});
  case PageNote::Kind::kNone: break;
  case PageNote::Kind::kNotGuarded:
    if (note.id.empty()) {
      return Translate("this line holds \"<text>\" outside any entry, and merged as it stands the page would take "
                       "the line below it into it");
    }
    return Format(Translate("\"%1\" is untranslated and its text could not be guarded: merged as it stands, the page "
                            "changes it"),
                  {id});
  }
  return std::string();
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
