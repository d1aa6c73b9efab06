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
#include "core/box_lines.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"
#include "i18n/messages.h"

namespace {

using emscripten::val;
using orvane::CodePage;
using orvane::SourceLine;

// The lines of the box as the desktop dialog counts them.
using BoxLines = orvane::BoxLineCursor;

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
  void BlockNotClosed(std::ptrdiff_t open_index, std::ptrdiff_t output_offset) {
    orvane::cli::JudgeBlockNotClosed(static_cast<std::size_t>(open_index), warnings);
    output_lines.resize(warnings.size(), lines_out + static_cast<std::size_t>(output_offset));
  }
  void SpacedBlockMark(std::ptrdiff_t mark_index, std::ptrdiff_t output_offset, std::ptrdiff_t open_index) {
    orvane::cli::JudgeSpacedBlockMark(static_cast<std::size_t>(mark_index), open_index, warnings);
    output_lines.resize(warnings.size(), lines_out + static_cast<std::size_t>(output_offset));
  }
};

// "N things": `count` in the plural form TranslatePlural gave for it (called
// where its texts stand, for the catalogue's extraction to find them).
val CountText(const char* plural_form, std::size_t count) {
  return val(orvane::i18n::Format(plural_form, {std::to_string(count)}));
}

// The input of mergeInput, written by the worker in place, and its output,
// which the worker reads in place: a page of 100 MB is never copied between
// the worker's memory and this one.
std::string g_input;
std::string g_output;

// The merge of `bytes` into `out`, and what it says, without the bytes.
template <class Lines>
val MergeBytes(std::string_view bytes, const CodePage& code_page, std::string& out) {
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
  result.set("lines", val(static_cast<double>(lines.taken())));
  result.set("merged", val(static_cast<double>(sink.merged)));
  result.set("notApplied", val(static_cast<double>(sink.not_applied)));
  // The filter's own summary line, plural forms and all.
  result.set("summary", val(orvane::cli::SummaryText(lines.taken(), sink.merged, sink.not_applied)));
  result.set("warningCount", val(static_cast<double>(sink.warnings.size())));
  result.set("warningCountText",
             CountText(orvane::i18n::TranslatePlural("%1 warning", "%1 warnings",
                                                     static_cast<unsigned long>(sink.warnings.size())),
                       sink.warnings.size()));
  result.set("warnings", warnings);
  return result;
}

// What a call gives when it ran out of memory.
val OutOfMemory() {
  val result = val::object();
  result.set("outOfMemory", val(true));
  return result;
}

// merge() of `bytes` into `out`.
val MergeInto(std::string_view bytes, unsigned code_page_number, bool as_box, std::string& out) {
  const CodePage code_page = CodePage::FromNumber(code_page_number);
  return as_box ? MergeBytes<BoxLines>(bytes, code_page, out)
                : MergeBytes<orvane::BufferLineCursor>(bytes, code_page, out);
}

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

// `input` is a Uint8Array. `as_box` takes its lines as the dialog's box does;
// otherwise as orvane-merge reads a file. Running out of memory gives
// { outOfMemory: true } and nothing else, so the page keeps what it has; the
// worker words it.
val Merge(val input, unsigned code_page_number, bool as_box) {
  try {
    const std::string bytes = BytesOf(input).value_or(std::string());
    std::string out;
    val result = MergeInto(bytes, code_page_number, as_box, out);
    result.set("bytes", OwnedBytes(out));
    return result;
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

// mergeInput's input, `byte_length` bytes to be written in place (a
// Uint8Array over this module's memory, good until the next call into it);
// null when there is no memory for them.
val InputBuffer(double byte_length) {
  std::string().swap(g_output);
  try {
    g_input.resize(static_cast<std::size_t>(byte_length));
  } catch (const std::bad_alloc&) {
    std::string().swap(g_input);
    return val::null();
  }
  return val(emscripten::typed_memory_view(g_input.size(), reinterpret_cast<unsigned char*>(g_input.data())));
}

// merge() of what inputBuffer was given, the input let go of then; its
// bytes are read with outputBytes.
val MergeInput(unsigned code_page_number, bool as_box) {
  try {
    val result = MergeInto(g_input, code_page_number, as_box, g_output);
    std::string().swap(g_input);
    return result;
  } catch (const std::bad_alloc&) {
    std::string().swap(g_input);
    std::string().swap(g_output);
    return OutOfMemory();
  }
}

// The bytes of the last mergeInput, in place (good until the next call
// into this module).
val OutputBytes() {
  return val(emscripten::typed_memory_view(g_output.size(), reinterpret_cast<const unsigned char*>(g_output.data())));
}

// Warnings in `language` ("ja", "en") from now on, as the page speaks.
void SetLanguage(const std::string& language) { orvane::i18n::UseLanguage(language); }

// How the page is to decode a table's bytes (a Uint8Array), by the rule
// orvane-page reads tables by: { codePage, skip } (decode from byte `skip`
// on), or { refused: "utf16" } or { refused: "noEncoding" }. `fallback`, the
// code page chosen for files, stands where orvane-page asks for one.
val ReadTableBytes(val table, unsigned fallback) {
  const std::optional<std::string> bytes = BytesOf(table);
  const orvane::cli::TableBytes how =
      orvane::cli::ClassifyTableBytes(bytes.value_or(std::string()), std::nullopt, fallback);
  val result = val::object();
  switch (how.kind) {
  case orvane::cli::TableBytes::Kind::kRead:
    result.set("codePage", val(how.code_page));
    result.set("skip", val(static_cast<double>(how.skip)));
    break;
  case orvane::cli::TableBytes::Kind::kUtf16: result.set("refused", val(std::string("utf16"))); break;
  case orvane::cli::TableBytes::Kind::kNoEncoding: result.set("refused", val(std::string("noEncoding"))); break;
  }
  return result;
}

// orvane-page for the page: the tables as UTF-8 Uint8Arrays (the page
// decodes each as readTableBytes says); `translations` and `old_english`
// may be null or undefined; `english_code_page` is the one the English
// table was read in. Gives { bytes, entries, carried, changed, newEntries,
// gone, leftOut, summary, notes, noteCountText }, the page as UTF-8 for
// merge(bytes, 65001); or { refused: { kind, table, line, text } } for a
// table orvane-page refuses (kind "crOnly", "noEntries" or "unreadable";
// table 0 English, 1 translations, 2 old English); or { outOfMemory: true }
// and nothing else.
// Each note is { line, outputLine, text }, as a warning of merge() is: the
// page is what the box shows, so both lines are its line in the page.
val MakePageFromTables(val english, val translations, val old_english, unsigned english_code_page) {
  try {
    const std::optional<std::string> tables[] = {BytesOf(english), BytesOf(translations), BytesOf(old_english)};
    std::optional<orvane::cli::TableRead> reads[std::size(tables)];
    for (std::size_t k = 0; k < std::size(tables); ++k) {
      if (!tables[k] && k > 0) continue;
      const std::string_view table = tables[k] ? std::string_view(*tables[k]) : std::string_view();
      const orvane::cli::TableRead& read = reads[k].emplace(orvane::cli::ReadTable(table));
      const orvane::cli::TableRefusal refusal = orvane::cli::RefusalOf(table, read);
      if (refusal == orvane::cli::TableRefusal::kNone) continue;
      val refused = val::object();
      // Too large a table is told as one that cannot be read, with the reason.
      refused.set("kind", val(std::string(refusal == orvane::cli::TableRefusal::kCrOnly      ? "crOnly"
                                          : refusal == orvane::cli::TableRefusal::kNoEntries ? "noEntries"
                                                                                             : "unreadable")));
      refused.set("table", val(static_cast<double>(k)));
      if (refusal == orvane::cli::TableRefusal::kUnterminated) {
        refused.set("line", val(static_cast<double>(read.faults.back().line_index + 1)));
        refused.set("text", val(orvane::cli::TableFaultText(read.faults.back())));
      } else if (refusal == orvane::cli::TableRefusal::kTooLarge) {
        refused.set("line", val(1.0));
        refused.set("text", val(orvane::cli::TableRefusalText(refusal)));
      }
      val result = val::object();
      result.set("refused", refused);
      return result;
    }
    const auto read = [&](std::size_t k) {
      return tables[k] ? std::optional<orvane::cli::ReadTableText>({*tables[k], &*reads[k]}) : std::nullopt;
    };
    // The page is UTF-8, as orvane-page --encoding=utf-8 writes it.
    orvane::cli::PageOutput output;
    if (english_code_page != 65001) output.declared_encoding = orvane::FindKnownEncoding(65001)->converter_name;
    const orvane::cli::Page page = orvane::cli::MakePage(*read(0), read(1), read(2), output);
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
    // What orvane-page says of each entry, with its line in the page.
    val notes = val::array();
    for (const orvane::cli::PageNote& note : page.notes) {
      val item = val::object();
      item.set("line", val(static_cast<double>(note.page_line_index + 1)));
      item.set("outputLine", val(static_cast<double>(note.page_line_index + 1)));
      item.set("text", val(orvane::cli::PageNoteText(note)));
      notes.call<void>("push", item);
    }
    result.set("notes", notes);
    result.set("noteCountText", CountText(orvane::i18n::TranslatePlural("%1 note", "%1 notes",
                                                                        static_cast<unsigned long>(page.notes.size())),
                                          page.notes.size()));
    return result;
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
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
  emscripten::function("inputBuffer", &InputBuffer);
  emscripten::function("mergeInput", &MergeInput);
  emscripten::function("outputBytes", &OutputBytes);
  emscripten::function("encodings", &Encodings);
  emscripten::function("setLanguage", &SetLanguage);
  emscripten::function("makePage", &MakePageFromTables);
  emscripten::function("readTableBytes", &ReadTableBytes);
  emscripten::function("looksBinary", &LooksBinary);
  emscripten::constant("textSniffBytes", static_cast<double>(kTextSniffBytes));
}
