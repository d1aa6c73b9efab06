// The whole "Execute" on a 10 MB page, against the edit control's own cost of
// taking the result text. Runs offscreen, inside the dialog's modal loop.
#include <benchmark/benchmark.h>

#include <QTimer>

#include <cstdlib>
#include <string>

#include "converter_dlg.h"
#include "../page.h"
#include "platform/testing.h"

namespace {

using orvane_bench::MakePage;

// The dialog joins the box's lines with CR LF.
constexpr std::size_t kPageBytes = 10u << 20;

struct Fixture {
  CConverterDlg* dialog = nullptr;
  HWND edit = nullptr;
  std::string page;
  std::string merged;
};
Fixture g_fixture;

void Execute() {
  ::SendMessage(g_fixture.dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), BN_CLICKED),
                reinterpret_cast<LPARAM>(::GetDlgItem(g_fixture.dialog->m_hWnd, IDOK)));
}

std::string BoxText() {
  std::string text(static_cast<std::size_t>(::GetWindowTextLength(g_fixture.edit)) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowText(g_fixture.edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

void BM_Execute(benchmark::State& state) {
  for (auto _ : state) {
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

BENCHMARK(BM_Execute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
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
    g_fixture.page = MakePage(orvane_bench::Encoding::kUtf8, kPageBytes, "\r\n");
    ::SetWindowText(g_fixture.edit, g_fixture.page.data(), g_fixture.page.size());
    Execute();
    g_fixture.merged = BoxText();
    if (g_fixture.merged.empty() || g_fixture.merged == g_fixture.page) {
      std::fprintf(stderr, "bench_dialog: Execute did not merge the page\n");
      status = 1;
    } else {
      benchmark::RunSpecifiedBenchmarks();
    }
    dialog.EndDialog(IDCANCEL);
  });
  (void)dialog.DoModal();
  benchmark::Shutdown();
  return status;
}
