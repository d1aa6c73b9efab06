// The page form for texts over several lines: a block between "<<<" and
// ">>>" below the line that closes an element.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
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

const CodePage kSjis = CodePage::FromNumber(932);
const CodePage kUtf8 = CodePage::FromNumber(65001);

// Every output line with its break, as the filter writes them, and the
// "<<<" lines the pass reported as not closed. The lean one takes the
// usual hits whole, as the filter's sink does.
template <bool kLean>
struct BytesSink {
  std::string out;
  std::vector<std::ptrdiff_t> not_closed;
  std::vector<std::ptrdiff_t> not_closed_offsets;
  // Each spaced mark told: its line, the "<<<" a ">>>" leaves open (-1 for
  // a "<<<"), and the output line it comes out at, after the "<text>" line.
  std::vector<std::array<std::ptrdiff_t, 3>> spaced;
  std::vector<bool> blocks;
  void Merged(const MergeEvent& event) { blocks.push_back(event.block); }
  void Line(SourceLine line, bool /*is_last*/) {
    out.append(line.text);
    out.append(line.line_break);
  }
  void PlainRun(PlainRun run) { out.append(run.bytes); }
  void BlockNotClosed(std::ptrdiff_t open_index, std::ptrdiff_t output_offset) {
    not_closed.push_back(open_index);
    not_closed_offsets.push_back(output_offset);
  }
  void SpacedBlockMark(std::ptrdiff_t mark_index, std::ptrdiff_t output_offset, std::ptrdiff_t open_index) {
    spaced.push_back({mark_index, open_index, output_offset});
  }
  void ElementMerged(const ElementHit& hit, std::ptrdiff_t /*line_index*/, bool /*is_last*/) requires kLean {
    blocks.push_back(false);
    out.append(hit.line.substr(0, hit.text_offset));
    out.append(hit.translation);
    out.append("</text>");
    out.append(hit.line_break);
  }
};

template <bool kLean>
BytesSink<kLean> PassWith(std::string_view page, const CodePage& code_page) {
  BufferLineCursor lines(page);
  BytesSink<kLean> sink;
  MergeScratch scratch;
  RunMergePass(lines, code_page, sink, scratch);
  return sink;
}

// The pass on both paths, which must agree.
BytesSink<false> Pass(std::string_view page, const CodePage& code_page) {
  BytesSink<false> general = PassWith<false>(page, code_page);
  const BytesSink<true> lean = PassWith<true>(page, code_page);
  EXPECT_EQ(Escaped(lean.out), Escaped(general.out));
  EXPECT_EQ(lean.not_closed, general.not_closed);
  EXPECT_EQ(lean.spaced, general.spaced);
  EXPECT_EQ(lean.blocks, general.blocks);
  return general;
}

struct BlockRow {
  const char* name;
  std::string page;
  std::string expected;
  std::vector<std::ptrdiff_t> not_closed = {};
  const CodePage* code_page = &kUtf8;
};

TEST(BlockTest, FoldsTheElementsLines) {
  const std::vector<BlockRow> rows = {
      {"an element over two lines takes the block's lines",
       "\t<string id=\"a\">\n\t\t<text>One\\n\n\t\tTwo</text>\n<<<\n一\n二\n>>>\n\t</string>\n",
       "\t<string id=\"a\">\n\t\t<text>一\n二</text>\n\t</string>\n"},
      {"every line keeps its own break, the last takes that of >>>",
       "<text>One\r\nTwo</text>\r\n<<<\r\na\nb\r\n>>>\n</string>", "<text>a\nb</text>\n</string>"},
      {"nothing is trimmed: blank lines, indentation, trailing white space",
       "<text>One\nTwo</text>\n<<<\n  a \n\n\t\tb\t\n>>>\n", "<text>  a \n\n\t\tb\t</text>\n"},
      {"a one-line element takes a block: a translation that begins with white space",
       "<text>Hello</text>\n<<<\n  hi\n>>>\n\n</string>\n", "<text>  hi</text>\n\n</string>\n"},
      {"an empty block leaves the element empty", "<text>Hello</text>\n<<<\n>>>\n", "<text></text>\n"},
      {"a block of one empty line leaves it empty too", "<text>Hello</text>\n<<<\n\n>>>\n", "<text></text>\n"},
      {"a one-line element takes a block over several lines", "<text>Hello</text>\n<<<\na\nb\n>>>\n",
       "<text>a\nb</text>\n"},
      {"what follows </text> on the closing line stays", "x<text>One\nTwo</text></string> \n<<<\nz\n>>>\n",
       "x<text>z</text></string> \n"},
      {"a closing line that begins with </text>", "<text>One\n  </text>\n<<<\nz\n>>>\n", "<text>z</text>\n"},
      {">>> as the last line without a break", "<text>One\nTwo</text>\n<<<\nz\n>>>", "<text>z</text>"},
      {"the block may hold markup and <text> lines",
       "<text>A</text>\n<<<\n<text>B</text>\n<b>C</b>\n>>>\n<text>D</text>\nd\n",
       "<text><text>B</text>\n<b>C</b></text>\n<text>d</text>\n"},
      // A block whose ">>>" was deleted must not take the next block's, and
      // every entry between with it.
      {"a <<< line ends a block unclosed",
       "<text>A\nB</text>\n<<<\nx\n</string>\n<text>C\nD</text>\n<<<\ny\n>>>\n",
       "<text>B</text>\n<<<\nx\n</string>\n<text>y</text>\n",
       {2}},
      // The closing line holds an element of its own, which asks of the
      // same "<<<" again: its block lost its ">>>" all the same.
      {"a <<< line ends the block for every element that reaches it",
       "<text>A\n</text><text>C</text>\n<<<\nx\n<<<\n  a\n>>>\n",
       "<text>A\n</text><text>C</text>\n<<<\nx\n<<<\n  a\n>>>\n",
       {2}},
      {"two folds in a row, then a usual merge",
       "<text>A\nB</text>\n<<<\na\n>>>\n<text>C\nD</text>\n<<<\nc\n>>>\n<text>E</text>\ne\n",
       "<text>a</text>\n<text>c</text>\n<text>e</text>\n"},
      {"<<< not directly below the closing line is an ordinary line", "<text>A</text>\nx\n<<<\ny\n>>>\n",
       "<text>x</text>\n<<<\ny\n>>>\n"},
      {"<<< with white space is no block", "<text>A</text>\n<<< \ny\n>>>\n", "<text>A</text>\n<<< \ny\n>>>\n"},
      {">>> with white space closes nothing", "<text>A</text>\n<<<\ny\n >>>\n", "<text>A</text>\n<<<\ny\n >>>\n", {1}},
      {"<<< with no >>>: the lines merge as without it, and the pass says so",
       "<text>One\nTwo</text>\n<<<\nz\n",
       "<text>Two</text>\n<<<\nz\n",
       {2}},
      {"an element whose first < below is not </text> takes no block", "<text>One\n<b>Two</text>\n<<<\nz\n>>>\n",
       "<text>One\n<b>Two</text>\n<<<\nz\n>>>\n"},
      {"an element never closed takes no block", "<text>One\nTwo\n", "<text>Two\n"},
      {"a <text> line whose first < is another tag takes no block", "<text>A<b/></text>\n<<<\nz\n>>>\n",
       "<text>A<b/></text>\n<<<\nz\n>>>\n"},
      {"Shift_JIS: a < hidden by a lead byte does not close the element",
       "<text>\x81<\n</text>\n<<<\n\x82\xa0\n>>>\n",
       "<text>\x82\xa0</text>\n",
       {},
       &kSjis},
      {"Shift_JIS: so does a </text> hidden by one, with markup below",
       "<text>abc\x82</text>\n</text>\n<<<\nz\n>>>\n",
       "<text>z</text>\n",
       {},
       &kSjis},
  };
  for (const BlockRow& row : rows) {
    const BytesSink<false> sink = Pass(row.page, *row.code_page);
    EXPECT_EQ(Escaped(sink.out), Escaped(row.expected)) << row.name;
    EXPECT_EQ(sink.not_closed, row.not_closed) << row.name;
  }
}

// A "<<<" or ">>>" with white space after it marks nothing, and every page
// merges as it did; where it stands in a mark's place the pass says so,
// once, with the line it comes out at.
TEST(BlockTest, TellsOfMarksWithWhiteSpaceAfterThem) {
  struct Row {
    const char* name;
    std::string page;
    std::string expected;  // empty: the page as it is
    std::vector<std::array<std::ptrdiff_t, 3>> spaced;
    std::vector<std::ptrdiff_t> not_closed = {};
    const CodePage* code_page = &kUtf8;
  };
  const std::vector<Row> rows = {
      {"a space after <<<",
       "<string id=\"a\"><text>Hello</text></string>\n<<< \n\xe8\xa8\xb3\n>>>\n",
       "",
       {{1, -1, 1}}},
      {"a tab after <<<", "<text>A</text>\n<<<\t\ny\n>>>\n", "", {{1, -1, 1}}},
      {"spaces and a form feed", "<text>A</text>\n<<<  \f \ny\n>>>\n", "", {{1, -1, 1}}},
      {"U+3000 in UTF-8", "<text>A</text>\n<<<\xe3\x80\x80\ny\n>>>\n", "", {{1, -1, 1}}},
      {"U+00A0 in UTF-8", "<text>A</text>\n<<<\xc2\xa0\ny\n>>>\n", "", {{1, -1, 1}}},
      {"U+3000 in Shift_JIS", "<text>A</text>\n<<<\x81\x40\ny\n>>>\n", "", {{1, -1, 1}}, {}, &kSjis},
      {"Shift_JIS's U+3000 is no space in UTF-8", "<text>A</text>\n<<<\x81\x40\ny\n", "", {}},
      {"UTF-8's U+3000 is no space in Shift_JIS", "<text>A</text>\n<<<\xe3\x80\x80\ny\n", "", {}, {}, &kSjis},
      {"a CR LF page", "<text>A</text>\r\n<<< \r\ny\r\n>>>\r\n", "", {{1, -1, 1}}},
      {"a CR alone after <<<, in an LF page", "<text>A</text>\n<<<\r\r\ny\n", "", {{1, -1, 1}}},
      {"<<< exactly is still a block", "<text>A</text>\n<<<\ny\n>>>\n", "<text>y</text>\n", {}},
      {"text after <<< is no slip of white space", "<text>A</text>\n<<< y\n", "", {}},
      {"nor is a fourth <", "<text>A</text>\n<<<< \n", "", {}},
      {"nor white space before <<<", "<text>A</text>\n <<< \n", "", {}},
      {"not where a block would open: below a line that is no element",
       "<text>A</text>\nx\n<<< \n",
       "<text>x</text>\n<<< \n",
       {}},
      {"nor below an element whose first < is another tag", "<text>A<b/></text>\n<<< \n", "", {}},
      {"below the closing line of an element over two lines; the first line took the second",
       "<text>One\nTwo</text>\n<<< \nz\n>>>\n",
       "<text>Two</text>\n<<< \nz\n>>>\n",
       {{2, -1, 1}}},
      {"told once when the closing line holds an element too",
       "<text>A\n</text><text>C</text>\n<<< \n",
       "",
       {{2, -1, 2}}},
      {"the last line", "<text>A</text>\n<<< ", "", {{1, -1, 1}}},
      {">>> with a space leaves the block unclosed", "<text>A</text>\n<<<\ny\n>>> \n", "", {{3, 1, 3}}, {1}},
      {">>> with U+3000 in Shift_JIS", "<text>A</text>\r\n<<<\r\ny\r\n>>>\x81\x40\r\n", "", {{3, 1, 3}}, {1}, &kSjis},
      {"only the first spaced >>> is told", "<text>A</text>\n<<<\n>>> \n>>>\t\n", "", {{2, 1, 2}}, {1}},
      {"a spaced >>> that a later >>> takes into the block",
       "<text>A</text>\n<<<\nx\n>>> \n<text>B</text>\nb\n>>>\n",
       "<text>x\n>>> \n<text>B</text>\nb</text>\n",
       {{3, 1, 1}}},
      {"a spaced >>> after the next <<< is not this block's", "<text>A</text>\n<<<\nx\n<<<\n>>> \n", "", {}, {1}},
      {"a spaced >>> below an open element that took its line below",
       "<text>One\nTwo</text>\n<<<\nz\n>>> \n",
       "<text>Two</text>\n<<<\nz\n>>> \n",
       {{4, 2, 3}},
       {2}},
  };
  for (const Row& row : rows) {
    const BytesSink<false> sink = Pass(row.page, *row.code_page);
    EXPECT_EQ(Escaped(sink.out), Escaped(row.expected.empty() ? row.page : row.expected)) << row.name;
    EXPECT_EQ(sink.spaced, row.spaced) << row.name;
    EXPECT_EQ(sink.not_closed, row.not_closed) << row.name;
  }
}

// A "<<<" that no ">>>" closes is reported once, after the merge of the
// line above, however many elements reach it.
TEST(BlockTest, ReportsAnUnclosedBlockOnceWithItsOutputLine) {
  const BytesSink<false> sink = Pass("<text>A\nB</text>\n<<<\n<text>C</text>\nc\n", kUtf8);
  EXPECT_EQ(sink.out, "<text>B</text>\n<<<\n<text>c</text>\n");
  EXPECT_EQ(sink.not_closed, std::vector<std::ptrdiff_t>({2}));
  // The "<text>" line took the line below it: "<<<" is the next line out.
  EXPECT_EQ(sink.not_closed_offsets, std::vector<std::ptrdiff_t>({1}));
}

// Past kBlockBytes, the block is an ordinary line; up to it, it folds.
TEST(BlockTest, HoldsNoMoreThanTheLimit) {
  const std::string head = "<text>A</text>\n<<<\n";
  const std::string tail = "\n>>>\n";
  const std::string fits = head + std::string(kBlockBytes - head.size() - tail.size(), 'x') + tail;
  const BytesSink<false> folded = Pass(fits, kUtf8);
  EXPECT_EQ(folded.out.size(), fits.size() - head.size() - tail.size() + 14);
  EXPECT_TRUE(folded.not_closed.empty());
  const std::string too_long = head + std::string(kBlockBytes - head.size() - tail.size() + 1, 'x') + tail;
  const BytesSink<false> passed = Pass(too_long, kUtf8);
  EXPECT_EQ(passed.out, too_long);
  EXPECT_EQ(passed.not_closed, std::vector<std::ptrdiff_t>({1}));
}

// The dialog's pass joins the folded lines by CR LF, as it joins all lines.
TEST(BlockTest, TheDialogFoldsAsTheFilterDoes) {
  test::VectorLineSource source({"<text>One", "Two</text>", "<<<", "a", "", "b", ">>>", "</string>"});
  const MbString out = ConvertLines(source, kSjis);
  EXPECT_EQ(Escaped(out.view()), Escaped("<text>a\r\n\r\nb</text>\r\n</string>"));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Where the first line's fold ends, as the pass over the whole page finds
// it: the offset of the line after ">>>", or kNoFold.
struct FirstFold {
  std::ptrdiff_t end_index = -1;
  bool block = false;
  bool heard = false;
  void Merged(const MergeEvent& event) {
    if (heard) return;
    heard = true;
    block = event.block && event.line_index == 0;
    end_index = event.end_index;
  }
  void Line(SourceLine /*line*/, bool /*is_last*/) { heard = true; }
  void PlainRun(PlainRun /*run*/) { heard = true; }
};

// A cut that follows the pass over the start of a page asks BlockFoldEnd;
// whatever start it is given, it answers as the pass over the whole page
// does, or says it cannot tell yet.
TEST(BlockTest, BlockFoldEndAnswersAsThePassDoesOnEveryStart) {
  const std::vector<std::string> pages = {
      "<text>One\nTwo</text>\n<<<\na\n\nb\n>>>\nz\n",
      "<text>One\r\nTwo</text>\r\n<<<\r\na\r\n>>>\r\n",
      "<text>A</text>\n<<<\n>>>\n",
      "<text>A</text>\n<<<\nno close\n",
      "<text>A</text>\nHi\n<<<\n>>>\n",
      "<text>One\n<b>x</text>\n<<<\n>>>\n",
      "<text>A<b/></text>\n<<<\n>>>\n",
      "<text>One\nTwo\n",
  };
  std::size_t decided_folds = 0;
  for (const std::string& page : pages) {
    BufferLineCursor lines(page);
    FirstFold pass;
    MergeScratch scratch;
    RunMergePass(lines, kUtf8, pass, scratch);
    std::ptrdiff_t expected = kNoFold;
    if (pass.block) {
      expected = 0;
      for (std::ptrdiff_t k = 0; k < pass.end_index; ++k)
        expected = static_cast<std::ptrdiff_t>(page.find('\n', static_cast<std::size_t>(expected))) + 1;
    }
    // The whole page leaves it undecided only where its end left the block open.
    const std::ptrdiff_t whole = BlockFoldEnd(page, 0, kUtf8);
    EXPECT_TRUE(whole == expected || (whole == kFoldUndecided && expected == kNoFold)) << Escaped(page);
    for (std::size_t length = 0; length < page.size(); ++length) {
      const std::ptrdiff_t answer = BlockFoldEnd(std::string_view(page).substr(0, length), 0, kUtf8);
      EXPECT_TRUE(answer == kFoldUndecided || answer == expected) << Escaped(page) << " cut at " << length;
    }
    if (whole >= 0) ++decided_folds;
  }
  EXPECT_EQ(decided_folds, 3U);
}

}  // namespace
}  // namespace orvane
