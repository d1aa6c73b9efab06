// orvane-merge as a user runs it: a process with arguments, standard input,
// files, and an exit status.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"
#include "core/merge.h"

namespace {

using orvane::test::Entries;
using orvane::test::Result;
using orvane::test::RunMerge;
using orvane::test::Slurp;
using orvane::test::TempDir;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Line breaks: every line keeps its own, a merged line takes its translation
// line's, and the final line break survives exactly when the input had one.

struct LineBreakCase {
  const char* name;
  std::string input;
  std::string expected;
};

class LineBreaks : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(LineBreaks, OutputKeepsTheInputsStyle) {
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = GetParam().input});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().expected);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Filter, LineBreaks,
    ::testing::Values(
        LineBreakCase{"Empty", "", ""}, LineBreakCase{"OneLineBreak", "\n", "\n"},
        LineBreakCase{"NoFinalBreak", "a\nb", "a\nb"},
        LineBreakCase{"Lf", "  <text>Hi</text>\n  Yo\nz\n", "  <text>Yo</text>\nz\n"},
        LineBreakCase{"CrLf", "  <text>Hi</text>\r\n  Yo\r\nz\r\n", "  <text>Yo</text>\r\nz\r\n"},
        // A translation on the last line, with and without a final break.
        LineBreakCase{"LastTranslation", "<text>Hi</text>\nYo\n", "<text>Yo</text>\n"},
        LineBreakCase{"LastTranslationNoBreak", "<text>Hi</text>\r\nYo", "<text>Yo</text>"},
        // A final break ends the last line: it does not make an empty
        // translation for a "<text>" line that comes last.
        LineBreakCase{"TextLineLast", "<text>Hi</text>\n", "<text>Hi</text>\n"},
        // Mixed breaks pass through as they are; a CR that is not before LF
        // is text.
        LineBreakCase{"MixedCrLfFirst", "a\r\nb\nc\r\n", "a\r\nb\nc\r\n"},
        LineBreakCase{"MixedLfFirst", "a\nb\r\nc", "a\nb\r\nc"},
        LineBreakCase{"LineThatIsJustCr", "a\n\r\nb\n", "a\n\r\nb\n"},
        // A merged line ends with its translation line's break.
        LineBreakCase{"MergedTakesTheTranslationsCrLf", "<text>Hi</text>\nYo\r\nz\n", "<text>Yo</text>\r\nz\n"},
        LineBreakCase{"MergedTakesTheTranslationsLf", "<text>Hi</text>\r\nYo\nz\r\n", "<text>Yo</text>\nz\r\n"},
        LineBreakCase{"LoneCrIsText", "a\rb\n", "a\rb\n"}, LineBreakCase{"CrAtEndIsText", "a\r", "a\r"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// ---------------------------------------------------------------------------
// The filter's lines are exactly those of ConvertLines for the same lines.

class VectorSource : public orvane::LineSource {
public:
  explicit VectorSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(lines_.size()); }
  orvane::MbString Line(std::ptrdiff_t index) override {
    return orvane::MbString(lines_[static_cast<std::size_t>(index)]);
  }

private:
  std::vector<std::string> lines_;
};

TEST(Filter, AgreesWithConvertLines) {
  const std::vector<std::string> page = {
      "<string_table>",
      "\t\t<string id=\"a\">",
      "\t\t<text>Storm lantern</text>",
      "\t\t\xe9\x98\xb2\xe9\xa2\xa8",  // a translation, indented
      "\t\t<text>t</text>",            // replaces every t, tags too
      "X",
      "<text>untouched</text>",
      "  </string>",           // markup, not a translation
      "<b><text>bold</text>",  // a short tag before "<text>"
      "B",
      "<text>a</text><text>b</text>",
      "C",
      "<text>keep</text>   ",  // blanks after the closing tag
      "K",
      "<text></text>",
      "E",
      "<text>open ended",
      "rest",
      "<text>blank below</text>",
      "   ",
      "</string_table>",
  };
  std::string input;
  for (const std::string& line : page) input += line + "\n";
  VectorSource source(page);
  const orvane::MbString expected = orvane::ConvertLines(source, orvane::CodePage::FromNumber(65001));
  std::string expected_lf(expected.view());
  for (std::size_t at; (at = expected_lf.find("\r\n")) != std::string::npos;) expected_lf.replace(at, 2, "\n");

  const Result r = RunMerge({"--encoding=utf-8", "-q"}, {.input = input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected_lf + "\n");
}

// What one pass over the whole page, line by line, makes of it: every
// output line with the break it keeps. The filter cuts the page into pieces,
// skips plain stretches and merges on several threads; none of that may
// show in its output.
std::string OnePass(const std::string& input, unsigned code_page_number) {
  std::vector<orvane::SourceLine> lines;
  for (orvane::BufferLineCursor cursor(input); cursor.HasNext();) lines.push_back(cursor.Next());
  struct Cursor {
    const std::vector<orvane::SourceLine>& lines;
    std::size_t next = 0;
    [[nodiscard]] bool HasNext() const noexcept { return next < lines.size(); }
    [[nodiscard]] orvane::SourceLine Next() noexcept {
      position += lines[next].text.size() + lines[next].line_break.size();
      return lines[next++];
    }
    [[nodiscard]] std::size_t Position() const noexcept { return position; }
    std::size_t position = 0;
  } cursor{lines};
  struct Sink {
    std::string out;
    void Merged(const orvane::MergeEvent&) noexcept {}
    void Line(orvane::SourceLine line, bool) {
      out += line.text;
      out += line.line_break;
    }
  } sink;
  orvane::MergeScratch scratch;
  orvane::RunMergePass(cursor, orvane::CodePage::FromNumber(code_page_number), sink, scratch);
  return sink.out;
}

// Random pages with long stretches of plain lines, mixed line breaks and
// both endings.
TEST(Filter, AgreesWithOnePassOnGeneratedPages) {
  const std::vector<std::string> kinds = {"  <string id=\"a\">",
                                          "  </string>",
                                          "    <text>Hello</text>",
                                          "    <text>t</text>",
                                          "\t\tTranslation",
                                          "",
                                          "   ",
                                          "plain words",
                                          "<text>open",
                                          "mid\rline",
                                          "x<text>y</text>",
                                          "\xe3\x81\x82<text>\xe3\x81\x84</text>",
                                          "trailing\r",
                                          "<<<",
                                          ">>>",
                                          "  two</text>",
                                          "</text>"};
  std::mt19937 random(7);
  for (int page_number = 0; page_number < 24; ++page_number) {
    const bool crlf_mostly = page_number % 2 == 0;
    const int mixed_every = page_number % 3 == 0 ? 0 : 37;  // some pages stray from their style
    std::string input;
    const int line_count = 1 + static_cast<int>(random() % 3000);
    for (int k = 0; k < line_count; ++k) {
      // Mostly plain markup, now and then an entry.
      const std::size_t pick = random() % 4 == 0 ? random() % kinds.size() : random() % 2;
      input += kinds[pick];
      const bool crlf = (mixed_every != 0 && k % mixed_every == 5) ? !crlf_mostly : crlf_mostly;
      if (k + 1 < line_count || random() % 2 == 0) input += crlf ? "\r\n" : "\n";
    }
    const Result r = RunMerge({"--encoding=utf-8", "-q"}, {.input = input});
    ASSERT_EQ(r.status, 0) << "page " << page_number;
    ASSERT_EQ(r.out, OnePass(input, 65001)) << "page " << page_number;
  }
}

// Pages of several pieces, each shaped to put the cuts between pieces where
// they are hardest: runs of "<text>" lines that leave no place to cut for
// megabytes, translations of megabytes, and entries right at the cuts.
TEST(Filter, AgreesWithOnePassAcrossPieces) {
  struct Shape {
    const char* name;
    std::vector<std::string> kinds;  // lines drawn from these
  };
  const std::vector<Shape> shapes = {
      {"string table",
       {"  <string id=\"x\">", "    <text>Storm lantern</text>", "    \x96\x68\x95\x97", "  </string>"}},
      // Every line holds "<text>" and none begins with "<": the merge's
      // pairs run on for the whole page.
      {"no place to cut", {"x<text>a</text>", "y<text>b</text>", "  z<text>c"}},
      {"markup below every tag line", {"<text>a</text>", "<text>b</text>", " </s>"}},
      {"blank translations", {"<text>a</text>", "", "   ", "\r"}},
      // Elements over several lines with their blocks, and the loose lines
      // of blocks that never close.
      {"blocks",
       {"  <string id=\"x\">", "    <text>One\\n\n\t\tTwo</text>\n<<<\n\xe4\xb8\x80\n\n\xe4\xba\x8c\n>>>",
        "    <text>A</text>\n<<<\n  a\n>>>", "  </string>", "<text>open", "close</text>", "<<<", ">>>", "x"}},
  };
  std::mt19937 random(2);
  for (const Shape& shape : shapes) {
    std::string input;
    while (input.size() < (5u << 20)) {
      input += shape.kinds[random() % shape.kinds.size()];
      input += random() % 3 == 0 ? "\r\n" : "\n";
    }
    // A translation of three megabytes somewhere in the middle.
    const std::size_t middle = input.find('\n', input.size() / 2) + 1;
    input.insert(middle, "<text>long</text>\n" + std::string(3u << 20, 'j') + "\n");
    // And a block of two megabytes over many lines.
    std::string block = "<text>long\nlonger</text>\n<<<\n";
    while (block.size() < (2u << 20)) block += "block line\n";
    input.insert(input.find('\n', input.size() / 4) + 1, block + ">>>\n");
    for (const char* encoding : {"utf-8", "cp932"}) {
      const Result r = RunMerge({std::string("--encoding=") + encoding, "-q"}, {.input = input});
      ASSERT_EQ(r.status, 0) << shape.name << ", " << encoding << ": " << r.err;
      ASSERT_TRUE(r.out == OnePass(input, std::string(encoding) == "utf-8" ? 65001 : 932))
          << shape.name << ", " << encoding;
    }
  }
}

// Warnings from every piece name their own line, and the UTF-8 warning comes
// first even when its byte is pieces after the others.
TEST(Filter, WarningsAcrossPiecesNameTheirLines) {
  std::string input;
  std::string expected_err;
  std::size_t line = 0;
  auto add = [&](const std::string& text) {
    input += text + "\n";
    ++line;
  };
  for (int piece = 0; piece < 4; ++piece) {
    while (input.size() < static_cast<std::size_t>(piece) * (3u << 20)) add("  <string id=\"x\"></string>");
    add("<text></text>");
    expected_err += "<stdin>:" + std::to_string(line) + ": warning: translation on line " + std::to_string(line + 1) +
                    " was not applied: this line has no text to replace\n";
    add("Hi");
  }
  add("bad \xff byte");
  const std::string utf8_warning = "<stdin>:" + std::to_string(line) +
                                   ": warning: the input is not valid UTF-8 (byte 0xFF at column 5); name its "
                                   "encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n";
  const Result r = RunMerge({"--encoding=utf-8", "-v"}, {.input = input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, utf8_warning + expected_err + "<stdin>: " + std::to_string(line) +
                       " lines read, 0 translations merged, 4 not applied\n");
}

// The UTF-8 check follows the merge through each piece in blocks: the first
// bad byte is named wherever it stands, before or after a block's end, in a
// merged line or a plain one, with a later bad byte in the same piece.
TEST(Filter, Utf8WarningNamesTheFirstBadByteWhereverItStands) {
  struct Row {
    const char* name;
    std::size_t entries_before;  // entries of four lines before the bad line
    std::string bad_line;
    const char* byte;
    std::size_t column;
  };
  const std::vector<Row> rows = {
      {"first line", 0, "\xff", "0xFF", 1},
      {"early in the first block", 10, "ab \xfe", "0xFE", 4},
      {"just past the first block", 64 * 1024 / 64, "  \xe3\x81 cut short", "0xE3", 3},
      {"in a later block", 5000, "\xc0\xaf overlong", "0xC0", 1},
      // A surrogate, in the translation of a merged line.
      {"in a translation", 20000, "  <text>Hello</text>\n  \xe3\x81\x82\xed\xa0\x80", "0xED", 6},
  };
  const std::string entry = "  <string id=\"x\">\n    <text>Hello there</text>\n    \xe3\x81\x82\n  </string>\n";
  for (const Row& row : rows) {
    std::string input;
    for (std::size_t k = 0; k < row.entries_before; ++k) input += entry;
    input += row.bad_line + "\n";
    const std::size_t bad_line_number =
        4 * row.entries_before + 1 +
        static_cast<std::size_t>(std::count(row.bad_line.begin(), row.bad_line.end(), '\n'));
    for (int k = 0; k < 3000; ++k) input += entry;
    input += "later \xff\n";
    const Result r = RunMerge({"--encoding=utf-8"}, {.input = input});
    EXPECT_EQ(r.status, 0) << row.name;
    EXPECT_EQ(r.err, "<stdin>:" + std::to_string(bad_line_number) + ": warning: the input is not valid UTF-8 (byte " +
                         row.byte + " at column " + std::to_string(row.column) +
                         "); name its encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n")
        << row.name;
  }
}

TEST(Filter, MergesALineOfMegabytesWhole) {
  const std::string english(3 << 20, 'e');
  const std::string japanese(2 << 20, 'j');
  const Result r = RunMerge({"--encoding=cp932"}, {.input = "<text>" + english + "</text>\n" + japanese + "\n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "<text>" + japanese + "</text>\n");
}

// ---------------------------------------------------------------------------
// Encodings: the code page decides where characters begin; bytes are never
// converted.

TEST(Encoding, StrayLeadByteHidesTheTagOnlyInCodePage932) {
  // 0x82 opens a double-byte character in Shift_JIS, taking the "<" with it.
  const std::string input = "\x82<text>Hi</text>\nYo\n";
  const Result sjis = RunMerge({"--encoding=cp932"}, {.input = input});
  EXPECT_EQ(sjis.status, 0);
  EXPECT_EQ(sjis.out, input);
  EXPECT_EQ(sjis.err, "");
  // In a single-byte page the tag stands, so the line below is its
  // translation (one that finds nothing to replace).
  const Result latin = RunMerge({"--encoding=latin1"}, {.input = input});
  EXPECT_EQ(latin.out, "\x82<text>Hi</text>\n");
  EXPECT_NE(latin.err.find("translation on line 2 was not applied"), std::string::npos);
}

TEST(Encoding, NamesAreAcceptedInAnyCase) {
  for (const char* name : {"utf-8", "UTF8", "cp932", "Shift_JIS", "sjis", "windows-31j", "cp936", "GBK", "cp949",
                           "cp950", "Big5", "latin1", "cp1252", "windows-1252", "iso-8859-15", "johab"}) {
    const Result r = RunMerge({std::string("--encoding=") + name}, {.input = "<text>a</text>\nb\n"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, "<text>b</text>\n") << name;
  }
}

TEST(Encoding, SeparateValueIsAccepted) { EXPECT_EQ(RunMerge({"--encoding", "cp932"}, {.input = "x\n"}).status, 0); }

TEST(Encoding, DefaultIsTheLocalesCodeset) {
  const std::string not_utf8 = "\x83\x74\n";
  const Result utf8_locale = RunMerge({}, {.input = not_utf8, .environment = {"LC_ALL=C.UTF-8"}});
  EXPECT_NE(utf8_locale.err.find("not valid UTF-8"), std::string::npos) << utf8_locale.err;
  const Result c_locale = RunMerge({}, {.input = not_utf8, .environment = {"LC_ALL=C"}});
  EXPECT_EQ(c_locale.err, "");
  EXPECT_EQ(c_locale.out, not_utf8);
}

// ---------------------------------------------------------------------------
// Warnings: GNU form, the "<text>" line's number, and nothing changes in the
// output because of them.

struct WarningCase {
  const char* name;
  std::string input;
  std::string expected_err;
};

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, NameTheLineAndTheCause) {
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = GetParam().input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, GetParam().expected_err);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Warnings,
    ::testing::Values(
        WarningCase{"NothingBetweenTheTags", "x\n<text></text>\nHi\n",
                    "<stdin>:2: warning: translation on line 3 was not applied: this line has no text to replace\n"},
        WarningCase{"BlanksAfterTheClosingTag", "<text>Hi</text>  \nYo\n",
                    "<stdin>:1: warning: translation on line 2 was not applied: the text to replace could not be "
                    "located in this line (markup before \"<text>\" or after its closing tag?)\n"},
        WarningCase{"TagWithAttributeFirst", "<string id=\"a\"><text>Hi</text>\nYo\n",
                    "<stdin>:1: warning: translation on line 2 was not applied: the text to replace could not be "
                    "located in this line (markup before \"<text>\" or after its closing tag?)\n"},
        WarningCase{"TextInsideTheTags", "<text>t</text>\nX\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"ShortTagBefore", "<b><text>bold</text>\nB\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"TwoElements", "<text>a</text><text>b</text>\nC\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"TrailingTag", "<text>a</text><br>\nC\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"TranslationOpensATag", "  <text>Hi</text>\n  X<Y\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"CleanMerge", "  <text>Hi</text>\n  Yo\n", ""},
        // Merges that keep the tags but lose the line's own text.
        WarningCase{"BlankLineBelow", "<text>Hi</text>\n   \nz\n",
                    "<stdin>:1: warning: line 2 is blank, so it was taken as an empty translation and the text "
                    "of this line was removed\n"},
        WarningCase{"EntryOverTwoLines", "<text>first half\nsecond half</text>\n",
                    "<stdin>:1: warning: this line has no closing tag, so line 2 replaced everything after "
                    "\"<text>\" (does the entry go on over several lines?)\n"},
        WarningCase{"MarkupBelowIsNoTranslation", "<text>Hi</text>\n</string>\n", ""},
        // The game's codes and the review mark, on the usual line and on one
        // the general merge takes.
        WarningCase{"CodesLostOnTheUsualLine", "  <text>\\n%c[ui_gray_1]Heavy.</text>\n  Omoi\n",
                    "<stdin>:1: warning: line 2 does not keep the game codes of the text it replaced: missing \\n, "
                    "%c[ui_gray_1]\n"},
        WarningCase{"CodesAddedOnTheUsualLine", "<text>Heavy</text>\n%s kg\n",
                    "<stdin>:1: warning: line 2 does not keep the game codes of the text it replaced: added %s\n"},
        WarningCase{"ReviewMarkOnTheUsualLine", "<text>Old</text>\n(fuzzy) New\n",
                    "<stdin>:1: warning: line 2 is marked (fuzzy) for review: the English text changed after it "
                    "was translated; check the translation and remove the mark\n"},
        WarningCase{"CodesLostOnAnotherLine", "<b><text>%d kg</text>\nkg\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"
                    "<stdin>:1: warning: line 2 does not keep the game codes of the text it replaced: missing %d\n"},
        WarningCase{"NotUtf8OncePerFile", "ok\nab\xff\n\xff\n",
                    "<stdin>:2: warning: the input is not valid UTF-8 (byte 0xFF at column 3); "
                    "name its encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n"},
        WarningCase{"Utf8WarningComesFirst", "<text></text>\nHi\n\xe3\x81\n",
                    "<stdin>:3: warning: the input is not valid UTF-8 (byte 0xE3 at column 1); name its "
                    "encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n"
                    "<stdin>:1: warning: translation on line 2 was not applied: this line has no text to replace\n"},
        WarningCase{"OverlongIsInvalid", "\xc0\xaf\n",
                    "<stdin>:1: warning: the input is not valid UTF-8 (byte 0xC0 at column 1); name its "
                    "encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n"},
        WarningCase{"ValidUtf8IsQuiet", "\xe9\x98\xb2 \xf0\x9f\x98\x80 \xc3\xa9\n", ""},
        // A bare "&" breaks the table for XML tools, on either path.
        WarningCase{"BareAmpersandOnTheUsualLine", "<text>H&amp;K</text>\nH&K\n",
                    "<stdin>:1: warning: line 2 holds a bare \"&\" (one that begins none of XML's entities &amp; &lt; "
                    "&gt; &quot; &apos; and no character reference such as &#38;), which XML tools refuse in the "
                    "table; write it as &amp;\n"},
        WarningCase{"CopiedEnglishOnTheUsualLine", "<text>soon</text>\nsoon\n<text>AK-47</text>\nAK-47\n",
                    "<stdin>:1: warning: line 2 is the English text it replaces, copied unchanged: is it still to "
                    "be translated?\n"},
        WarningCase{"EnglishBlockKeepsItsAmpersandQuietly",
                    "<text>Heckler & Koch\n\nX</text>\n<<<\nHeckler & Koch\n\nX\n>>>\n", ""},
        WarningCase{"EntitiesAreNoBareAmpersand", "<text>a</text>\n&amp;&#38;\n", ""},
        // A variable the game fills in, dropped; colour prefixes may go.
        WarningCase{"VariableDropped", "<text>$clr_1Anon\\n$clr_2Seen $location.</text>\nAnon\\nSeen.\n",
                    "<stdin>:1: warning: line 2 does not keep the game codes of the text it replaced: missing "
                    "$location\n"},
        // Blocks: warnings name the block's first line; a blank block is meant.
        WarningCase{"BlockFoldsQuietly", "<text>One\nTwo</text>\n<<<\n\n>>>\n<text>A</text>\n<<<\n>>>\n", ""},
        WarningCase{"BlockLosesACode", "<text>One\\n\nTwo</text>\n<<<\nIchi\nNi\n>>>\n",
                    "<stdin>:1: warning: line 4 does not keep the game codes of the text it replaced: missing \\n\n"},
        WarningCase{"BlockNeverClosed", "<text>One\nTwo</text>\n<<<\nIchi\n",
                    "<stdin>:1: warning: this line has no closing tag, so line 2 replaced everything after "
                    "\"<text>\" (does the entry go on over several lines?)\n"
                    "<stdin>:3: warning: no \">>>\" line closes this \"<<<\" before the next \"<<<\" and within 8 MiB "
                    "of the entry above it, so it was kept as an ordinary line and the entry was merged as if it "
                    "were not there\n"},
        // A translation written inside an entry, above the English left in its block.
        WarningCase{"WrittenInsideTheEntry", "<text>One\n\xe4\xb8\x80\nTwo</text>\n<<<\nOne\nTwo\n>>>\n",
                    "<stdin>:1: warning: the block from line 5 holds only lines of this entry, which has more: the "
                    "lines written inside the entry were replaced by it (does the translation belong in the "
                    "block?)\n"},
        // A mark with white space after it marks nothing, and says so on its line.
        WarningCase{"SpacedBlockOpen", "<string id=\"a\"><text>Hello</text></string>\n<<< \n\xe8\xa8\xb3\n>>>\n",
                    "<stdin>:2: warning: this line is \"<<<\" with white space after it, so it opens no block: it "
                    "and the lines below it are kept as ordinary lines (remove the white space after \"<<<\")\n"},
        WarningCase{"SpacedBlockClose", "<text>A</text>\r\n<<<\r\n\xe8\xa8\xb3\r\n>>>\xe3\x80\x80\r\n",
                    "<stdin>:2: warning: no \">>>\" line closes this \"<<<\" before the next \"<<<\" and within 8 MiB "
                    "of the entry above it, so it was kept as an ordinary line and the entry was merged as if it "
                    "were not there\n"
                    "<stdin>:4: warning: this line is \">>>\" with white space after it, so it does not close the "
                    "block that line 2 opens (remove the white space after \">>>\")\n"},
        WarningCase{"TextAfterTheMarkIsNoSlip", "<text>A</text>\n<<< note\n", ""},
        // A block that lost its ">>>" keeps the next entry, which folds its own.
        WarningCase{"BlockLostItsEnd", "<text>One\nTwo</text>\n<<<\nIchi\n<text>A\nB</text>\n<<<\nx\n>>>\n",
                    "<stdin>:1: warning: this line has no closing tag, so line 2 replaced everything after "
                    "\"<text>\" (does the entry go on over several lines?)\n"
                    "<stdin>:3: warning: no \">>>\" line closes this \"<<<\" before the next \"<<<\" and within 8 MiB "
                    "of the entry above it, so it was kept as an ordinary line and the entry was merged as if it "
                    "were not there\n"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The bare "&" warning agrees with XML tools: a table merged from a page
// is warned about exactly when xmllint refuses it.
TEST(Warnings, BareAmpersandExactlyWhereXmlToolsRefuseTheTable) {
  ASSERT_STRNE(ORVANE_XMLLINT, "") << "xmllint is missing (Debian: libxml2-utils)";
  const char* const translations[] = {"H&amp;K",
                                      "&lt;&gt;&quot;&apos;",
                                      "&#38;&#x26;&#9;&#x10FFFF;",
                                      "H&K",
                                      "&nbsp;",
                                      "&#0;",
                                      "&#xD800;",
                                      "&#x110000;",
                                      "&#38",
                                      "&;",
                                      "& amp;",
                                      "&AMP;"};
  TempDir dir;
  const std::string table = (dir.path() / "table.xml").string();
  for (const std::string translation : translations) {
    const std::string page = dir.File("page.txt", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<string_table>\n"
                                                  "<string id=\"a\">\n<text>A</text>\n" +
                                                      translation + "\n</string>\n</string_table>\n");
    const Result merged = RunMerge({"--encoding=utf-8", "-o", table, page});
    ASSERT_EQ(merged.status, 0) << translation;
    ASSERT_NE(Slurp(table).find("<text>" + translation + "</text>"), std::string::npos) << translation;
    const Result checked = RunMerge({"--noout", table}, {.program = ORVANE_XMLLINT});
    EXPECT_EQ(merged.err.find("bare \"&\"") != std::string::npos, checked.status != 0) << translation << "\n"
                                                                                       << merged.err << checked.err;
  }
}

TEST(Warnings, NameTheFile) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "<text></text>\nHi\n");
  const Result r = RunMerge({"--encoding=utf-8", page});
  EXPECT_EQ(r.err, page + ":1: warning: translation on line 2 was not applied: this line has no text to replace\n");
}

TEST(Warnings, CheckQuietAndVerbose) {
  const std::string warned = "<text></text>\nHi\n<text>a</text>\nb\n";
  EXPECT_EQ(RunMerge({"--encoding=utf-8"}, {.input = warned}).status, 0);
  EXPECT_EQ(RunMerge({"--encoding=utf-8", "--check"}, {.input = warned}).status, 1);
  EXPECT_EQ(RunMerge({"--encoding=utf-8", "--check"}, {.input = "<text>a</text>\nb\n"}).status, 0);

  const Result quiet = RunMerge({"--encoding=utf-8", "--check", "-q"}, {.input = warned});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "<text></text>\n<text>b</text>\n");

  const Result verbose = RunMerge({"--encoding=utf-8", "-q", "-v"}, {.input = warned + "tail\n"});
  EXPECT_EQ(verbose.err, "<stdin>: 5 lines read, 1 translation merged, 1 not applied\n");
}

// A page with a mark that white space after it spoils comes out as it went
// in, fails --check, and is told in the user's language and code page.
TEST(Warnings, SpacedMarkChangesNothingAndFailsTheCheck) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string page;
    std::string warning;
  };
  const std::vector<Row> rows = {
      {"tab, UTF-8",
       {"--encoding=utf-8"},
       {"LC_ALL=C.UTF-8"},
       "<text>A</text>\n<<<\t\nx\n>>>\n",
       "<stdin>:2: warning: this line is \"<<<\" with white space after it"},
      {"U+3000, Shift_JIS",
       {"--encoding=cp932"},
       {"LC_ALL=C.UTF-8"},
       "<text>A</text>\r\n<<<\x81\x40\r\nx\r\n",
       "<stdin>:2: warning: this line is \"<<<\" with white space after it"},
      {"Japanese",
       {"--encoding=utf-8"},
       {"LC_ALL=C.UTF-8", "LANGUAGE=ja"},
       "<text>A</text>\n<<<\nx\n>>> \n",
       "<stdin>:4: warning: この行は \">>>\" の後ろに空白があるため、2 行目が開くブロックを閉じません"},
  };
  for (const Row& row : rows) {
    const Result plain = RunMerge(row.arguments, {.input = row.page, .environment = row.environment});
    EXPECT_EQ(plain.status, 0) << row.name;
    EXPECT_EQ(plain.out, row.page) << row.name;
    EXPECT_NE(plain.err.find(row.warning), std::string::npos) << row.name << ": " << plain.err;
    std::vector<std::string> checking = row.arguments;
    checking.push_back("--check");
    EXPECT_EQ(RunMerge(checking, {.input = row.page, .environment = row.environment}).status, 1) << row.name;
  }
}

// Each count of the summary takes the form its number wants.
TEST(Filter, VerboseCountsTakeTheirPluralForms) {
  struct Row {
    std::string input;
    std::string summary;
  };
  const Row rows[] = {
      {"", "<stdin>: 0 lines read, 0 translations merged, 0 not applied\n"},
      {"x\n", "<stdin>: 1 line read, 0 translations merged, 0 not applied\n"},
      {"<text>a</text>\nb\n", "<stdin>: 2 lines read, 1 translation merged, 0 not applied\n"},
      {"<text>a</text>\nb\n<text>c</text>\nd\n<text></text>\ne\n",
       "<stdin>: 6 lines read, 2 translations merged, 1 not applied\n"},
  };
  for (const Row& row : rows) {
    const Result r = RunMerge({"--encoding=utf-8", "-qv"}, {.input = row.input});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, row.summary) << row.input;
  }
}

// The habits of GNU tools, run as a user types them.
TEST(Filter, TakesOptionsTheGnuWay) {
  TempDir dir;
  const std::string page = dir.File("page.txt", "<text>a</text>\nb\n<text></text>\nc\n");
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  };
  const std::string merged = "<text>b</text>\n<text></text>\n";
  const Row rows[] = {
      {{"-qv", "--enc=utf-8", "-o", "-", page},
       0,
       merged,
       page + ": 4 lines read, 1 translation merged, 1 not applied\n"},
      {{"--qu", "--check", page, "-o-"}, 1, merged, ""},
      {{"--", page},
       0,
       merged,
       page + ":3: warning: translation on line 4 was not applied: this line has no text to "
              "replace\n"},
      {{"--ver"}, 2, "", "orvane-merge: option '--ver' is ambiguous (--verbose, --version)\n"},
      {{"-qz", page}, 2, "", "orvane-merge: unknown option '-z' (see --help)\n"},
  };
  for (const Row& row : rows) {
    const Result r = RunMerge(row.arguments);
    EXPECT_EQ(r.status, row.status) << row.arguments[0];
    EXPECT_EQ(r.out, row.out) << row.arguments[0];
    EXPECT_EQ(r.err, row.err) << row.arguments[0];
  }
  // Nothing named "-" was made.
  EXPECT_FALSE(fs::exists(dir.path() / "-"));
  EXPECT_FALSE(fs::exists("-"));
}

// ---------------------------------------------------------------------------
// Help and version go to standard output and succeed.

TEST(Filter, HelpAndVersion) {
  const Result help = RunMerge({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: orvane-merge [OPTIONS] [FILE]"), std::string::npos);
  // The name and version, then copyright, licence and warranty, as GNU
  // tools print them; a unique prefix does the same.
  for (const char* spelled : {"--version", "--vers"}) {
    const Result version = RunMerge({spelled});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "orvane-merge 1.0.0.1\n"
                           "Copyright (C) 2026 ORVANE Wiki Japanese Translation Project\n"
                           "License MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
  }
}

// ---------------------------------------------------------------------------
// Errors: one line naming the file and the cause, exit status 2.

struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string expected_err;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, OneLineAndStatusTwo) {
  const Result r = RunMerge(GetParam().arguments, {.input = "x\n"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, GetParam().expected_err);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Errors,
    ::testing::Values(
        ErrorCase{"MissingFile", {"/no/such/page.xml"}, "orvane-merge: /no/such/page.xml: No such file or directory\n"},
        ErrorCase{"Directory", {"/"}, "orvane-merge: /: Is a directory\n"},
        ErrorCase{"UnknownOption", {"--frobnicate"}, "orvane-merge: unknown option '--frobnicate' (see --help)\n"},
        ErrorCase{"UnknownEncoding",
                  {"--encoding=klingon"},
                  "orvane-merge: unknown encoding 'klingon'; known names: " + orvane::KnownEncodingList() +
                      ", or auto to guess it\n"},
        ErrorCase{"EncodingWithoutName",
                  {"--encoding"},
                  "orvane-merge: option '--encoding' needs a name, for instance --encoding=cp932\n"},
        ErrorCase{"OutputWithoutName", {"-o"}, "orvane-merge: option '-o' needs a file name\n"},
        ErrorCase{"TwoFiles", {"a", "b"}, "orvane-merge: only one FILE may be given (got 'a' and 'b')\n"},
        ErrorCase{"OutputIsADirectory", {"-o", "/"}, "orvane-merge: /: Is a directory\n"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Errors, FullDisk) {
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = "x\n", .stdout_path = "/dev/full"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "orvane-merge: <stdout>: write failed: No space left on device\n");
}

// A reader that goes away ends the run without a word, as with cat: by
// SIGPIPE, or with status 2 where SIGPIPE was ignored from the start.
TEST(Errors, ClosedPipeEndsTheRunQuietly) {
  const std::string input = std::string(4 << 20, 'x') + "\n";
  const Result killed = RunMerge({"--encoding=utf-8"}, {.input = input, .close_stdout_early = true});
  EXPECT_EQ(killed.status, 128 + SIGPIPE);
  EXPECT_EQ(killed.err, "");
  const Result ignored =
      RunMerge({"--encoding=utf-8"}, {.input = input, .close_stdout_early = true, .sigpipe_ignored = true});
  EXPECT_EQ(ignored.status, 2);
  EXPECT_EQ(ignored.err, "");
}

// ---------------------------------------------------------------------------
// -o OUT: replaced only when everything went well.

TEST(OutputFile, IsWrittenAndKeepsItsPermissions) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "<text>a</text>\r\nb\r\n");
  const std::string out = dir.File("out.xml", "old");
  ::chmod(out.c_str(), 0640);
  const Result r = RunMerge({"--encoding=utf-8", "-o", out, page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Slurp(out), "<text>b</text>\r\n");
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.xml", "page.xml"}));
}

TEST(OutputFile, MayBeTheInputItself) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "<text>a</text>\nb\n");
  EXPECT_EQ(RunMerge({"--encoding=utf-8", "--output=" + page, page}).status, 0);
  EXPECT_EQ(Slurp(page), "<text>b</text>\n");
}

TEST(OutputFile, IsLeftAsItWasOnFailure) {
  TempDir dir;
  const std::string out = dir.File("out.xml", "precious");
  // An unreadable input.
  Result r = RunMerge({"-o", out, (dir.path() / "missing.xml").string()});
  EXPECT_EQ(r.status, 2);
  // A write that fails halfway: the file size limit stops it.
  const std::string big = dir.File("big.xml", std::string(8 << 20, 'x') + "\n");
  r = RunMerge({"--encoding=utf-8", "-o", out, big}, {.file_size_limit = 1 << 20});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "orvane-merge: " + out + ": write failed: File too large\n");
  EXPECT_EQ(Slurp(out), "precious");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"big.xml", "out.xml"}));
}

}  // namespace
