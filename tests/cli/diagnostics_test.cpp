// How the filter's messages show names.
#include <gtest/gtest.h>

#include <string>

#include "cli/diagnostics.h"

namespace orvane::cli {
namespace {

// Names without control characters are shown as they are; any other is
// quoted so that the shell reads it back, and stays on one line.
TEST(QuoteNameTest, QuotesOnlyNamesWithControlCharacters) {
  struct Row {
    std::string name;
    std::string shown;
  };
  const Row rows[] = {
      {"page.xml", "page.xml"},
      {"my page's.xml", "my page's.xml"},
      {"\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8.xml", "\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8.xml"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\x1b[31m", "''$'\\033''[31m'"},
      {"tab\there's", "'tab'$'\\t''here'\\''s'"},
      {std::string("nul\0x", 5), "'nul'$'\\000''x'"},
      {"del\x7f", "'del'$'\\177'''"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(QuoteName(row.name), row.shown);
    EXPECT_EQ(QuoteName(row.name).find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace orvane::cli
