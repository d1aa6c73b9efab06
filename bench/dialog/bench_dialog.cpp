// The whole "Execute" on a 10 MB page, against the edit control's own cost of
// taking the result text; the merge inside it, in one piece and line by
// line. Runs offscreen, inside the dialog's modal loop.
//
// --peak_memory_mb=N measures instead what Execute adds to the process's
// peak memory on an N MB page, beside what setting its result costs.
#include <benchmark/benchmark.h>

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <string_view>

#include "box_merge.h"
#include "converter_dlg.h"
#include "../page.h"
#include "platform/testing.h"

namespace {

using orvane_bench::MakePage;

// The dialog joins the box's lines with CR LF.
constexpr std::size_t kPageBytes = 10u << 20;

// Filled by main's timer callback once the dialog's window exists. The benchmarks are plain
// functions, so they reach it as a global.
struct Fixture {
  CConverterDlg* dialog = nullptr;
  HWND edit = nullptr;
  std::string page;
  std::string merged;
};
Fixture g_fixture;

// Sends the dialog what a click on its button sends. SendMessage returns only after the handler
// has, so a caller's timing covers the whole merge.
void Execute() {
  ::SendMessage(g_fixture.dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), BN_CLICKED),
                reinterpret_cast<LPARAM>(::GetDlgItem(g_fixture.dialog->m_hWnd, IDOK)));
}

// The extra byte is for the terminating NUL, which GetWindowText needs room for but leaves out of
// its count, so the resize drops it.
std::string BoxText() {
  std::string text(static_cast<std::size_t>(::GetWindowTextLength(g_fixture.edit)) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowText(g_fixture.edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

void BM_Execute(benchmark::State& state) {
  for (auto _ : state) {
    // Execute leaves the merged text in the box, so the page goes back in before each run, off the
    // clock.
    state.PauseTiming();
    ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
    state.ResumeTiming();
    Execute();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_fixture.page.size()));
}

// What step 3 of Execute costs by itself: the box holds the page and takes
// the merged text.
void BM_SetText(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
    state.ResumeTiming();
    ::SetWindowText(g_fixture.edit, g_fixture.merged.data(), g_fixture.merged.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_fixture.merged.size()));
}

// The merge inside Execute, on the bytes the box keeps.
void BM_MergeBoxText(benchmark::State& state) {
  ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
  CEdit& edit = static_cast<CEdit&>(*CWnd::FromHandle(g_fixture.edit));
  const orvane::CodePage code_page = orvane::CodePage::FromNumber(edit.GetTextCodePage());
  std::string_view line_break;
  const std::string_view bytes = edit.GetTextBytes(line_break);
  for (auto _ : state) {
    const orvane::MbString merged = MergeBoxText(bytes, code_page);
    benchmark::DoNotOptimize(merged.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_fixture.page.size()));
}

// The same merge through the box's line messages, one line at a time.
void BM_MergeBoxLines(benchmark::State& state) {
  ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
  CEdit& edit = static_cast<CEdit&>(*CWnd::FromHandle(g_fixture.edit));
  const orvane::CodePage code_page = orvane::CodePage::FromNumber(edit.GetTextCodePage());
  for (auto _ : state) {
    const orvane::MbString merged = MergeBoxLines(edit, code_page);
    benchmark::DoNotOptimize(merged.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(g_fixture.page.size()));
}

BENCHMARK(BM_Execute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeBoxText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeBoxLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak and present memory of the process, in bytes (/proc/self/status).
std::size_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
  }
  return 0;
}

// What `step` adds to the peak over what the process holds before it. The
// memory freed earlier goes back to the system first, so that the step
// cannot hide what it takes in memory the process kept.
template <class Step>
double ExtraPeakMiB(Step step) {
  malloc_trim(0);
  const std::size_t before = StatusBytes("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
  step();
  return static_cast<double>(StatusBytes("VmHWM:") - before) / (1 << 20);
}

void MeasurePeakMemory() {
  const double page_mib = static_cast<double>(g_fixture.page.size()) / (1 << 20);
  ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
  const double set_text =
      ExtraPeakMiB([] { ::SetWindowText(g_fixture.edit, g_fixture.merged.data(), g_fixture.merged.size()); });
  ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
  const double execute = ExtraPeakMiB(Execute);
  std::printf("page %.1f MiB; extra peak memory: SetText %.0f MiB (%.2f x page), Execute %.0f MiB (%.2f x page), "
              "Execute beyond SetText %.0f MiB (%.2f x page)\n",
              page_mib, set_text, set_text / page_mib, execute, execute / page_mib, execute - set_text,
              (execute - set_text) / page_mib);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  std::size_t page_bytes = kPageBytes;
  bool peak_memory = false;
  if (argc > 1 && std::strncmp(argv[argc - 1], "--peak_memory_mb=", 17) == 0) {
    page_bytes = std::strtoull(argv[argc - 1] + 17, nullptr, 10) << 20;
    peak_memory = true;
    --argc;
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  AfxWinInit(argc, argv);
  // The page is UTF-8, whatever the machine's locale.
  platform::testing::SetActiveCodePage(65001);
  CWinApp app("bench_dialog");
  CConverterDlg dialog;
  int status = 0;
  QTimer::singleShot(0, [&] {
    g_fixture.dialog = &dialog;
    g_fixture.edit = ::GetDlgItem(dialog.m_hWnd, IDC_EDIT);
    g_fixture.page = MakePage(orvane_bench::Encoding::kUtf8, page_bytes, "\r\n");
    ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
    Execute();
    g_fixture.merged = BoxText();
    if (g_fixture.merged.empty() || g_fixture.merged == g_fixture.page) {
      std::fprintf(stderr, "bench_dialog: Execute did not merge the page\n");
      status = 1;
    } else if (peak_memory) {
      MeasurePeakMemory();
    } else {
      benchmark::RunSpecifiedBenchmarks();
    }
    dialog.EndDialog(IDCANCEL);
  });
  (void)dialog.DoModal();
  benchmark::Shutdown();
  return status;
}
