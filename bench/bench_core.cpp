// Throughput of the merge over a 50 MB string-table page, in code page 932
// (Shift_JIS translations) and in UTF-8, next to a memcpy of the same bytes.
// Every figure is in bytes of input per second.
//
//   MergePass:    RunMergePass over orvane::BufferLineCursor, the cursor the
//                 filter ships, the sink appending each line with its break
//                 and each plain run to an output buffer; MergePassLean the
//                 same with the usual hits taken whole, what the filter's
//                 workers do; MergePassLineByLine the same over a cursor that
//                 hands out every line, without the pre-scan or plain runs.
//   ConvertLines: the dialog's path, a LineSource that hands out each line as
//                 an MbString and an output joined by CR LF.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/game_codes.h"
#include "cli/markup_checks.h"
#include "cli/pipeline.h"
#include "core/byte_walk.h"
#include "core/code_page.h"
#include "core/mb_string.h"
#include "core/merge.h"
#include "core/utf8_check.h"
#include "internal/utf8_check.h"
#include "page.h"

namespace {

using orvane::CodePage;
using orvane::MbString;

constexpr std::size_t kPageBytes = 50u << 20;

using orvane_bench::Encoding;

const std::string& Page(Encoding encoding) {
  static const std::string shift_jis = orvane_bench::MakePage(Encoding::kShiftJis, kPageBytes);
  static const std::string utf8 = orvane_bench::MakePage(Encoding::kUtf8, kPageBytes);
  return encoding == Encoding::kShiftJis ? shift_jis : utf8;
}

CodePage CodePageFor(Encoding encoding) { return CodePage::FromNumber(encoding == Encoding::kShiftJis ? 932 : 65001); }

// One cursor line by line, none of the shipping cursor's shortcuts: the
// yardstick that shows what the pre-scan and the plain runs are worth.
class PlainLines {
public:
  explicit PlainLines(std::string_view bytes) noexcept
      : begin_(bytes.data()), at_(bytes.data()), end_(at_ + bytes.size()) {}
  [[nodiscard]] bool HasNext() const noexcept { return at_ < end_; }
  [[nodiscard]] std::size_t Position() const noexcept { return static_cast<std::size_t>(at_ - begin_); }
  [[nodiscard]] orvane::SourceLine Next() noexcept {
    const char* const start = at_;
    const auto* line_feed = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end_ - start)));
    const char* text_end = line_feed == nullptr ? end_ : line_feed;
    if (line_feed != nullptr && text_end > start && text_end[-1] == '\r') --text_end;
    at_ = line_feed == nullptr ? end_ : line_feed + 1;
    return orvane::SourceLine({start, static_cast<std::size_t>(text_end - start)},
                              {text_end, static_cast<std::size_t>(at_ - text_end)});
  }

private:
  const char* begin_;
  const char* at_;
  const char* end_;
};

// Appends every line with its own break, as the filter's output does.
struct AppendSink {
  std::string& out;
  std::size_t merges = 0;
  void Merged(const orvane::MergeEvent&) noexcept { ++merges; }
  void Line(orvane::SourceLine line, bool /*is_last*/) {
    out.append(line.text);
    out.append(line.line_break);
  }
  void PlainRun(orvane::PlainRun run) { out.append(run.bytes); }
};

// AppendSink that takes the usual hits whole, as the filter's sink does.
struct LeanAppendSink : AppendSink {
  void ElementMerged(const orvane::ElementHit& hit, std::ptrdiff_t /*line_index*/, bool /*is_last*/) {
    ++merges;
    out.append(hit.line.data(), hit.text_offset);
    out.append(hit.translation);
    out.append("</text>", 7);
    out.append(hit.line_break);
  }
};

class PageLineSource : public orvane::LineSource {
public:
  explicit PageLineSource(const std::vector<std::string_view>& lines) : lines_(lines) {}
  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(lines_.size()); }
  MbString Line(std::ptrdiff_t index) override { return MbString(lines_[static_cast<std::size_t>(index)]); }

private:
  const std::vector<std::string_view>& lines_;
};

void SetThroughput(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_Memcpy(benchmark::State& state, Encoding encoding) {
  const std::string& page = Page(encoding);
  std::string out(page.size(), '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), page.data(), page.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetThroughput(state, page.size());
}

template <class Cursor, class Sink = AppendSink>
void MergePass(benchmark::State& state, Encoding encoding) {
  const std::string& page = Page(encoding);
  const CodePage code_page = CodePageFor(encoding);
  std::string out;
  out.reserve(page.size());
  orvane::MergeScratch scratch;
  std::size_t merges = 0;
  for (auto _ : state) {
    out.clear();
    Cursor lines(page);
    Sink sink{{out}};
    orvane::RunMergePass(lines, code_page, sink, scratch);
    merges = sink.merges;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetThroughput(state, page.size());
  state.counters["merges"] = static_cast<double>(merges);
  state.counters["out_MB"] = static_cast<double>(out.size()) / (1 << 20);
}

void BM_MergePass(benchmark::State& state, Encoding encoding) { MergePass<orvane::BufferLineCursor>(state, encoding); }
void BM_MergePassLineByLine(benchmark::State& state, Encoding encoding) { MergePass<PlainLines>(state, encoding); }
void BM_MergePassLean(benchmark::State& state, Encoding encoding) {
  MergePass<orvane::BufferLineCursor, LeanAppendSink>(state, encoding);
}

void BM_ConvertLines(benchmark::State& state, Encoding encoding) {
  const std::string& page = Page(encoding);
  const CodePage code_page = CodePageFor(encoding);
  std::vector<std::string_view> lines;
  for (orvane::BufferLineCursor cursor(page); cursor.HasNext();) lines.push_back(cursor.Next().text);
  PageLineSource source(lines);
  for (auto _ : state) {
    const MbString out = orvane::ConvertLines(source, code_page);
    benchmark::DoNotOptimize(out.c_str());
  }
  SetThroughput(state, page.size());
}

// The filter's scans over every byte, piece by piece as it reads them.
template <class Scan>
void OverPieces(benchmark::State& state, Encoding encoding, Scan scan) {
  const std::string_view page = Page(encoding);
  std::size_t found = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < page.size(); at += orvane::cli::kChunkBytes) {
      found += scan(page.substr(at, orvane::cli::kChunkBytes));
    }
  }
  benchmark::DoNotOptimize(found);
  SetThroughput(state, page.size());
}

// The UTF-8 check of `block_bytes` at a time, or null where this processor
// has no such width (0: byte by byte).
orvane::internal::Utf8Check Utf8CheckOfWidth(std::size_t block_bytes) {
  if (block_bytes == 0) return orvane::internal::FirstInvalidUtf8ByteByByte;
  for (const orvane::internal::Utf8BlockCheck& check : orvane::internal::Utf8BlockChecks()) {
    if (check.block_bytes == block_bytes) return check.first_invalid;
  }
  return nullptr;
}

void Utf8CheckOverPieces(benchmark::State& state, orvane::internal::Utf8Check check) {
  if (check == nullptr) return state.SkipWithError("this processor has no such width");
  OverPieces(state, Encoding::kUtf8, [check](std::string_view piece) { return check(piece).has_value(); });
}
void BM_Utf8Check(benchmark::State& state) { Utf8CheckOverPieces(state, orvane::FirstInvalidUtf8); }
void BM_Utf8CheckAvx2(benchmark::State& state) { Utf8CheckOverPieces(state, Utf8CheckOfWidth(32)); }
// The check of one block of 64 KiB over and over, in cache: what the filter's
// check sees, following the merge through a piece (the first check, the
// processor's widest, then AVX2).
void InCache(benchmark::State& state, orvane::internal::Utf8Check check) {
  if (check == nullptr) return state.SkipWithError("this processor has no such width");
  const std::string_view page = Page(Encoding::kUtf8);
  // A block that ends just after a line feed, as the filter's blocks do.
  const std::string_view block = page.substr(0, page.find('\n', std::size_t{64} << 10) + 1);
  std::size_t found = 0;
  for (auto _ : state) found += check(block).has_value();
  benchmark::DoNotOptimize(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
}
void BM_Utf8CheckInCache(benchmark::State& state) { InCache(state, orvane::FirstInvalidUtf8); }
void BM_Utf8CheckAvx2InCache(benchmark::State& state) { InCache(state, Utf8CheckOfWidth(32)); }
void BM_Utf8CheckSsse3(benchmark::State& state) { Utf8CheckOverPieces(state, Utf8CheckOfWidth(16)); }
void BM_Utf8CheckScalar(benchmark::State& state) { Utf8CheckOverPieces(state, Utf8CheckOfWidth(0)); }

// Every "<text>" of a piece, as the cursor looks for them.
template <class Find>
std::size_t CountTags(std::string_view piece, Find find) {
  std::size_t count = 0;
  for (std::ptrdiff_t hit = find(piece); hit >= 0; hit = find(piece)) {
    ++count;
    piece.remove_prefix(static_cast<std::size_t>(hit) + 6);
  }
  return count;
}
void BM_FindTextTag(benchmark::State& state) {
  OverPieces(state, Encoding::kShiftJis, [](std::string_view piece) {
    return CountTags(piece, [](std::string_view rest) { return orvane::FindByteSequence(rest, "<text>"); });
  });
}
void BM_FindTextTagMemmem(benchmark::State& state) {
  OverPieces(state, Encoding::kShiftJis, [](std::string_view piece) {
    return CountTags(piece, [](std::string_view rest) -> std::ptrdiff_t {
      const void* hit = memmem(rest.data(), rest.size(), "<text>", 6);
      return hit == nullptr ? -1 : static_cast<const char*>(hit) - rest.data();
    });
  });
}

void BM_CountLineFeeds(benchmark::State& state) {
  OverPieces(state, Encoding::kShiftJis, [](std::string_view piece) { return orvane::CountLineFeeds(piece); });
}
void BM_CountLineFeedsStdCount(benchmark::State& state) {
  OverPieces(state, Encoding::kShiftJis, [](std::string_view piece) {
    return static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
  });
}

// The markup check on the line pair it finds hardest: long runs of "<".
// Linear: the bytes per second stay the same as the lines grow (until they
// no longer fit in the cache).
void BM_TagsStandOnRunsOfOpeningBrackets(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  std::string before;
  while (before.size() < length) before += std::string(1000, '<') + ">";
  const std::string after = before.substr(0, before.size() - 1) + "x";
  const CodePage code_page = CodePage::FromNumber(932);
  for (auto _ : state) benchmark::DoNotOptimize(orvane::cli::TagsStand(before, after, code_page));
  state.SetComplexityN(state.range(0));
  SetThroughput(state, before.size() + after.size());
}

// The game-code check of one merge, on a text and translation shaped like
// the tables': without codes (most names), and a description with colour
// codes and line breaks; judged (GameCodesDiffer, for every merge) or named
// (CompareGameCodes, for a warning that is printed).
void BM_CompareGameCodes(benchmark::State& state, bool with_codes, bool judge_only) {
  const std::string replaced = with_codes ? R"(\n%c[ui_gray_1]A single shot, front loaded, rifled underbarrel )"
                                            R"(grenade launcher.\n \n%c[ui_gray_2]CHARACTERISTICS:\n%c[d_cyan] )"
                                            R"(* %c[ui_gray_2] fires VOG-25 grenades\n%c[d_cyan])"
                                          : "GP-25 \"Kostyor\" grenade launcher";
  const std::string translation =
      with_codes
          ? "\\n%c[ui_gray_1]\xe5\x8d\x98\xe7\x99\xba\xe3\x81\xae\\n \\n%c[ui_gray_2]\xe7\x89\xb9\xe6\x80\xa7 :"
            "\\n%c[d_cyan] \xe3\x83\xbb %c[ui_gray_2] VOG-25\\n%c[d_cyan]"
          : "GP-25\xe3\x80\x8c\xe3\x82\xab\xe3\x82\xb9\xe3\x83\x81\xe3\x83\xa7\xe3\x83\xbc\xe3\x83\xab\xe3\x80\x8d";
  const CodePage code_page = CodePage::FromNumber(65001);
  if (judge_only) {
    for (auto _ : state) benchmark::DoNotOptimize(orvane::cli::GameCodesDiffer(replaced, translation, code_page));
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(orvane::cli::CompareGameCodes(replaced, translation, code_page));
  }
  SetThroughput(state, replaced.size() + translation.size());
}

// The same on one line of n codes against n others: n log n.
void BM_CompareGameCodesOnALongLine(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string replaced;
  std::string translation;
  for (std::size_t k = 0; k < count; ++k) {
    replaced += "%c[c" + std::to_string(k) + "] ";
    translation += "%c[c" + std::to_string(count - k) + "] ";
  }
  const CodePage code_page = CodePage::FromNumber(65001);
  for (auto _ : state) benchmark::DoNotOptimize(orvane::cli::CompareGameCodes(replaced, translation, code_page));
  state.SetComplexityN(state.range(0));
  SetThroughput(state, replaced.size() + translation.size());
}

BENCHMARK_CAPTURE(BM_CompareGameCodes, plain, false, false);
BENCHMARK_CAPTURE(BM_CompareGameCodes, coded, true, false);
BENCHMARK_CAPTURE(BM_CompareGameCodes, judged_plain, false, true);
BENCHMARK_CAPTURE(BM_CompareGameCodes, judged_coded, true, true);
BENCHMARK(BM_CompareGameCodesOnALongLine)->RangeMultiplier(16)->Range(1 << 8, 1 << 16)->Complexity();

BENCHMARK(BM_Utf8Check)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8CheckAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8CheckInCache);
BENCHMARK(BM_Utf8CheckAvx2InCache);
BENCHMARK(BM_Utf8CheckSsse3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8CheckScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextTagMemmem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLineFeeds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountLineFeedsStdCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagsStandOnRunsOfOpeningBrackets)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 24)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Memcpy, cp932, Encoding::kShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergePass, cp932, Encoding::kShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergePassLean, cp932, Encoding::kShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergePassLineByLine, cp932, Encoding::kShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLines, cp932, Encoding::kShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, utf8, Encoding::kUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergePass, utf8, Encoding::kUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergePassLean, utf8, Encoding::kUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergePassLineByLine, utf8, Encoding::kUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLines, utf8, Encoding::kUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
