// The page's way into the merge: one call per "Execute", on the bytes of the
// box or of an opened file, with the filter's warnings and counts.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/page.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"
#include "i18n/messages.h"

namespace {

using emscripten::val;
using orvane::CodePage;
using orvane::SourceLine;

// The lines of the box as the desktop dialog counts them: a final line break
// leaves an empty last line, and an empty box holds one empty line.
class BoxLines {
public:
  explicit BoxLines(std::string_view bytes) noexcept
      : lines_(bytes), empty_last_(bytes.empty() || bytes.back() == '\n'), end_(bytes.data() + bytes.size()) {}

  [[nodiscard]] bool HasNext() const noexcept { return lines_.HasNext() || empty_last_; }
  [[nodiscard]] SourceLine Next() noexcept {
    if (lines_.HasNext()) return lines_.Next();
    empty_last_ = false;
    return SourceLine(std::string_view(end_, 0));
  }
  [[nodiscard]] std::ptrdiff_t FirstTextTagBytes(std::string_view line) noexcept {
    return line.empty() ? -1 : lines_.FirstTextTagBytes(line);
  }
  [[nodiscard]] orvane::PlainRun TakePlainRun() noexcept { return lines_.TakePlainRun(); }
  /// Lines counted as orvane-merge counts them: the empty last line is not one.
  [[nodiscard]] std::size_t taken() const noexcept { return lines_.taken(); }

private:
  orvane::BufferLineCursor lines_;
  bool empty_last_;
  const char* end_;
};

// Lines go out with the break they came with, as the filter writes them; in
// the box that is the dialog's join, since only the last line has none.
struct PageSink {
  const CodePage& code_page;
  std::string& out;
  orvane::cli::WarningList warnings;
  std::vector<std::size_t> output_lines;  // where the line of each warning stands in `out`, from 0
  std::size_t lines_out = 0;
  std::size_t merged = 0;
  std::size_t not_applied = 0;

  void Merged(const orvane::MergeEvent& event) {
    if (orvane::cli::JudgeMerge(event, code_page, warnings)) {
      ++merged;
    } else {
      ++not_applied;
    }
    // The merged line is the next one out.
    output_lines.resize(warnings.size(), lines_out);
  }
  void Line(SourceLine line, bool /*is_last*/) {
    out.append(line.text);
    out.append(line.line_break);
    ++lines_out;
  }
  void PlainRun(orvane::PlainRun run) {
    out.append(run.bytes);
    lines_out += run.line_count;
  }
};

template <class Lines>
val MergeBytes(std::string_view bytes, const CodePage& code_page) {
  std::string out;
  out.reserve(bytes.size());
  PageSink sink{code_page, out, {}, {}};
  Lines lines(bytes);
  orvane::MergeScratch scratch;
  orvane::RunMergePass(lines, code_page, sink, scratch);

  // Every warning: the page draws only the rows in view, however many.
  val warnings = val::array();
  for (std::size_t k = 0; k < sink.warnings.size(); ++k) {
    const orvane::cli::Warning& warning = sink.warnings[k];
    val item = val::object();
    item.set("line", val(static_cast<double>(warning.line_index + 1)));
    item.set("outputLine", val(static_cast<double>(sink.output_lines[k] + 1)));
    item.set("text", val(orvane::cli::WarningText(warning.line_index + 1, warning)));
    warnings.call<void>("push", item);
  }
  val result = val::object();
  // A copy the page owns, so that the next call may reuse this memory.
  result.set("bytes",
             val::global("Uint8Array")
                 .new_(emscripten::typed_memory_view(out.size(), reinterpret_cast<const unsigned char*>(out.data()))));
  result.set("lines", val(static_cast<double>(lines.taken())));
  result.set("merged", val(static_cast<double>(sink.merged)));
  result.set("notApplied", val(static_cast<double>(sink.not_applied)));
  // The filter's own summary line, plural forms and all.
  result.set("summary", val(orvane::cli::SummaryText(lines.taken(), sink.merged, sink.not_applied)));
  result.set("warningCount", val(static_cast<double>(sink.warnings.size())));
  result.set("warningCountText",
             val(orvane::i18n::Format(orvane::i18n::TranslatePlural("%1 warning", "%1 warnings",
                                                                    static_cast<unsigned long>(sink.warnings.size())),
                                      {std::to_string(sink.warnings.size())})));
  result.set("warnings", warnings);
  return result;
}

// `input` is a Uint8Array. `as_box` takes its lines as the dialog's box does;
// otherwise as orvane-merge reads a file. Running out of memory gives
// { outOfMemory: true } and nothing else, so the page keeps what it has; the
// worker words it.
val Merge(val input, unsigned code_page_number, bool as_box) {
  try {
    std::string bytes(input["length"].as<std::size_t>(), '\0');
    val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<unsigned char*>(bytes.data())))
        .call<void>("set", input);
    const CodePage code_page = CodePage::FromNumber(code_page_number);
    return as_box ? MergeBytes<BoxLines>(bytes, code_page) : MergeBytes<orvane::BufferLineCursor>(bytes, code_page);
  } catch (const std::bad_alloc&) {
    val result = val::object();
    result.set("outOfMemory", val(true));
    return result;
  }
}

// Warnings in `language` ("ja", "en") from now on, as the page speaks.
void SetLanguage(const std::string& language) { orvane::i18n::UseLanguage(language); }

// The bytes of a Uint8Array, or nothing for null and undefined.
std::optional<std::string> BytesOf(val array) {
  if (array.isNull() || array.isUndefined()) return std::nullopt;
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<unsigned char*>(bytes.data())))
      .call<void>("set", array);
  return bytes;
}

// A copy of `bytes` the page owns, so that the next call may reuse this
// memory.
val OwnedBytes(std::string_view bytes) {
  return val::global("Uint8Array")
      .new_(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
}

// orvane-page for the page: the tables as UTF-8 Uint8Arrays (the page
// decodes each from its own encoding); `translations` and `old_english` may
// be null or undefined. Gives { bytes, entries, carried, changed,
// newEntries, gone, leftOut }, the page as UTF-8 for merge(bytes, 65001),
// or { outOfMemory: true } and nothing else.
val MakePageFromTables(val english, val translations, val old_english) {
  try {
    const std::optional<std::string> english_bytes = BytesOf(english);
    const std::optional<std::string> translation_bytes = BytesOf(translations);
    const std::optional<std::string> old_bytes = BytesOf(old_english);
    const auto view = [](const std::optional<std::string>& bytes) {
      return bytes ? std::optional<std::string_view>(*bytes) : std::nullopt;
    };
    const orvane::cli::Page page =
        orvane::cli::MakePage(english_bytes.value_or(std::string()), view(translation_bytes), view(old_bytes));
    val result = val::object();
    result.set("bytes", OwnedBytes(page.text));
    const orvane::cli::PageSummary& summary = page.summary;
    result.set("entries", val(static_cast<double>(summary.entries)));
    result.set("carried", val(static_cast<double>(summary.carried)));
    result.set("changed", val(static_cast<double>(summary.changed)));
    result.set("newEntries", val(static_cast<double>(summary.new_entries)));
    result.set("gone", val(static_cast<double>(summary.gone)));
    result.set("leftOut", val(static_cast<double>(summary.left_out)));
    result.set("summary", val(orvane::cli::PageSummaryText(summary)));
    return result;
  } catch (const std::bad_alloc&) {
    val result = val::object();
    result.set("outOfMemory", val(true));
    return result;
  }
}

// Whether a table (a UTF-8 Uint8Array) has an entry with a text, as
// orvane-page asks before it makes a page of it.
bool HasEntries(val table) {
  const std::optional<std::string> bytes = BytesOf(table);
  if (!bytes) return false;
  const std::vector<orvane::cli::TableEntry> entries = orvane::cli::ReadTableEntries(*bytes);
  return std::any_of(entries.begin(), entries.end(),
                     [](const orvane::cli::TableEntry& entry) { return entry.has_text; });
}

/// Bytes the page will not show as text: a NUL among the first
/// `kTextSniffBytes` of a file, as git and grep tell a binary file. No code
/// page the page reads puts a NUL in text, and a box of control characters
/// helps nobody. `head` is a Uint8Array, the file's first bytes.
constexpr std::size_t kTextSniffBytes = 64 * 1024;
bool LooksBinary(val head) {
  const std::optional<std::string> bytes = BytesOf(head);
  return bytes && bytes->substr(0, kTextSniffBytes).find('\0') != std::string::npos;
}

// The code pages orvane-merge knows, in its order: { codePage, name, label }.
val Encodings() {
  val list = val::array();
  for (const orvane::KnownEncoding& encoding : orvane::KnownEncodings()) {
    val item = val::object();
    item.set("codePage", val(encoding.code_page));
    item.set("name", val(std::string(encoding.name)));
    item.set("label", val(std::string(encoding.converter_name)));
    list.call<void>("push", item);
  }
  return list;
}

}  // namespace

EMSCRIPTEN_BINDINGS(orvane) {
  emscripten::function("merge", &Merge);
  emscripten::function("encodings", &Encodings);
  emscripten::function("setLanguage", &SetLanguage);
  emscripten::function("makePage", &MakePageFromTables);
  emscripten::function("hasEntries", &HasEntries);
  emscripten::function("looksBinary", &LooksBinary);
  emscripten::constant("textSniffBytes", static_cast<double>(kTextSniffBytes));
}
