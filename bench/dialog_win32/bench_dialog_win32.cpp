// "Execute" on the 10 MB page against the edit control's own cost of taking
// the result text, on the system's edit control. A plain timing program:
// Google Benchmark does not come built for Windows. Runs the two cases in
// turn inside the dialog's modal loop and prints their medians.
// --peak_memory_mb=N measures instead what Execute adds to the process's
// peak memory on an N MB page; --peak_memory_mb=N --set_text what setting
// its result adds. --code_page=N makes the box's bytes cross in code page N
// (65001: UTF-8) in place of the system's.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../page.h"
#include "box_merge.h"
#include "converter_dlg.h"
#include "core/code_page.h"
#include "platform/testing.h"

namespace {

struct Fixture {
  CConverterDlg* dialog = nullptr;
  HWND edit = nullptr;
  std::string page;  // active code page
  std::string merged;
  std::size_t page_bytes = 10u << 20;
  int runs = 5;
  bool peak_memory = false;
  bool set_text = false;  // with peak_memory: of setting the result, not of Execute
  UINT code_page = 0;     // the box's, in place of the system's; 0: the system's
  // Run is called from a timer callback that returns nothing, so its outcome reaches main through
  // here.
  int status = 0;
};
Fixture g_fixture;

UINT BoxCodePage() { return g_fixture.code_page != 0 ? g_fixture.code_page : GetACP(); }

// The UTF-8 page in the box's code page, through the system's conversions.
std::string InBoxCodePage(const std::string& utf8) {
  const int wide_length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wide_length);
  BOOL lost = FALSE;
  const UINT code_page = BoxCodePage();
  const int length = ::WideCharToMultiByte(code_page, 0, wide.data(), wide_length, nullptr, 0, nullptr,
                                           code_page == CP_UTF8 ? nullptr : &lost);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), wide_length, bytes.data(), length, nullptr,
                        code_page == CP_UTF8 ? nullptr : &lost);
  if (lost) {
    std::fprintf(stderr, "bench_dialog_win32: code page %u cannot hold the page's Japanese\n", code_page);
    std::exit(1);
  }
  return bytes;
}

double Seconds() {
  LARGE_INTEGER now, frequency;
  ::QueryPerformanceCounter(&now);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Execute() {
  ::SendMessageW(g_fixture.dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(g_fixture.dialog->m_hWnd, IDOK)));
}

std::string BoxBytes() {
  const int length = ::GetWindowTextLengthW(g_fixture.edit);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  wide.resize(static_cast<std::size_t>(::GetWindowTextW(g_fixture.edit, wide.data(), length + 1)));
  const int bytes =
      ::WideCharToMultiByte(BoxCodePage(), 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(BoxCodePage(), 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes, nullptr,
                        nullptr);
  return text;
}

// Sorts its own copy. Needs at least one value; of an even count it returns the upper middle, so 4
// values give the third smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The process's working set now and at its peak, in bytes.
PROCESS_MEMORY_COUNTERS Counters() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters;
}

// What `step` adds to the peak working set over what the process holds
// before it, the page in the box. The system has no way to start the peak
// again, so the step runs once in a process of its own, and a peak that
// the setting up of the page reached before it cannot be told apart.
template <class Step>
void PrintExtraPeak(const char* what, Step step) {
  Fixture& f = g_fixture;
  ::SetWindowText(f.edit, f.page.data(), f.page.size());
  ::HeapCompact(::GetProcessHeap(), 0);
  const PROCESS_MEMORY_COUNTERS before = Counters();
  step();
  const std::size_t peak = Counters().PeakWorkingSetSize;
  const double page_mib = static_cast<double>(f.page.size()) / (1 << 20);
  if (peak <= before.PeakWorkingSetSize) {
    std::fprintf(stderr, "bench_dialog_win32: %s stayed below the peak of setting up the page\n", what);
    f.status = 1;
    return;
  }
  const double extra = static_cast<double>(peak - before.WorkingSetSize) / (1 << 20);
  std::printf("page %.1f MiB in code page %u; extra peak memory of %s: %.0f MiB (%.2f x page)\n", page_mib,
              BoxCodePage(), what, extra, extra / page_mib);
}

void Run() {
  Fixture& f = g_fixture;
  f.edit = ::GetDlgItem(f.dialog->m_hWnd, IDC_EDIT);
  f.page = InBoxCodePage(orvane_bench::MakePage(orvane_bench::Encoding::kUtf8, f.page_bytes, "\r\n"));
  if (f.peak_memory && !f.set_text) {
    PrintExtraPeak("Execute", Execute);
    return;
  }
  // The merge Execute puts in the box, without Execute's own peak when
  // that of setting it is measured.
  const orvane::MbString merged = MergeBoxText(f.page, orvane::CodePage::FromNumber(BoxCodePage()));
  f.merged.assign(merged.view());
  if (f.peak_memory) {
    PrintExtraPeak("setting the result", [&] { ::SetWindowText(f.edit, f.merged.data(), f.merged.size()); });
    return;
  }
  ::SetWindowText(f.edit, f.page.data(), f.page.size());
  Execute();
  if (BoxBytes() != f.merged) {
    std::fprintf(stderr, "bench_dialog_win32: Execute did not give the merged page\n");
    f.status = 1;
    return;
  }
  std::vector<double> execute, set_text;
  for (int run = 0; run < f.runs; ++run) {
    ::SetWindowText(f.edit, f.page.data(), f.page.size());
    double start = Seconds();
    Execute();
    execute.push_back(Seconds() - start);
    ::SetWindowText(f.edit, f.page.data(), f.page.size());
    start = Seconds();
    ::SetWindowText(f.edit, f.merged.data(), f.merged.size());
    set_text.push_back(Seconds() - start);
  }
  const double mb = static_cast<double>(f.page.size()) / (1 << 20);
  std::printf("page %.1f MB in code page %u, %d runs each, medians:\n", mb, BoxCodePage(), f.runs);
  std::printf("  Execute  %8.1f ms\n", Median(execute) * 1e3);
  std::printf("  SetText  %8.1f ms\n", Median(set_text) * 1e3);
  std::printf("  ratio    %8.2f\n", Median(execute) / Median(set_text));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[argc - 1], "--code_page=", 12) == 0) {
    g_fixture.code_page = static_cast<UINT>(std::strtoul(argv[argc - 1] + 12, nullptr, 10));
    platform::testing::SetActiveCodePage(g_fixture.code_page);
    --argc;
  }
  if (argc > 1 && std::strcmp(argv[argc - 1], "--set_text") == 0) {
    g_fixture.set_text = true;
    --argc;
  }
  if (argc > 1 && std::strncmp(argv[argc - 1], "--peak_memory_mb=", 17) == 0) {
    g_fixture.page_bytes = std::strtoull(argv[argc - 1] + 17, nullptr, 10) << 20;
    g_fixture.peak_memory = true;
    --argc;
  }
  if (argc > 1) g_fixture.runs = std::max(1, std::atoi(argv[1]));
  AfxWinInit(argc, argv);
  CWinApp app("bench_dialog_win32");
  CConverterDlg dialog;
  g_fixture.dialog = &dialog;
  ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Run();
    g_fixture.dialog->EndDialog(IDCANCEL);
  });
  (void)dialog.DoModal();
  return g_fixture.status;
}
