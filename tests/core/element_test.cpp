// The lean path for the usual "<text>" hit: which lines it takes, what it
// makes of them, and that a pass through it gives what the general merge
// gives.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"
#include "test_support.h"

namespace orvane {
namespace {

using test::Escaped;

// Drives TakeElement in two ways from one table of pages. The first test calls it directly, after
// TakePlainRun has moved the cursor to the tag line, and compares the pieces it returns with the
// row. The last runs whole merge passes with two sinks that differ only in whether they accept a
// hit whole, and compares what the sinks collected. A row added to the table is therefore checked
// both ways. A smaller table covers the flag for code bytes.
const CodePage kSjis = CodePage::FromNumber(932);
const CodePage kUtf8 = CodePage::FromNumber(65001);

using Kind = ElementScan::Kind;

struct ElementRow {
  const char* name;
  std::string page;
  Kind kind;
  // kHit: the merged line with its break; kMarkupBelow: the line passed on.
  std::string taken;
  // Held by address, and the address matters: the pass test tells Shift_JIS rows from the others
  // by comparing it with that of kSjis.
  const CodePage* code_page = &kUtf8;
};

// The rows live until the program ends, so references to them and string views into their pages
// stay valid in the tests.
const std::vector<ElementRow>& ElementRows() {
  static const std::vector<ElementRow> rows = {
      {"indented entry", "    <text>Storm lantern</text>\n    \xe9\x98\xb2\xe9\xa2\xa8\n</s>\n", Kind::kHit,
       "    <text>\xe9\x98\xb2\xe9\xa2\xa8</text>\n"},
      {"after plain lines", "<s>\n  <a>\n\t<text>a</text>\n\tB\n", Kind::kHit, "\t<text>B</text>\n"},
      {"CR LF below, LF above", "<text>a</text>\nB\r\nz\n", Kind::kHit, "<text>B</text>\r\n"},
      {"CR LF above, LF below", "<text>a</text>\r\nB\n", Kind::kHit, "<text>B</text>\n"},
      {"translation is the last line", "<text>a</text>\nB", Kind::kHit, "<text>B</text>"},
      {"last line ends in CR, which is text", "<text>a</text>\nB\r", Kind::kHit, "<text>B\r</text>"},
      {"blank translation", "<text>a</text>\n \t\r\nz\n", Kind::kHit, "<text></text>\r\n"},
      {"empty last line below", "<text>a</text>\n\n", Kind::kHit, "<text></text>\n"},
      {"white space before the text stays", "<text>  a b</text>\n  B\n", Kind::kHit, "<text>  B</text>\n"},
      {"text is a tag's letters past \"/text\"", "<text>tex</text>\nB\n", Kind::kOther, ""},
      {"markup below", "<text>a</text>\n  </string>\nz\n", Kind::kMarkupBelow, "<text>a</text>\n"},
      {"markup below, CR LF", "<text>a</text>\r\n<s>\r\n", Kind::kMarkupBelow, "<text>a</text>\r\n"},
      {"markup below as the last line", "<text>a</text>\n</s>", Kind::kMarkupBelow, "<text>a</text>\n"},
      // Everything else is the general merge's.
      {"'>' in the text", "<text>a>b</text>\nB\n", Kind::kOther, ""},
      {"a tag in the text", "<text>a<br/>b</text>\nB\n", Kind::kOther, ""},
      {"'<' in the translation", "<text>a</text>\nX<Y\n", Kind::kOther, ""},
      {"'>' in the translation", "<text>a</text>\nX>Y\n", Kind::kOther, ""},
      {"blanks after the closing tag", "<text>a</text> \nB\n", Kind::kOther, ""},
      {"CR before the CR LF", "<text>a</text>\r\r\nB\n", Kind::kOther, ""},
      {"a tag before \"<text>\"", "<b><text>a</text>\nB\n", Kind::kOther, ""},
      {"text before \"<text>\"", "x<text>a</text>\nB\n", Kind::kOther, ""},
      {"no closing tag", "<text>open\nB\n", Kind::kOther, ""},
      {"another closing tag", "<text>a</b>\nB\n", Kind::kOther, ""},
      {"nothing between the tags", "<text></text>\nB\n", Kind::kOther, ""},
      {"only blanks between the tags", "<text>  </text>\nB\n", Kind::kOther, ""},
      {"the tag line is the last line", "<s>\n<text>a</text>\n", Kind::kOther, ""},
      {"no tag at all", "<s>\n</s>\n", Kind::kOther, ""},
      // Code page 932: 0x81 is a lead byte, whatever follows it.
      {"\"</text>\" inside a character", "<text>\x81</text>\nB\n", Kind::kOther, "", &kSjis},
      {"the same bytes in UTF-8", "<text>\x81</text>\nB\n", Kind::kHit, "<text>B</text>\n"},
      {"translation ends in a lone lead byte", "<text>a</text>\nB\x81\n", Kind::kOther, "", &kSjis},
      {"double-byte text and translation", "<text>\x83\x65\x83\x58</text>\n\x83\x74\n", Kind::kHit,
       "<text>\x83\x74</text>\n", &kSjis},
  };
  return rows;
}

TEST(TakeElementTest, TakesTheUsualHitAndLeavesTheRest) {
  for (const ElementRow& row : ElementRows()) {
    BufferLineCursor lines(row.page);
    // Steps over the lines above the tag, which TakeElement does not do itself. The size of the
    // run is then the tag line's offset in the page: 10 for "after plain lines", 4 bytes and 6.
    const PlainRun run = lines.TakePlainRun();
    const std::size_t taken_before = lines.taken();
    const ElementScan scan = lines.TakeElement(*row.code_page);
    const std::string shown = std::string(row.name) + ": " + Escaped(row.page);
    // Stops the test on a mismatch, because the switch below reads the part of the scan that
    // belongs to the expected kind.
    ASSERT_EQ(scan.kind, row.kind) << shown;
    switch (row.kind) {
    case Kind::kHit: {
      const ElementHit& hit = scan.hit;
      // The kept start reaches past "<text>" to the first byte of the text proper. With two blanks
      // after the tag the offset is 8, and the translation "  B" comes without its own blanks,
      // which gives "<text>  B".
      std::string merged(hit.line.substr(0, hit.text_offset));
      merged += hit.translation;
      merged += "</text>";
      // The break is that of the translation's line: CR LF above and LF below comes out as LF, and
      // a translation at the end of the page without a break leaves the merged line without one.
      merged += hit.line_break;
      EXPECT_EQ(merged, row.taken) << shown;
      // Compares addresses, not contents: the hit has to be a view into the page that starts right
      // where the run ended.
      EXPECT_EQ(hit.line.data(), row.page.data() + run.bytes.size()) << shown;
      // The tag line and its translation.
      EXPECT_EQ(lines.taken(), taken_before + 2) << shown;
      break;
    }
    case Kind::kMarkupBelow:
      EXPECT_EQ(scan.passed.bytes, row.taken) << shown;
      EXPECT_EQ(scan.passed.line_count, 1U) << shown;
      // Only the tag line is taken, so the markup line stays next in the cursor and can be scanned
      // in its turn.
      EXPECT_EQ(lines.taken(), taken_before + 1) << shown;
      break;
    case Kind::kOther:
      // Nothing taken: the next line is still the one after the run.
      EXPECT_EQ(lines.taken(), taken_before) << shown;
      // A run that took the whole page leaves no line to compare.
      if (lines.HasNext()) {
        EXPECT_EQ(lines.Next().text.data(), row.page.data() + run.bytes.size()) << shown;
      }
      break;
    }
  }
}

// The scan notes the bytes the game's codes begin with in either text, and
// only there: not in the tags, nor in the lines after.
TEST(TakeElementTest, NotesCodeBytesInTheTwoTextsOnly) {
  struct Row {
    std::string page;
    bool code_bytes;
  };
  // The code byte stands at either end of a text as well as inside: the backslash is the first
  // byte of its text, and the % after "Sixteen bytes and more, then " is the last, at offset 29.
  // The first and last rows have such bytes only in the third line, which must not set the flag.
  const Row rows[] = {
      {"<text>Heavy</text>\nOmoi\n%s $$A$$ \\n\n", false},
      {"<text>Heavy %d</text>\nOmoi\n", true},
      {"<text>Heavy</text>\nOmoi $$ACTION$$\n", true},
      {"<text>\\n</text>\nOmoi\n", true},
      {"<text>Sixteen bytes and more, then %</text>\nOmoi\n", true},
      {"<text>Heavy</text>\nA translation of some length, then \\\n", true},
      {"<text>Sixteen bytes and more, then none</text>\nA translation of some length, then none\n$\n", false},
  };
  for (const Row& row : rows) {
    BufferLineCursor lines(row.page);
    (void)lines.TakePlainRun();
    const ElementScan scan = lines.TakeElement(kUtf8);
    ASSERT_EQ(scan.kind, Kind::kHit) << Escaped(row.page);
    EXPECT_EQ(scan.hit.code_bytes, row.code_bytes) << Escaped(row.page);
  }
}

// The output and the merges of a pass, line by line; with `Lean`, the pass
// hands the usual hits over whole.
template <bool Lean>
struct BytesSink {
  std::string out;
  std::vector<std::string> merges;  // "line index: untranslated -> translation"
  int element_hits = 0;
  void Merged(const MergeEvent& event) {
    merges.push_back(std::to_string(event.line_index) + ": " + std::string(event.outcome.untranslated) + " -> " +
                     std::string(event.translation));
  }
  void Line(SourceLine line, bool /*is_last*/) {
    out += line.text;
    out += line.line_break;
  }
  // A run carries its own line breaks, so nothing is added between its lines.
  void PlainRun(PlainRun run) { out += run.bytes; }
  // Stands in for both Merged and Line on a hit, so it has to record the merge in the same format
  // and write out the same bytes. The constraint removes it from the general sink, which is how
  // the pass tells the two apart.
  void ElementMerged(const ElementHit& hit, std::ptrdiff_t line_index, bool /*is_last*/) requires Lean {
    ++element_hits;
    merges.push_back(std::to_string(line_index) + ": " + std::string(hit.untranslated()) + " -> " +
                     std::string(hit.translation));
    out += hit.line.substr(0, hit.text_offset);
    out += hit.translation;
    out += "</text>";
    out += hit.line_break;
  }
};

// Were the signature above to stop matching the concept, both sinks would take the general path
// and the comparison below would set that path against itself.
static_assert(pass_internal::ElementSink<BytesSink<true>> && !pass_internal::ElementSink<BytesSink<false>>);

TEST(TakeElementTest, PassGivesWhatTheGeneralMergeGives) {
  // Every row's page, and all of them one after another, where a hit
  // follows a hit and markup follows markup.
  std::vector<std::pair<std::string, const CodePage*>> pages;
  // UTF-8 pages are joined in the first string, Shift_JIS pages in the second.
  std::string all[2];
  for (const ElementRow& row : ElementRows()) {
    pages.emplace_back(row.page, row.code_page);
    std::string& joined = all[row.code_page == &kSjis ? 1 : 0];
    joined += row.page;
    // Without a break here, the next row's first line would run on from this row's last one. The
    // row that ends in a lone CR thus ends in CR LF in the joined page; its own page, added above,
    // still has the CR as text.
    if (!joined.empty() && joined.back() != '\n') joined += '\n';
  }
  pages.emplace_back(all[0], &kUtf8);
  pages.emplace_back(all[1], &kSjis);
  // Reads UTF-8 bytes as Shift_JIS on purpose: 0xE9 becomes a lead byte that swallows the byte
  // after it. No output is prescribed for such text, but both paths must treat it alike.
  pages.emplace_back(all[0] + all[1], &kSjis);
  int element_hits = 0;
  for (const auto& [page, code_page] : pages) {
    // Both passes use the same scratch. The sinks copy what they keep into their own strings, so
    // the second pass cannot alter the first one's results.
    MergeScratch scratch;
    BufferLineCursor lean_lines(page);
    BytesSink<true> lean;
    RunMergePass(lean_lines, *code_page, lean, scratch);
    BufferLineCursor general_lines(page);
    BytesSink<false> general;
    RunMergePass(general_lines, *code_page, general, scratch);
    // Equality shows only that the paths agree; what a hit should look like is fixed by the rows
    // in the first test.
    EXPECT_EQ(lean.out, general.out) << Escaped(page);
    EXPECT_EQ(lean.merges, general.merges) << Escaped(page);
    EXPECT_EQ(lean_lines.taken(), general_lines.taken()) << Escaped(page);
    element_hits += lean.element_hits;
  }
  EXPECT_GT(element_hits, 0);  // the lean path did run
}

}  // namespace
}  // namespace orvane
