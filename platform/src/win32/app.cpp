// The application object, the program's start and the message box, on the
// Windows API.
#include <cstdio>

#include "i18n/messages.h"
#include "internal.h"

namespace platform::detail {

// Starts a program, runs its message loop, and gives its name, path and message box in UTF-8 over
// the wide Windows calls. AfxWinMain initialises first, then names the application object, and
// goes on to Run or straight to ExitInstance.
std::string ApplicationNameUtf8() {
  const CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pszAppName != nullptr) return app->m_pszAppName;
  return "orvane";
}

int MessageBoxUtf8(const std::string& text, const std::string& caption, UINT type) {
  if (MessageBoxReplacement()) return MessageBoxReplacement()(text, caption, type);
  const CWinApp* app = AfxGetApp();
  HWND owner = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->m_hWnd : nullptr;
  return ::MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), type);
}

std::string ExecutablePathUtf8() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A buffer too small makes the call return the buffer's own size, so only a smaller length
    // means the path fit; 260 characters grow to 520, then 1040.
    if (length < path.size()) {
      path.resize(length);
      return Utf8FromWide(path);
    }
    path.resize(path.size() * 2);  // a long path, \\?\ form and all
  }
}

}  // namespace platform::detail

using namespace platform::detail;

HINSTANCE AfxGetInstanceHandle() noexcept { return ::GetModuleHandleW(nullptr); }
HINSTANCE AfxGetResourceHandle() noexcept { return ::GetModuleHandleW(nullptr); }

int CWinApp::Run() {
  MSG msg{};
  // WM_QUIT gives 0 and an error gives -1: a plain truth test would keep looping on the error.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

BOOL AfxWinInit(int, char**) {
  static bool started = false;
  if (started) return TRUE;
  started = true;
  // Messages in the user's interface language, as the Qt backend speaks
  // its locale's.
  orvane::i18n::UseLocaleLanguage(orvane::i18n::Encoding::kUtf8);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  return TRUE;
}

int AfxWinMain(int argc, char** argv) {
  AfxWinInit(argc, argv);
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  app->SetNamesFromExecutable(argc > 0 && argv != nullptr ? argv[0] : nullptr);
  // A failed InitInstance skips the loop, yet ExitInstance still runs and supplies the value
  // returned, as it does at the end of Run.
  return app->InitInstance() ? app->Run() : app->ExitInstance();
}
