#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/mb_string.h"
#include "core/merge.h"
#include "test_support.h"

namespace orvane {
namespace {

using test::Escaped;
using test::HoldsExactly;
using test::VectorLineSource;

const CodePage kSjis = CodePage::FromNumber(932);
const CodePage kUtf8 = CodePage::FromNumber(65001);

struct ConvertRow {
  const char* name;
  std::vector<std::string> lines;
  std::string expected;
  const CodePage* code_page = &kSjis;
};

std::string Sjis(std::string_view bytes) { return std::string(bytes); }

void ExpectConverts(const std::vector<ConvertRow>& rows) {
  for (const ConvertRow& row : rows) {
    VectorLineSource source(row.lines);
    const MbString out = ConvertLines(source, *row.code_page);
    EXPECT_TRUE(HoldsExactly(out, row.expected)) << row.name;
  }
}

// How lines pass through: one output line per input line less the consumed
// translations, CR LF between them and none after the last.
TEST(ConvertLinesTest, LinesAndSeparators) {
  ExpectConverts({
      {"no lines", {}, ""},
      {"one empty line", {""}, ""},
      {"one plain line", {"hello"}, "hello"},
      {"an empty last line keeps the final line break", {"a", "b", ""}, "a\r\nb\r\n"},
      {"empty lines in between", {"", "a", "", ""}, "\r\na\r\n\r\n"},
      {"a <text> line that is the last line is never merged", {"x", "<text>A</text>"}, "x\r\n<text>A</text>"},
      {"a merge in the middle", {"<text>A</text>", "Hi", "</string>"}, "<text>Hi</text>\r\n</string>"},
      {"a merge as the last two lines leaves no separator", {"x", "<text>A</text>", "Hi"}, "x\r\n<text>Hi</text>"},
      {"merges one after the other",
       {"<text>A</text>", "Hi", "<text>B</text>", "Yo", "z"},
       "<text>Hi</text>\r\n<text>Yo</text>\r\nz"},
  });
}

// Which line below a "<text>" line is its translation.
TEST(ConvertLinesTest, WhichLineIsATranslation) {
  ExpectConverts({
      {"indented line and translation: indentation and tags stay, the translation's tabs go",
       {"\t\t<text>Hello</text>", "\t\t" + Sjis(test::kKonnichiwaSjis)},
       "\t\t<text>" + Sjis(test::kKonnichiwaSjis) + "</text>"},
      {"a line beginning with < after blanks is markup and passes through, blanks included",
       {"  <text>Hello</text>", "  </string>"},
       "  <text>Hello</text>\r\n  </string>"},
      {"an empty line is an empty translation", {"<text>Hello</text>", "", "x"}, "<text></text>\r\nx"},
      {"the empty last line after a final break is an empty translation",
       {"a", "<text>Hello</text>", ""},
       "a\r\n<text></text>"},
      {"a line of blanks is an empty translation", {"<text>Hello</text>", " \t "}, "<text></text>"},
      {"two <text> lines in a row: the second takes the translation",
       {"<text>A</text>", "<text>B</text>", "Hi"},
       "<text>A</text>\r\n<text>Hi</text>"},
      {"a consumed translation holding <text> is not examined as a <text> line",
       {"<text>A</text>", "Hi <text>B</text>", "Yo"},
       "<text>Hi <text>B</text></text>\r\nYo"},
      {"the second line of an entry that spans two lines is taken as a translation",
       {"<text>Line one", "line two</text>"},
       "<text>line two</text>"},
      {"<text> in capitals does not make a <text> line", {"<TEXT>Hello</TEXT>", "Hi"}, "<TEXT>Hello</TEXT>\r\nHi"},
      {"<text> must be whole", {"<text Hello</text>", "Hi"}, "<text Hello</text>\r\nHi"},
      {"a stray lead byte hides <text> in 932", {"\x82<text>Hello</text>", "Hi"}, "\x82<text>Hello</text>\r\nHi"},
      {"but not in UTF-8, where the line is merged (and nothing is replaced)",
       {"\x82<text>Hello</text>", "Hi"},
       "\x82<text>Hello</text>",
       &kUtf8},
      // The line is a <text> line: the translation is consumed, though the
      // bytes before "<text>" keep the derived text from occurring in it.
      {"a pair of lead bytes does not hide <text>", {"\x82\x82<text>Hello</text>", "Hi"}, "\x82\x82<text>Hello</text>"},
      {"the ideographic space is not trimmed from a translation",
       {"<text>Hello</text>", " " + Sjis(test::kIdeographicSpace) + "Hi"},
       "<text>" + Sjis(test::kIdeographicSpace) + "Hi</text>"},
      {"a translation's trailing white space stays", {"<text>Hello</text>", "\tHi  "}, "<text>Hi  </text>"},
  });
}

// The translation line is consumed even where nothing in the line is
// replaced, so the rule stays one predictable rule.
TEST(ConvertLinesTest, TranslationIsConsumedEvenWhenNothingIsReplaced) {
  ExpectConverts({
      {"nothing between the tags", {"<text></text>", "Hi", "</string>"}, "<text></text>\r\n</string>"},
      {"blanks after the closing tag", {"<text>Hello</text>  ", "Hi"}, "<text>Hello</text>  "},
      {"a string tag with an id before <text>",
       {"<string id=\"a\"><text>Hello</text></string>", "Hi"},
       "<string id=\"a\"><text>Hello</text></string>"},
      {"text without a tag before <text>", {"Name: <text>Hello</text>", "Hi"}, "Name: <text>Hello</text>"},
  });
}

// Where the derived text also stands in markup, the replacement reaches
// into it, exactly as the fixed offsets give it.
TEST(ConvertLinesTest, ReplacementReachesIntoMarkup) {
  ExpectConverts({
      {"every occurrence, those in the tag names included", {"<text>t</text>", "X"}, "<XexX>X</XexX>"},
      {"a blank before the closing tag belongs to the text", {"<text>Hello </text>", "Hi"}, "<text>Hi</text>"},
      {"no closing tag: white space after <text> stays, the rest is replaced",
       {"<text>  Hello world", "Hi"},
       "<text>  Hi"},
      {"a one-letter tag before <text> breaks the opening tag", {"<b><text>Hello</text>", "Hi"}, "<b><teHi</text>"},
      {"two text elements on one line become one", {"<text>A</text><text>B</text>", "Hi"}, "<text>Hi</text>"},
      {"a tag after the closing tag: the closing tag is replaced too",
       {"<text>Hello</text><br/>", "Hi"},
       "<text>Hi<br/>"},
  });
}

// Double-byte characters in the line and in its translation.
TEST(ConvertLinesTest, DoubleByteText) {
  const std::string tesuto = Sjis(test::kTesutoSjis);
  const std::string konnichiwa = Sjis(test::kKonnichiwaSjis);
  ExpectConverts({
      {"untranslated text in double-byte characters", {"<text>" + tesuto + "</text>", "Test"}, "<text>Test</text>"},
      {"a double-byte translation", {"<text>Test</text>", konnichiwa}, "<text>" + konnichiwa + "</text>"},
      // The closing tag is cut as the seven bytes from its "<", so the
      // derived text is "t"; the 0x74 of 0x83 0x74 in the tag is not a "t".
      {"the second byte of a character is not replaced",
       {"<text>t</" + Sjis(test::kKatakanaT) + "xt>", "X"},
       "<XexX>X</\x83\x74xX>"},
      {"where UTF-8 sees a t", {"<text>t</\x83\x74xt>", "X"}, "<XexX>X</\x83XxX>", &kUtf8},
      {"a stray lead byte before the closing tag hides its <", {"<text>abc\x82</text>", "Hi"}, "<text>Hi"},
      {"which UTF-8 does not do", {"<text>abc\x82</text>", "Hi"}, "<text>Hi</text>", &kUtf8},
  });
}

// The derived untranslated text, on lines a pass might never hand over.
TEST(ExtractUntranslatedTextTest, FixedOffsetsOnACopyOfTheLine) {
  struct Row {
    const CodePage* code_page;
    std::string_view line;
    std::string_view expected;
  };
  const Row rows[] = {
      {&kSjis, "<text>Hello</text>", "Hello"},
      {&kSjis, "  <text>  Hello </text>", "Hello "},
      {&kSjis, "<text>Hello</text>  ", "Hello  "},
      {&kSjis, "<text></text>", ""},
      {&kSjis, "<text>", ""},
      {&kSjis, "", ""},
      // No ">": the six bytes are removed from byte 0.
      {&kSjis, "abcdefgh", "gh"},
      {&kSjis, "abcdefgh<xy", "gh"},
      // A ">" with fewer than five bytes before it: removal still spans six bytes.
      {&kSjis, "ab>cd", ""},
      {&kSjis, "ab>cdefgh", "fgh"},
      // Fewer than seven bytes after the last "<".
      {&kSjis, "<text>a<b", "a"},
      // A ">" behind a lead byte is not the first ">".
      {&kSjis, "\x82><text>Hello</text>", "\x82>Hello"},
      {&kUtf8, "\x82><text>Hello</text>", "t>Hello"},
      // The search for the last "<" walks the copy as it is after the first
      // removal: here 0x82 comes to stand before the "<" and takes it along.
      {&kSjis, "\x82Xabcd><Hello", "\x82<Hello"},
      {&kUtf8, "\x82Xabcd><Hello", "\x82"},
  };
  for (const Row& row : rows) {
    const MbString line(row.line);
    const MbString untranslated = ExtractUntranslatedText(line, *row.code_page);
    EXPECT_TRUE(HoldsExactly(untranslated, row.expected))
        << Escaped(row.line) << " in code page " << row.code_page->number();
    EXPECT_TRUE(HoldsExactly(line, row.line)) << "the line itself changed";
  }
}

TEST(MergeTranslationLineTest, ReplacesTheUntranslatedTextInTheWholeLine) {
  struct Row {
    std::string_view line;
    std::string_view translation;
    std::string_view expected;
  };
  const Row rows[] = {
      {"  <text>Hello</text>", "Hi", "  <text>Hi</text>"},
      // The merge itself trims nothing from the translation.
      {"<text>Hello</text>", "  Hi", "<text>  Hi</text>"},
      {"<text>Hello</text>", "", "<text></text>"},
      {"<text>Hello Hello</text> Hello", "Hi", "<text>Hello Hello</text> Hello"},
      {"<text>e</text>", "E", "<tExt>E</tExt>"},
      // The translation holding the untranslated text is not searched again.
      {"<text>a</text>", "aa", "<text>aa</text>"},
      {"", "Hi", ""},
      // Lines of the usual shape, indentation and tags around the text.
      {"\t\t<text>Hello</text>", "Hi", "\t\t<text>Hi</text>"},
      {"<text> \tHello</text>", "Hi", "<text> \tHi</text>"},
      {"<text>ext</text>", "E", "<tE>E</tE>"},
      {"<text>text</text>", "T", "<T>T</T>"},
      {"<text>/text</text>", "S", "<text>S<S>"},
      {"<text>Hello</text>\r", "Hi", "<text>Hello</text>\r"},
      // In code page 932 a lead byte at the end of the text takes the "<" of
      // "</text>": the closing tag is no tag, and the text runs to the end.
      {"<text>a\x81</text>", "X", "<text>X"},
      {"<text>\x81\x81</text>", "X", "<text>X</text>"},
  };
  for (const Row& row : rows) {
    const MbString line(row.line);
    const MbString translation(row.translation);
    const MbString merged = MergeTranslationLine(line, translation, kSjis);
    EXPECT_TRUE(HoldsExactly(merged, row.expected))
        << "merge " << Escaped(row.translation) << " into " << Escaped(row.line);
    EXPECT_TRUE(HoldsExactly(line, row.line));
    EXPECT_TRUE(HoldsExactly(translation, row.translation));
  }
}

// The pass as the filter drives it: lines from a cursor, each merge reported
// just before its merged line, is_last on the last line only.
struct VectorLines {
  const std::vector<std::string>& lines;
  std::size_t next = 0;
  [[nodiscard]] bool HasNext() const noexcept { return next < lines.size(); }
  [[nodiscard]] std::string_view Next() noexcept {
    position += lines[next].size() + 1;
    return lines[next++];
  }
  [[nodiscard]] std::size_t Position() const noexcept { return position; }
  std::size_t position = 0;
};

struct RecordingSink {
  std::vector<std::string> log;
  void Merged(const MergeEvent& event) {
    log.push_back("merged " + std::to_string(event.line_index) + "+" + std::to_string(event.translation_index) +
                  " original=" + std::string(event.original) + " translation=" + std::string(event.translation) +
                  " untranslated=" + std::string(event.outcome.untranslated) + " replacements=" +
                  std::to_string(event.outcome.replacements) + " first=" + std::to_string(event.outcome.first_offset) +
                  " merged=" + std::string(event.outcome.merged));
  }
  void Line(SourceLine line, bool is_last) {
    log.push_back(std::string(is_last ? "last " : "line ") + std::string(line.text));
  }
};

TEST(RunMergePassTest, ReportsEachMergeBeforeItsLine) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> log;
  };
  const std::vector<Row> rows = {
      {"no lines", {}, {}},
      {"one line", {"a"}, {"last a"}},
      {"a merge, markup, and a consumed translation that replaced nothing",
       {"<x>", "  <text>Hello</text>", "  Hi", "<text>A</text>", "</string>", "<text></text>", "Yo"},
       {"line <x>",
        "merged 1+2 original=  <text>Hello</text> translation=Hi untranslated=Hello replacements=1 first=8 "
        "merged=  <text>Hi</text>",
        "line   <text>Hi</text>", "line <text>A</text>", "line </string>",
        "merged 5+6 original=<text></text> translation=Yo untranslated= replacements=0 first=-1 "
        "merged=<text></text>",
        "last <text></text>"}},
      {"a <text> line as the last line", {"a", "<text>A</text>"}, {"line a", "last <text>A</text>"}},
      {"several replacements: the first one's offset",
       {"<text>t</text>", "X"},
       {"merged 0+1 original=<text>t</text> translation=X untranslated=t replacements=5 first=1 "
        "merged=<XexX>X</XexX>",
        "last <XexX>X</XexX>"}},
  };
  for (const Row& row : rows) {
    VectorLines lines{row.lines};
    RecordingSink sink;
    MergeScratch scratch;
    RunMergePass(lines, kSjis, sink, scratch);
    EXPECT_EQ(sink.log, row.log) << row.name;
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The bytes the filter makes of a page, every line with the break it keeps,
// and the lines of the spaced marks it tells of, counted from `first_line`.
struct FilterSink {
  std::string out;
  std::vector<std::ptrdiff_t> spaced;
  std::ptrdiff_t first_line = 0;
  void Merged(const MergeEvent&) noexcept {}
  void Line(SourceLine line, bool /*is_last*/) {
    out.append(line.text);
    out.append(line.line_break);
  }
  void PlainRun(PlainRun run) { out.append(run.bytes); }
  void SpacedBlockMark(std::ptrdiff_t mark_index, std::ptrdiff_t /*output_offset*/, std::ptrdiff_t /*open_index*/) {
    spaced.push_back(first_line + mark_index);
  }
};

FilterSink FilterRun(std::string_view page, const CodePage& code_page, std::ptrdiff_t first_line = 0) {
  BufferLineCursor lines(page);
  FilterSink sink;
  sink.first_line = first_line;
  MergeScratch scratch;
  RunMergePass(lines, code_page, sink, scratch);
  return sink;
}

// Every place LastFreshLineStart names in any start of a page is a cut the
// merge does not see: the two parts merged apart give the whole page's merge
// and tell of the same marks with white space after them.
// The pages are made of lines that pair in every way: "<text>" lines none of
// which begins with "<", markup, blank lines, CR LF, and "\x81<" which is one
// character in Shift_JIS and holds no tag there.
TEST(LastFreshLineStartTest, CutsWhereThePassTakesAFreshLine) {
  const std::string_view shapes[] = {
      "a<text>b</text>\n",    "<text>a</text>\n",  "  <x>\n", "b\n",   "\n",        "  \r\n", "x<text>y\r\n",
      "\x81<text>x</text>\n", "\t<text></text>\n", "<<<\n",   ">>>\n", "c<text>\n", "<<< \n", ">>>\t\n",
  };
  const CodePage* code_pages[] = {&kUtf8, &kSjis};
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245U + 12345U;
    return state >> 16;
  };
  int cuts = 0;
  for (int round = 0; round < 400; ++round) {
    const CodePage& code_page = *code_pages[round % 2];
    std::string page;
    const unsigned line_count = 1 + next() % 12;
    // Some pages are all "<text>" lines, as no cut above a line without one can serve.
    const unsigned shape_count = round % 3 == 0 ? 1 : static_cast<unsigned>(std::size(shapes));
    for (unsigned k = 0; k < line_count; ++k) page += shapes[next() % shape_count];
    if (next() % 2 == 0) page.pop_back();  // a last line without a break
    const FilterSink whole = FilterRun(page, code_page);
    for (std::size_t length = 0; length <= page.size(); ++length) {
      const std::size_t cut = LastFreshLineStart(std::string_view(page).substr(0, length), code_page);
      ASSERT_LE(cut, length);
      if (cut == 0) continue;
      ASSERT_EQ(page[cut - 1], '\n') << Escaped(page) << " cut at " << cut;
      ++cuts;
      const FilterSink before = FilterRun(std::string_view(page).substr(0, cut), code_page);
      const FilterSink after =
          FilterRun(std::string_view(page).substr(cut), code_page,
                    static_cast<std::ptrdiff_t>(CountLineFeeds(std::string_view(page).substr(0, cut))));
      EXPECT_EQ(before.out + after.out, whole.out) << Escaped(page) << " cut at " << cut;
      std::vector<std::ptrdiff_t> spaced = before.spaced;
      spaced.insert(spaced.end(), after.spaced.begin(), after.spaced.end());
      EXPECT_EQ(spaced, whole.spaced) << Escaped(page) << " cut at " << cut;
    }
  }
  EXPECT_GT(cuts, 1000);
}

TEST(LastFreshLineStartTest, FollowsThePairingToTheLastPlaceItKnows) {
  struct Row {
    const char* name;
    std::string_view bytes;
    std::size_t cut;
    const CodePage* code_page = &kUtf8;
  };
  const Row rows[] = {
      {"no whole line", "a<text>b</text>", 0},
      {"a <text> line with nothing below yet", "a<text>b</text>\n", 0},
      {"white space below does not yet tell", "a<text>b</text>\n  ", 0},
      {"markup below", "a<text>b</text>\n <", 16},
      {"the translation is not yet whole", "a<text>b</text>\nc", 0},
      {"a pair", "a<text>b</text>\nc\n", 18},
      {"pairs all the way", "a<text>b</text>\na<text>b</text>\na<text>b</text>\na<text>b</text>\n", 64},
      {"an odd line out", "a<text>b</text>\na<text>b</text>\na<text>b</text>\n", 32},
      {"no <text> in Shift_JIS", "\x81<text>b</text>\n", 16, &kSjis},
      {"but in UTF-8", "\x81<text>b</text>\n", 0},
      // The line below must be whole to tell whether it is "<<<" with white
      // space after it, of which the pass then tells.
      {"a mark cut short", "a<text>b</text>\nc\n<text>d</text>\n<<< ", 18},
      {"a whole mark with white space", "a<text>b</text>\nc\n<text>d</text>\n<<< \n", 38},
  };
  for (const Row& row : rows) EXPECT_EQ(LastFreshLineStart(row.bytes, *row.code_page), row.cut) << row.name;
}

}  // namespace
}  // namespace orvane
