// Format puts each value where the pattern, English or translated, numbers it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/messages.h"

namespace {

// Feeds each row's pattern and values to Format and compares the whole result. Together the rows
// fix the rules a translator relies on: a marker is a percent sign and one digit from 1 up, it may
// be repeated or reordered, and whatever has no value stays as written.
struct FormatCase {
  const char* name;
  std::string pattern;
  std::vector<std::string> values;
  std::string expected;
};

class Formatting : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formatting, PutsEachValueWhereItsNumberStands) {
  const FormatCase& c = GetParam();
  std::string text;
  // A braced list has its length fixed in the source, so each count of values is written out. The
  // default branch reads exactly three; a row with more needs a case of its own.
  switch (c.values.size()) {
  case 0: text = orvane::i18n::Format(c.pattern, {}); break;
  case 1: text = orvane::i18n::Format(c.pattern, {c.values[0]}); break;
  case 2: text = orvane::i18n::Format(c.pattern, {c.values[0], c.values[1]}); break;
  default: text = orvane::i18n::Format(c.pattern, {c.values[0], c.values[1], c.values[2]}); break;
  }
  EXPECT_EQ(text, c.expected);
}

// In "%12" the marker is "%1", which becomes "a", and the 2 stays as text, giving "a2". The row
// names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(I18n, Formatting,
                         ::testing::Values(FormatCase{"InOrder", "got '%1' and '%2'", {"a", "b"}, "got 'a' and 'b'"},
                                           // A translation may turn the values round.
                                           FormatCase{
                                               "Reordered", "%2 桁目のバイト %1", {"0xFF", "3"}, "3 桁目のバイト 0xFF"},
                                           FormatCase{"Repeated", "%1/%1", {"x"}, "x/x"},
                                           FormatCase{"AtTheEdges", "%1 lines, %3", {"5", "", "end"}, "5 lines, end"},
                                           // A value is put in as it is, even one that looks like a number to replace.
                                           FormatCase{"ValueIsNotReread", "'%1' and '%2'", {"%2", "b"}, "'%2' and 'b'"},
                                           FormatCase{"NumberWithoutValue", "%1 of %2", {"one"}, "one of %2"},
                                           FormatCase{"NotANumber", "100% of %0 and %", {"x"}, "100% of %0 and %"},
                                           FormatCase{"OnlyTheFirstDigitCounts", "%12", {"a", "b"}, "a2"},
                                           FormatCase{"NoValues", "plain text", {}, "plain text"}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
