// "Execute" on the 10 MB page against the edit control's own cost of taking
// the result text, on the system's edit control. A plain timing program:
// Google Benchmark does not come built for Windows. Runs the two cases in
// turn inside the dialog's modal loop and prints their medians.
// --peak_memory_mb=N measures instead what Execute adds to the process's
// peak memory on an N MB page, beside what setting its result costs.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../page.h"
#include "converter_dlg.h"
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
  int status = 0;
};
Fixture g_fixture;

// The UTF-8 page in the active code page, through the system's conversions.
std::string InActiveCodePage(const std::string& utf8) {
  const int wide_length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wide_length);
  BOOL lost = FALSE;
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_length, nullptr, 0, nullptr,
                                           GetACP() == CP_UTF8 ? nullptr : &lost);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_length, bytes.data(), length, nullptr,
                        GetACP() == CP_UTF8 ? nullptr : &lost);
  if (lost) {
    std::fprintf(stderr, "bench_dialog_win32: code page %u cannot hold the page's Japanese\n", GetACP());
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
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes, nullptr, nullptr);
  return text;
}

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
// before it. The peak starts again from now through the process's own
// clear_refs, which wine on Linux reaches as Z:; the system gives no other
// way, and an earlier peak would hide the step's.
template <class Step>
double ExtraPeakMiB(Step step) {
  ::HeapCompact(::GetProcessHeap(), 0);
  const std::size_t before = Counters().WorkingSetSize;
  std::ofstream reset("Z:\\proc\\self\\clear_refs");
  if (!(reset << "5" << std::flush)) {
    std::fprintf(stderr, "bench_dialog_win32: the peak memory cannot be reset here (it needs wine on Linux)\n");
    std::exit(1);
  }
  step();
  const std::size_t peak = Counters().PeakWorkingSetSize;
  return static_cast<double>(peak > before ? peak - before : 0) / (1 << 20);
}

void MeasurePeakMemory() {
  Fixture& f = g_fixture;
  const double page_mib = static_cast<double>(f.page.size()) / (1 << 20);
  ::SetWindowText(f.edit, f.page.data(), f.page.size());
  const double execute = ExtraPeakMiB(Execute);
  ::SetWindowText(f.edit, f.page.data(), f.page.size());
  const double set_text = ExtraPeakMiB([&] { ::SetWindowText(f.edit, f.merged.data(), f.merged.size()); });
  std::printf("page %.1f MiB in code page %u; extra peak memory: SetText %.0f MiB (%.2f x page), Execute %.0f MiB "
              "(%.2f x page), Execute beyond SetText %.0f MiB (%.2f x page)\n",
              page_mib, GetACP(), set_text, set_text / page_mib, execute, execute / page_mib, execute - set_text,
              (execute - set_text) / page_mib);
}

void Run() {
  Fixture& f = g_fixture;
  f.edit = ::GetDlgItem(f.dialog->m_hWnd, IDC_EDIT);
  f.page = InActiveCodePage(orvane_bench::MakePage(orvane_bench::Encoding::kUtf8, f.page_bytes, "\r\n"));
  ::SetWindowText(f.edit, f.page.data(), f.page.size());
  Execute();
  f.merged = BoxBytes();
  if (f.merged.empty() || f.merged == f.page) {
    std::fprintf(stderr, "bench_dialog_win32: Execute did not merge the page\n");
    f.status = 1;
    return;
  }
  if (f.peak_memory) {
    MeasurePeakMemory();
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
  std::printf("page %.1f MB in code page %u, %d runs each, medians:\n", mb, GetACP(), f.runs);
  std::printf("  Execute  %8.1f ms\n", Median(execute) * 1e3);
  std::printf("  SetText  %8.1f ms\n", Median(set_text) * 1e3);
  std::printf("  ratio    %8.2f\n", Median(execute) / Median(set_text));
}

}  // namespace

int main(int argc, char** argv) {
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
