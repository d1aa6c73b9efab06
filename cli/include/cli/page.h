// Making a wiki page from the game's text tables: the English table line by
// line, with the translation of each entry on the line below its "<text>"
// line, ready to be folded back by the merge. Tables and page are UTF-8 here;
// the front ends convert at their edges.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

/// One entry of a table: a <string id="ID"> element and the content of the
/// first <text> element inside it.
struct TableEntry {
  std::string_view id;
  std::string_view text;       // between "<text>" and "</text>", as it stands
  std::size_t line_index = 0;  // of the "<text>" line, from 0
  bool has_text = false;       // false when the element has no <text>...</text>
  [[nodiscard]] bool single_line() const noexcept { return text.find('\n') == std::string_view::npos; }
};

/// The entries of `table` in order, as views into it. Comments (<!-- -->)
/// are skipped; an id is given in double or single quotes.
[[nodiscard]] std::vector<TableEntry> ReadTableEntries(std::string_view table);

struct PageSummary {
  std::size_t entries = 0;      // of the English table
  std::size_t carried = 0;      // translations written as they are
  std::size_t changed = 0;      // translations written with the review mark
  std::size_t new_entries = 0;  // English entries without a translation
  std::size_t gone = 0;         // translations whose id the English table no longer has
  // Translations not written: the English text or the translation spans
  // several lines, or the merge would not give the translation back as it
  // stands (markup in it, leading white space, an English text that is
  // also found inside its tags, several entries on one line).
  std::size_t left_out = 0;
};

/// The summary line orvane-page prints and the web page shows, in the
/// messages' language: "3 entries: 2 carried, 1 changed, 0 new, 0 gone, 0 left out".
[[nodiscard]] std::string PageSummaryText(const PageSummary& summary);

struct Page {
  std::string text;
  PageSummary summary;
};

/// The page for `english`: its lines as they stand and, below the "<text>"
/// line of each entry, the translation of the same id from `translations`
/// (an id given twice: its entries in turn). With `old_english`, a translation whose
/// English text is not the one of that table (or whose id it lacks) gets
/// kReviewMark and a space before it. A translation line ends with the
/// break of the line above it.
[[nodiscard]] Page MakePage(std::string_view english, std::optional<std::string_view> translations,
                            std::optional<std::string_view> old_english);

}  // namespace orvane::cli
