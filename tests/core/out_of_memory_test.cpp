// Running out of memory at any allocation of a pass ends the pass with
// OutOfMemory, which the dialog shows by its text; nothing leaks (the asan
// preset checks that) and the next pass works as before.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/mb_string.h"
#include "core/memory.h"
#include "core/merge.h"
#include "test_support.h"

namespace orvane {
namespace {

struct StopFailing {
  ~StopFailing() { testing::StopFailingAllocations(); }
};

// A page whose pass allocates for line copies, merge buffers that grow as
// lines get longer, and an output that grows several times.
std::vector<std::string> Page() {
  const std::string long_text = "\x83" + std::string(80, 'a') + "<" + std::string(80, 'a');
  std::vector<std::string> lines = {
      "<string_table>",
      "  <string id=\"a\">",
      "    <text>Hello</text>",
      "    " + std::string(test::kKonnichiwaSjis),
      "  </string>",
      "    <text>" + long_text + "</text>",
      "    Long",
      "    <text>t</text>",
      "    " + std::string(300, 'X'),
      "    <text>unmerged</text>",
      "  </string>",
      "</string_table>",
      "",
  };
  return lines;
}

TEST(ConvertLinesOutOfMemoryTest, EveryFailedAllocationThrowsOutOfMemory) {
  StopFailing guard;
  const CodePage code_pages[] = {CodePage::FromNumber(932), CodePage::FromNumber(65001)};
  for (const CodePage& code_page : code_pages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    test::VectorLineSource reference_source(Page());
    const std::string expected(ConvertLines(reference_source, code_page).view());

    bool completed = false;
    std::size_t failures = 0;
    for (std::size_t allowed = 0; allowed < 10000 && !completed; ++allowed) {
      test::VectorLineSource source(Page());
      testing::FailAllocationsAfter(allowed);
      try {
        const MbString out = ConvertLines(source, code_page);
        testing::StopFailingAllocations();
        EXPECT_EQ(out.view(), expected) << "after " << allowed << " allocations";
        completed = true;
      } catch (const std::bad_alloc& error) {
        testing::StopFailingAllocations();
        ++failures;
        EXPECT_NE(dynamic_cast<const OutOfMemory*>(&error), nullptr) << "after " << allowed << " allocations";
        EXPECT_STREQ(error.what(), "Out of memory.");
      }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 5u) << "the page should need several allocations";

    // Nothing is left armed or broken: the next pass gives the same text.
    test::VectorLineSource again(Page());
    EXPECT_EQ(ConvertLines(again, code_page).view(), expected);
  }
}

}  // namespace
}  // namespace orvane
