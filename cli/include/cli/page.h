// Making a wiki page from the game's text tables: the English table line by
// line, with the translation of each entry below it, ready to be folded back
// by the merge. Tables and page are UTF-8 here; the front ends convert at
// their edges.
//
// An entry whose text stands on its "<text>" line gets its translation on
// the line below, as translators have always written it. Any other entry
// that needs one, an entry over several lines, a translation over several
// lines or one the line form would not give back, gets a block after the
// line that closes its text: a line "<<<", the text's lines as they stand,
// and a line ">>>". Merged untouched, the page gives back the English table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

/// One entry of a table: a <string id="ID"> element and the content of the
/// first <text> element inside it, as views into the table, in 24 bytes
/// (a table may hold a million of them; it is below kMaxTableBytes).
struct TableEntry {
  [[nodiscard]] std::string_view id() const noexcept { return {id_data, id_byte_length}; }
  /// Between "<text>" and "</text>", as it stands.
  [[nodiscard]] std::string_view text() const noexcept { return {id_data + text_offset, text_byte_length}; }
  /// False when the element has no <text>...</text>.
  [[nodiscard]] bool has_text() const noexcept { return (line_and_flag & kHasText) != 0; }
  /// Of the "<text>" line, from 0.
  [[nodiscard]] std::size_t line_index() const noexcept { return line_and_flag & ~kHasText; }
  [[nodiscard]] bool single_line() const noexcept { return text().find('\n') == std::string_view::npos; }

  void SetId(std::string_view id) noexcept {
    id_data = id.data();
    id_byte_length = static_cast<std::uint32_t>(id.size());
  }
  /// After SetId: the text stands after the id in the table.
  void SetText(std::string_view text, std::size_t line_index) noexcept {
    text_offset = static_cast<std::uint32_t>(text.data() - id_data);
    text_byte_length = static_cast<std::uint32_t>(text.size());
    line_and_flag = static_cast<std::uint32_t>(line_index) | kHasText;
  }

private:
  static constexpr std::uint32_t kHasText = 0x80000000U;
  const char* id_data = "";
  std::uint32_t id_byte_length = 0;
  std::uint32_t text_offset = 0;  // from id_data
  std::uint32_t text_byte_length = 0;
  std::uint32_t line_and_flag = 0;  // line_index and, in the top bit, has_text
};

/// Something in a table that keeps an entry from being read as written.
enum class TableFaultKind {
  kNoEndTag,      // no "</string>" before the next entry began: read up to it
  kNoTextEnd,     // a "<text>" with no "</text>" in its entry: no text read
  kNoId,          // a <string> element without an id: not read
  kUnterminated,  // a comment, CDATA section, processing instruction or tag never closed: nothing after it read
};

struct TableFault {
  TableFaultKind kind = TableFaultKind::kNoEndTag;
  std::size_t line_index = 0;  // where the element or markup begins, from 0
  std::string_view id;         // of the entry, when it has one
};

/// A table read as an XML reader reads it, as far as the page needs.
struct TableRead {
  std::vector<TableEntry> entries;
  std::vector<TableFault> faults;  // in table order; kUnterminated, if any, is the last
  [[nodiscard]] bool unterminated() const noexcept {
    return !faults.empty() && faults.back().kind == TableFaultKind::kUnterminated;
  }
};

/// The entries of `table` in order, as views into it, and what kept any of
/// them from being read. Comments, CDATA sections and processing
/// instructions are skipped, between entries and inside them alike; an id
/// is given in double or single quotes, and may hold ">". An entry ends at
/// its "</string>", or where the next entry begins when that comes first.
[[nodiscard]] TableRead ReadTable(std::string_view table);

/// The fault in the messages' language, without its place:
/// "the entry "x" has no </string> before the next entry; ...".
[[nodiscard]] std::string TableFaultText(const TableFault& fault);

/// Why a table, as UTF-8, is no table to make a page from.
enum class TableRefusal {
  kNone,
  kCrOnly,        // its lines end in CR alone: the merge would see one line
  kNoEntries,     // no <string id="..."> with a <text>: an empty, binary or other file
  kUnterminated,  // markup never closed: the rest would be lost without a word
  kTooLarge,      // kMaxTableBytes or more: entries are held in 31-bit lengths
};

/// The largest table a page is made from.
inline constexpr std::size_t kMaxTableBytes = 0x7FFFFFFFU;

/// The refusal in the messages' language, for those without a place
/// (kCrOnly, kNoEntries, kTooLarge).
[[nodiscard]] std::string TableRefusalText(TableRefusal refusal);

/// The refusal of a table as UTF-8, kNone when a page may be made from it.
[[nodiscard]] TableRefusal RefusalOf(std::string_view utf8_table, const TableRead& read);

/// How the bytes of a table are to be read, before any are converted.
struct TableBytes {
  enum class Kind {
    kRead,        // convert bytes from `skip` on from `code_page` to UTF-8
    kUtf16,       // a UTF-16 byte-order mark: not read
    kNoEncoding,  // not UTF-8, and no encoding named for it
  };
  Kind kind = Kind::kRead;
  unsigned code_page = 65001;
  std::size_t skip = 0;  // a UTF-8 byte-order mark
};

/// The one rule for reading a table's bytes: the encoding named for it when
/// there is one; else UTF-8 when it is valid UTF-8 (a byte-order mark
/// dropped); else the encoding its XML declaration names, when this program
/// knows it; else, when it names none, `fallback`, when given. UTF-16 is
/// refused, and so is a table that names an encoding it is not in.
[[nodiscard]] TableBytes ClassifyTableBytes(std::string_view bytes, std::optional<unsigned> named,
                                            std::optional<unsigned> fallback);

/// `page` with its XML declaration naming `encoding_name`: the value
/// replaced, added to a declaration without one, or a declaration put first
/// when there is none.
[[nodiscard]] std::string WithDeclaredEncoding(std::string_view page, std::string_view encoding_name);

struct PageSummary {
  std::size_t entries = 0;      // of the English table
  std::size_t carried = 0;      // translations written as they are
  std::size_t changed = 0;      // translations written with the review mark
  std::size_t new_entries = 0;  // English entries without a translation, or with their English as one
  std::size_t gone = 0;         // translations whose id the English table no longer has
  // Translations that cannot be written where the merge would fold them
  // back: their entry shares a line with another, its English text holds
  // markup, a line of the translation is ">>>", or the two are longer than
  // the merge takes in one block. Each is named in a note.
  std::size_t left_out = 0;
};

/// The summary line orvane-page prints and the web page shows, in the
/// messages' language: "3 entries: 2 carried, 1 changed, 0 new, 0 gone, 0 left out".
[[nodiscard]] std::string PageSummaryText(const PageSummary& summary);

/// What the translator is told of one entry of the page.
struct PageNote {
  enum class Kind {
    kChanged,          // written with the review mark; `previous` is the English it was translated from
    kNotInOldEnglish,  // written with the review mark; the old English table lacks it
    kSharedLine,       // left out: another entry's text shares its lines
    kBlockLine,        // left out: a line of its text is "<<<" or ">>>", which a block cannot hold
    kMarkupInText,     // left out: its English text holds a "<", so the merge cannot find its end
    kTooLong,          // left out: the entry and its block are more than the merge takes as one
    kNotGuarded,       // untranslated (or no entry: empty id), and the merge would take the line below it into it
    kNone,             // nothing to say
  };
  Kind kind = Kind::kChanged;
  std::size_t page_line_index = 0;  // of its "<text>" line in the page, from 0
  std::string_view id;              // a view into the English table, as `previous` is into the old one
  std::string_view previous;
};

/// The note in the messages' language, without its place.
[[nodiscard]] std::string PageNoteText(const PageNote& note);

/// Which table a fault was found in.
enum class TableRole { kEnglish, kTranslations, kOldEnglish };

struct Page {
  std::string text;
  PageSummary summary;
  std::vector<PageNote> notes;  // in page order
  std::vector<std::pair<TableRole, TableFault>> faults;
};

/// A table and what ReadTable read of it, for a page made of tables read
/// once.
struct ReadTableText {
  std::string_view text;
  const TableRead* read = nullptr;
};

/// How MakePage hands the page out.
struct PageOutput {
  /// When not empty, the page's XML declaration names this encoding
  /// (WithDeclaredEncoding), the notes' lines counted with it.
  std::string_view declared_encoding;
  /// When set, the page goes here in pieces, in order, each of whole
  /// characters, and Page::text stays empty.
  std::function<void(std::string_view)> write;
};

/// MakePage of tables already read.
[[nodiscard]] Page MakePage(ReadTableText english, std::optional<ReadTableText> translations,
                            std::optional<ReadTableText> old_english, const PageOutput& output = {});

/// The page for `english`: its lines as they stand, with the translation of
/// each entry from `translations` (an id given twice: its entries in turn)
/// on the line below its "<text>" line or in a block after the line that
/// closes it. An untranslated entry the merge would change gets a block of
/// its English. With `old_english`, a translation whose English text is not
/// the one of that table (or whose id it lacks) gets kReviewMark and a
/// space before it. A translation equal to its English text is none.
[[nodiscard]] Page MakePage(std::string_view english, std::optional<std::string_view> translations,
                            std::optional<std::string_view> old_english);

}  // namespace orvane::cli
