// What a warning costs as a run's warnings grow: every kind the same per
// warning, whatever their number. Counted in allocations, which a list that
// grows by a copy of itself on each warning pays once per warning.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

#include "cli/diagnostics.h"
#include "core/code_page.h"
#include "core/merge.h"

// The replaced operators below are a malloc and free pair, which GCC takes
// for a mismatch where it inlines them into a new expression.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t byte_count) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(byte_count == 0 ? 1 : byte_count)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t byte_count) { return ::operator new(byte_count); }
void* operator new(std::size_t byte_count, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(byte_count);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t byte_count, const std::nothrow_t& tag) noexcept {
  return ::operator new(byte_count, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace orvane::cli {
namespace {

// Judges the merge of `line` with `translation` into `warnings`, as the pass does.
void JudgeOne(std::string_view line, std::string_view translation, std::size_t line_index, MergeScratch& scratch,
              WarningList& warnings) {
  const CodePage utf8 = CodePage::FromNumber(65001);
  MergeEvent event;
  event.line_index = static_cast<std::ptrdiff_t>(line_index);
  event.original = line;
  event.translation = translation;
  event.outcome = MergeInto(line, translation, utf8, scratch);
  (void)JudgeMerge(event, utf8, warnings);
}

TEST(WarningCostTest, EveryKindCostsTheSamePerWarningWhateverTheirNumber) {
  struct Row {
    WarningKind kind;
    std::string_view line;
    std::string_view translation;
  };
  const Row rows[] = {
      {WarningKind::kNothingToReplace, "<text></text>", "X"},
      {WarningKind::kNotFound, "ab<text>c</text>", "X"},
      {WarningKind::kBlankTranslation, "<text>a</text>", ""},
      {WarningKind::kNoClosingTag, "<text>a", "X"},
      {WarningKind::kMarkupChanged, "<text>t</text>", "X"},
      {WarningKind::kCodesDiffer, "<text>%s</text>", "X"},
      {WarningKind::kMarkedForReview, "<text>a</text>", "(fuzzy) b"},
  };
  constexpr std::size_t kWarnings = std::size_t{1} << 16;
  for (const Row& row : rows) {
    MergeScratch scratch;
    WarningList warnings;
    JudgeOne(row.line, row.translation, 0, scratch, warnings);
    bool has_kind = false;
    for (const Warning& warning : warnings) has_kind = has_kind || warning.kind == row.kind;
    ASSERT_TRUE(has_kind) << row.line;

    const std::size_t before = g_allocations.load();
    for (std::size_t k = 1; k < kWarnings; ++k) JudgeOne(row.line, row.translation, k, scratch, warnings);
    const std::size_t allocations = g_allocations.load() - before;
    ASSERT_GE(warnings.size(), kWarnings) << row.line;
    // The list doubles (16 times here) and a code warning's texts go into
    // blocks of 16 KiB (a dozen here); one allocation per warning is the fault.
    EXPECT_LE(allocations, 64U) << row.line;
  }
}

}  // namespace
}  // namespace orvane::cli
