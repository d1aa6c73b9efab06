// Execute's merge of the box's text in one piece against the merge of its
// lines one at a time: the same result for every shape of page, with either
// line break a window system keeps, and the texts it must leave to the
// line-by-line reading.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "box_merge.h"
#include "core/code_page.h"
#include "core/merge.h"

namespace {

// The box's lines as the line messages hand them over.
class Lines final : public orvane::LineSource {
public:
  explicit Lines(const std::vector<std::string>& lines) : lines_(lines) {}
  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(lines_.size()); }
  orvane::MbString Line(std::ptrdiff_t index) override {
    return orvane::MbString(lines_[static_cast<std::size_t>(index)]);
  }

private:
  const std::vector<std::string>& lines_;
};

std::string Join(const std::vector<std::string>& lines, std::string_view line_break) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += line_break;
    text += lines[i];
  }
  return text;
}

struct BoxCase {
  const char* name;
  std::vector<std::string> lines;  // an empty box holds one empty line
};

const BoxCase kBoxCases[] = {
    {"EmptyBox", {""}},
    {"OneLine", {"a"}},
    {"FinalBreakKept", {"a", "b", ""}},
    {"IndentedEntry", {"\t\t<text>Knife</text>", "\t\tナイフ", "\t</string>"}},
    {"MarkupBelow", {"<text>a</text>", "  </string>", "x"}},
    {"EmptyTranslation", {"<text>a</text>", "", "<text>b</text>", ""}},
    {"EmptyLastLineIsATranslation", {"x", "<text>a</text>", ""}},
    {"TextLineLast", {"x", "<text>a</text>"}},
    {"TwoTextLinesInARow", {"<text>a</text>", "<text>b</text>", "B"}},
    {"TranslationHoldsTheTag", {"<text>a</text>", "A <text>", "c"}},
    {"EveryOccurrence", {"<text>t</text>", "X"}},
    {"TagAfterTheClosingTag", {"<text>a</text><br>", "A", "z"}},
    {"NoClosingTag", {"<text> open", "O"}},
    {"CodesInTheText", {"<text>%s of $x\\n</text>", "%s の $x\\n"}},
    {"CarriageReturnInsideALine", {"<text>a\r</text>", "b\r", "c"}},
    {"LongRunWithoutTags", {"1", "2", "3", "4", "<text>a</text>", "A", "5", "6"}},
};

class BoxMerge : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxMerge, InOnePieceGivesWhatTheLinesGive) {
  const orvane::CodePage code_page = orvane::CodePage::FromNumber(65001);
  Lines source(GetParam().lines);
  const std::string by_lines(orvane::ConvertLines(source, code_page).view());
  for (const std::string_view line_break : {std::string_view("\r\n"), std::string_view("\n")}) {
    if (line_break == "\n" && Join(GetParam().lines, "").find('\r') != std::string::npos) continue;
    const std::string bytes = Join(GetParam().lines, line_break);
    ASSERT_TRUE(BoxTextReadsAsItsLines(bytes, line_break));
    std::string expected = by_lines;
    if (line_break == "\n") {
      for (std::size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at)) {
        expected.replace(at, 2, "\n");
        ++at;
      }
    }
    EXPECT_EQ(std::string(MergeBoxText(bytes, code_page).view()), expected)
        << "line break " << (line_break == "\n" ? "LF" : "CR LF");
  }
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param_info) {
  return std::string(param_info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Dialog, BoxMerge, ::testing::ValuesIn(kBoxCases), CaseName<BoxCase>);

// An LF that does not end a line of the box, or a CR that the reading in one
// piece would take into a break: only the lines themselves read it right.
struct ReadingCase {
  const char* name;
  std::string_view bytes;
  std::string_view line_break;
  bool in_one_piece;
};

class BoxReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(BoxReading, OnePieceOnlyWhereEveryLineFeedEndsALine) {
  EXPECT_EQ(BoxTextReadsAsItsLines(GetParam().bytes, GetParam().line_break), GetParam().in_one_piece);
}

INSTANTIATE_TEST_SUITE_P(Dialog, BoxReading,
                         ::testing::Values(ReadingCase{"CrLfBox", "a\r\nb\r\n", "\r\n", true},
                                           ReadingCase{"CrBeforeTheBreak", "a\r\r\nb", "\r\n", true},
                                           ReadingCase{"LoneCrInALine", "a\rb\r\nc", "\r\n", true},
                                           ReadingCase{"LoneLfInACrLfBox", "<text>a</text>\nb", "\r\n", false},
                                           ReadingCase{"LoneLfFirst", "\nb", "\r\n", false},
                                           ReadingCase{"LfBox", "a\nb\n", "\n", true},
                                           ReadingCase{"CrBeforeAnLfInAnLfBox", "a\r\nb", "\n", false}),
                         CaseName<ReadingCase>);

}  // namespace
