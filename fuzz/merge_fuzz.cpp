// libFuzzer target for the merge: the input's bytes are a page, merged in
// code pages 932 and 65001.
//
// Checked for every input:
// - the pass neither crashes nor reads or writes out of bounds (ASan, UBSan);
// - it gives one output line per input line less the consumed translations,
//   is_last on the last line only;
// - each merge takes a "<text>" line and the line right below it, whose
//   trimmed text does not begin with "<", and every "<text>" line that was
//   not merged had markup below it or was the last line;
// - every line the merge did not touch comes out byte for byte;
// - a merged line, its untranslated text, replacement count and first
//   offset are what MergeTranslationLine and the literal steps of the merge
//   (tests/core/naive_merge.h) give;
// - ConvertLines over a LineSource gives the pass's lines joined by CR LF;
// - the filter's cursor (orvane::BufferLineCursor), which lets the pass skip
//   lines without "<text>" bytes and hand plain runs over whole, gives the
//   same lines, and its bytes are the input's with each merged pair replaced
//   by the merged line and the translation line's break;
// - the filter's markup and closing-tag checks, with their shortcuts, say
//   what TagsStand on the whole lines and a search for the closing "<" say;
// - the filter's lean path, which takes the usual "<text>" hit from one scan
//   of each line (BufferLineCursor::TakeElement), gives the same bytes, the
//   same merges and the same warnings as the general path, and each hit it
//   takes is what the model makes of its two lines;
// - the game codes of a text are views into it, in order and apart, and the
//   difference of two texts' codes is the same either way round;
// - a block fold gives the lines the model's literal fold gives, with the
//   breaks of the block's lines, and the whole pass is the model's pass;
// - the "<<<" and ">>>" lines with white space after them that the pass
//   tells of are those the model finds in a mark's place, each once, on
//   every path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/game_codes.h"
#include "cli/markup_checks.h"
#include "cli/diagnostics.h"
#include "core/byte_walk.h"
#include "core/code_page.h"
#include "core/mb_string.h"
#include "core/merge.h"
#include "naive_merge.h"

namespace {

using orvane::CodePage;
using orvane::MbString;
using orvane::MergeEvent;

[[noreturn]] void Fail(const char* what, std::size_t line, unsigned code_page) {
  std::fprintf(stderr, "merge_fuzz: %s (line %zu, code page %u)\n", what, line, code_page);
  std::abort();
}

#define CHECK(condition, line)                                      \
  do {                                                              \
    if (!(condition)) Fail(#condition, (line), code_page.number()); \
  } while (false)

// The lines one by one, none of the cursor's shortcuts.
struct ViewLines {
  const std::vector<orvane::SourceLine>& lines;
  std::size_t next = 0;
  [[nodiscard]] bool HasNext() const noexcept { return next < lines.size(); }
  [[nodiscard]] orvane::SourceLine Next() noexcept {
    position += lines[next].text.size() + lines[next].line_break.size();
    return lines[next++];
  }
  [[nodiscard]] std::size_t Position() const noexcept { return position; }
  std::size_t position = 0;
};

struct Recorded {
  bool block;
  std::size_t end_index;
  std::size_t line_index;
  std::size_t translation_index;
  std::string translation;
  std::string untranslated;
  std::string merged;
  std::ptrdiff_t replacements;
  std::ptrdiff_t first_offset;
};

struct RecordingSink {
  explicit RecordingSink(const CodePage& page) noexcept : code_page(page) {}
  const CodePage& code_page;
  std::vector<Recorded> merges;
  orvane::cli::WarningList warnings;
  std::vector<std::string> out;
  std::vector<bool> last_flags;
  std::string bytes;  // every line with its break, plain runs as they came
  void Merged(const MergeEvent& event) {
    const std::size_t line = static_cast<std::size_t>(event.line_index);
    if (event.outcome.replacements > 0) {
      CHECK(orvane::cli::MarkupStands(event, code_page) ==
                orvane::cli::TagsStand(event.original, event.outcome.merged, code_page),
            line);
      const std::ptrdiff_t tag = orvane::FindBytes(event.original, "<text>", code_page);
      const bool closing = tag >= 0 && orvane::FindCharByte(event.original.substr(static_cast<std::size_t>(tag) + 6),
                                                            '<', code_page) >= 0;
      CHECK(orvane::cli::HasClosingTag(event, code_page) == closing, line);
      // Game codes: views into their text, in order and apart; a text
      // differs from itself in none, and the difference runs both ways.
      for (const std::string_view text : {event.outcome.untranslated, event.translation}) {
        const char* at = text.data();
        for (const std::string_view code : orvane::cli::GameCodes(text, code_page)) {
          CHECK(code.data() >= at && code.data() + code.size() <= text.data() + text.size() && !code.empty(), line);
          at = code.data() + code.size();
        }
        CHECK(orvane::cli::CompareGameCodes(text, text, code_page).empty(), line);
        // The quick look sees every code byte, wherever the blocks fall.
        CHECK(orvane::cli::MayHoldGameCodes(text) == (text.find_first_of("%$\\") != std::string_view::npos), line);
        // They are what a walk by characters finds: at each character's
        // start, the code that begins there, if one does.
        std::vector<std::string_view> walked;
        for (std::size_t at = 0; at < text.size();) {
          const std::vector<std::string_view> rest = orvane::cli::GameCodes(text.substr(at), code_page);
          if (!rest.empty() && rest.front().data() == text.data() + at) {
            walked.push_back(rest.front());
            at += rest.front().size();
          } else {
            at += code_page.IsLeadByte(text[at]) ? 2 : 1;
          }
        }
        CHECK(walked == orvane::cli::GameCodes(text, code_page), line);
      }
      const orvane::cli::CodeDifference there =
          orvane::cli::CompareGameCodes(event.outcome.untranslated, event.translation, code_page);
      const orvane::cli::CodeDifference back =
          orvane::cli::CompareGameCodes(event.translation, event.outcome.untranslated, code_page);
      CHECK(there.missing.size() == back.added.size() && there.added.size() == back.missing.size(), line);
      // Judging asks only whether they differ as multisets, and answers as
      // sorted lists of the codes do.
      std::vector<std::string_view> before_codes = orvane::cli::GameCodes(event.outcome.untranslated, code_page);
      std::vector<std::string_view> after_codes = orvane::cli::GameCodes(event.translation, code_page);
      std::sort(before_codes.begin(), before_codes.end());
      std::sort(after_codes.begin(), after_codes.end());
      CHECK(orvane::cli::GameCodesDiffer(event.outcome.untranslated, event.translation, code_page) ==
                (before_codes != after_codes),
            line);
      CHECK(there.empty() == (before_codes == after_codes), line);
    }
    orvane::cli::JudgeMerge(event, code_page, warnings);
    merges.push_back({event.block, static_cast<std::size_t>(event.end_index),
                      static_cast<std::size_t>(event.line_index), static_cast<std::size_t>(event.translation_index),
                      std::string(event.translation), std::string(event.outcome.untranslated),
                      std::string(event.outcome.merged), event.outcome.replacements, event.outcome.first_offset});
  }
  void BlockNotClosed(std::ptrdiff_t open_index, std::ptrdiff_t /*output_offset*/) {
    orvane::cli::JudgeBlockNotClosed(static_cast<std::size_t>(open_index), warnings);
  }
  std::vector<std::size_t> spaced;
  void SpacedBlockMark(std::ptrdiff_t mark_index, std::ptrdiff_t /*output_offset*/, std::ptrdiff_t open_index) {
    CHECK(open_index < mark_index, static_cast<std::size_t>(mark_index));
    spaced.push_back(static_cast<std::size_t>(mark_index));
    orvane::cli::JudgeSpacedBlockMark(static_cast<std::size_t>(mark_index), open_index, warnings);
  }
  void Line(orvane::SourceLine line, bool is_last) {
    out.emplace_back(line.text);
    last_flags.push_back(is_last);
    bytes.append(line.text);
    bytes.append(line.line_break);
  }
  void PlainRun(orvane::PlainRun run) {
    for (orvane::BufferLineCursor lines(run.bytes); lines.HasNext();) {
      const orvane::SourceLine line = lines.Next();
      out.emplace_back(line.text);
      last_flags.push_back(false);
    }
    bytes.append(run.bytes);
  }
};

// The filter's sink: the usual hits come whole, each held to the model.
struct LeanSink {
  explicit LeanSink(const CodePage& page) noexcept : code_page(page) {}
  const CodePage& code_page;
  std::size_t merges = 0;
  std::size_t element_hits = 0;
  orvane::cli::WarningList warnings;
  std::string bytes;
  void Merged(const MergeEvent& event) {
    orvane::cli::JudgeMerge(event, code_page, warnings);
    ++merges;
  }
  void BlockNotClosed(std::ptrdiff_t open_index, std::ptrdiff_t /*output_offset*/) {
    orvane::cli::JudgeBlockNotClosed(static_cast<std::size_t>(open_index), warnings);
  }
  void SpacedBlockMark(std::ptrdiff_t mark_index, std::ptrdiff_t /*output_offset*/, std::ptrdiff_t open_index) {
    orvane::cli::JudgeSpacedBlockMark(static_cast<std::size_t>(mark_index), open_index, warnings);
  }
  void Line(orvane::SourceLine line, bool /*is_last*/) {
    bytes.append(line.text);
    bytes.append(line.line_break);
  }
  void PlainRun(orvane::PlainRun run) { bytes.append(run.bytes); }
  void ElementMerged(const orvane::ElementHit& hit, std::ptrdiff_t line_index, bool /*is_last*/) {
    const auto line = static_cast<std::size_t>(line_index);
    std::string merged(hit.line.substr(0, hit.text_offset));
    merged.append(hit.translation);
    merged.append("</text>");
    const std::string original(hit.line);
    const std::string translation(hit.translation);
    CHECK(orvane::naive::MergeTranslationLine(original, translation, code_page) == merged, line);
    CHECK(orvane::naive::ExtractUntranslatedText(original, code_page) == hit.untranslated(), line);
    std::string replaced = original;
    CHECK(orvane::naive::Replace(replaced, std::string(hit.untranslated()), translation, code_page) == 1, line);
    CHECK(orvane::naive::Find(original, std::string(hit.untranslated()), code_page) ==
              static_cast<std::ptrdiff_t>(hit.text_offset),
          line);
    orvane::cli::JudgeElementHit(hit, line, code_page, warnings);
    bytes.append(merged);
    bytes.append(hit.line_break);
    ++merges;
    ++element_hits;
  }
};

class StringsLineSource : public orvane::LineSource {
public:
  explicit StringsLineSource(const std::vector<std::string_view>& lines) : lines_(lines) {}
  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(lines_.size()); }
  MbString Line(std::ptrdiff_t index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) std::abort();
    return MbString(lines_[static_cast<std::size_t>(index)]);
  }

private:
  const std::vector<std::string_view>& lines_;
};

void CheckPage(const std::vector<orvane::SourceLine>& source_lines, std::string_view buffer,
               const CodePage& code_page) {
  std::vector<std::string_view> lines;
  for (const orvane::SourceLine& line : source_lines) lines.push_back(line.text);
  RecordingSink sink(code_page);
  ViewLines cursor{source_lines};
  orvane::MergeScratch scratch;
  orvane::RunMergePass(cursor, code_page, sink, scratch);

  const std::size_t n = lines.size();
  const std::vector<std::string> strings(lines.begin(), lines.end());
  // The folded lines of each block, as the model makes them.
  std::vector<std::vector<std::string>> folds;
  std::size_t consumed = 0;
  for (const Recorded& merge : sink.merges) {
    std::vector<std::string> fold;
    if (merge.block) {
      std::size_t end = 0;
      std::ptrdiff_t unclosed = -1;
      fold = orvane::naive::FoldBlock(strings, merge.line_index, code_page, orvane::kBlockBytes, end, unclosed);
      CHECK(!fold.empty() && end == merge.end_index, merge.line_index);
      consumed += merge.end_index - merge.line_index - fold.size();
    } else {
      CHECK(merge.end_index == merge.line_index + 2, merge.line_index);
      consumed += 1;
    }
    folds.push_back(std::move(fold));
  }
  CHECK(sink.out.size() == n - consumed, n);
  for (std::size_t k = 0; k < sink.last_flags.size(); ++k) CHECK(sink.last_flags[k] == (k + 1 == sink.out.size()), k);

  // Walk the input alongside the output.
  std::size_t next_merge = 0;
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i, ++k) {
    CHECK(k < sink.out.size(), i);
    const std::string_view line = lines[i];
    if (next_merge < sink.merges.size() && sink.merges[next_merge].line_index == i && sink.merges[next_merge].block) {
      // A fold: the model's lines, and the lines it consumed are gone.
      const std::vector<std::string>& fold = folds[next_merge];
      const Recorded& merge = sink.merges[next_merge++];
      CHECK(orvane::IsTextLine(line, code_page), i);
      for (std::size_t m = 0; m < fold.size(); ++m) CHECK(k + m < sink.out.size() && sink.out[k + m] == fold[m], i);
      k += fold.size() - 1;
      i = merge.end_index - 1;
      continue;
    }
    if (next_merge < sink.merges.size() && sink.merges[next_merge].line_index == i) {
      const Recorded& merge = sink.merges[next_merge++];
      CHECK(merge.translation_index == i + 1 && i + 1 < n, i);
      CHECK(orvane::IsTextLine(line, code_page), i);
      const std::string_view candidate = orvane::TrimLeftBytes(lines[i + 1]);
      CHECK(merge.translation == candidate, i);
      CHECK(!orvane::IsMarkup(candidate), i);
      CHECK(sink.out[k] == merge.merged, i);
      CHECK(orvane::MergeTranslationLine(MbString(line), MbString(candidate), code_page).view() == merge.merged, i);
      CHECK(orvane::naive::MergeTranslationLine(std::string(line), std::string(candidate), code_page) == merge.merged,
            i);
      CHECK(orvane::naive::ExtractUntranslatedText(std::string(line), code_page) == merge.untranslated, i);
      std::string replaced(line);
      CHECK(orvane::naive::Replace(replaced, merge.untranslated, candidate, code_page) == merge.replacements, i);
      CHECK(merge.first_offset ==
                (merge.untranslated.empty() ? -1 : orvane::naive::Find(line, merge.untranslated, code_page)),
            i);
      ++i;  // the translation line is consumed
    } else {
      // Untouched: byte for byte, and it had to be left alone.
      CHECK(sink.out[k] == line, i);
      if (i + 1 < n && orvane::IsTextLine(line, code_page)) {
        CHECK(orvane::IsMarkup(orvane::TrimLeftBytes(lines[i + 1])), i);
      }
    }
  }
  CHECK(k == sink.out.size() && next_merge == sink.merges.size(), n);

  std::string joined;
  for (std::size_t j = 0; j < sink.out.size(); ++j) {
    if (j > 0) joined += "\r\n";
    joined += sink.out[j];
  }
  StringsLineSource source(lines);
  CHECK(orvane::ConvertLines(source, code_page).view() == joined, n);
  std::set<std::size_t> model_spaced;
  CHECK(orvane::naive::ConvertLines(strings, code_page, orvane::kBlockBytes, &model_spaced) == joined, n);
  std::vector<std::size_t> spaced = sink.spaced;
  std::sort(spaced.begin(), spaced.end());
  CHECK(spaced == std::vector<std::size_t>(model_spaced.begin(), model_spaced.end()), n);

  // The filter's cursor, with its pre-scan and its plain runs, gives the
  // same lines, and its bytes are the input's with each merged pair replaced
  // by the merged line and the translation line's break.
  std::string expected_bytes;
  next_merge = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (next_merge < sink.merges.size() && sink.merges[next_merge].line_index == i && sink.merges[next_merge].block) {
      // Each folded line ends with the break of its block line, the last
      // with that of ">>>".
      const std::vector<std::string>& fold = folds[next_merge];
      const Recorded& merge = sink.merges[next_merge++];
      for (std::size_t m = 0; m < fold.size(); ++m) {
        expected_bytes += fold[m];
        expected_bytes += m + 1 < fold.size() ? source_lines[merge.translation_index + m].line_break
                                              : source_lines[merge.end_index - 1].line_break;
      }
      i = merge.end_index - 1;
      continue;
    }
    if (next_merge < sink.merges.size() && sink.merges[next_merge].line_index == i) {
      expected_bytes += sink.merges[next_merge++].merged;
      expected_bytes += source_lines[++i].line_break;
    } else {
      expected_bytes += source_lines[i].text;
      expected_bytes += source_lines[i].line_break;
    }
  }
  CHECK(sink.bytes == expected_bytes, n);
  RecordingSink buffer_sink(code_page);
  orvane::BufferLineCursor buffer_lines(buffer);
  orvane::RunMergePass(buffer_lines, code_page, buffer_sink, scratch);
  CHECK(buffer_sink.out == sink.out, n);
  CHECK(buffer_sink.merges.size() == sink.merges.size(), n);
  CHECK(buffer_sink.bytes == expected_bytes, n);
  CHECK(buffer_sink.spaced == sink.spaced, n);
  CHECK(buffer_lines.taken() == n, n);

  // Where the filter cuts a page that no plain line cuts: the two parts
  // merged apart give the whole page's merge.
  const std::size_t cut = orvane::LastFreshLineStart(buffer, code_page);
  CHECK(cut <= buffer.size() && (cut == 0 || buffer[cut - 1] == '\n'), cut);
  std::string parts;
  for (const std::string_view part : {buffer.substr(0, cut), buffer.substr(cut)}) {
    LeanSink part_sink(code_page);
    orvane::BufferLineCursor part_lines(part);
    orvane::RunMergePass(part_lines, code_page, part_sink, scratch);
    parts += part_sink.bytes;
  }
  CHECK(parts == expected_bytes, cut);

  // The lean path gives what the general one gives, warnings included.
  LeanSink lean_sink(code_page);
  orvane::BufferLineCursor lean_lines(buffer);
  orvane::RunMergePass(lean_lines, code_page, lean_sink, scratch);
  CHECK(lean_sink.bytes == expected_bytes, n);
  CHECK(lean_sink.merges == sink.merges.size(), n);
  CHECK(lean_lines.taken() == n, n);
  CHECK(lean_sink.warnings.size() == buffer_sink.warnings.size(), n);
  for (std::size_t w = 0; w < lean_sink.warnings.size(); ++w) {
    CHECK(lean_sink.warnings[w].kind == buffer_sink.warnings[w].kind, lean_sink.warnings[w].line_index);
    CHECK(lean_sink.warnings[w].line_index == buffer_sink.warnings[w].line_index, lean_sink.warnings[w].line_index);
    CHECK(orvane::cli::WarningText(1, lean_sink.warnings[w]) == orvane::cli::WarningText(1, buffer_sink.warnings[w]),
          lean_sink.warnings[w].line_index);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A line ends at LF, a CR just before it belongs to the break, and a
  // final LF does not begin an empty line.
  std::vector<orvane::SourceLine> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    const std::size_t text_end = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
    lines.emplace_back(bytes.substr(start, text_end - start), bytes.substr(text_end, end + 1 - text_end));
    start = end + 1;
  }
  static const CodePage kSjis = CodePage::FromNumber(932);
  static const CodePage kUtf8 = CodePage::FromNumber(65001);
  CheckPage(lines, bytes, kSjis);
  CheckPage(lines, bytes, kUtf8);
  return 0;
}
