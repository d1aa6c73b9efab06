// The application object's part that is the same on every window system:
// the one CWinApp that AfxGetApp finds, and what it tells the user of a
// failure. Each backend supplies its start, its message loop and its
// message boxes.
#include <new>

#include "common.h"
#include "i18n/messages.h"
#include "platform/classlib.h"

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp* AfxGetApp() noexcept { return g_app; }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  if (lpszAppName != nullptr) {
    m_appName = lpszAppName;
    m_pszAppName = m_appName.c_str();
  }
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

// No language satellite libraries: the resources linked into the program
// are the only ones.
BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::ProcessWndProcException(const std::exception& error, const MSG*) {
  platform::detail::MessageBoxUtf8(platform::detail::ErrorText(error), platform::detail::ApplicationNameUtf8(),
                                   MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

void CWinApp::OnHelp() {
  const std::string name = platform::detail::ApplicationNameUtf8();
  platform::detail::MessageBoxUtf8(
      orvane::i18n::Format(orvane::i18n::Translate("No help is available for %1."), {name}), name,
      MB_OK | MB_ICONINFORMATION);
}

void platform::detail::ReportException(const std::exception& error, const MSG* msg) {
  if (CWinApp* app = AfxGetApp(); app != nullptr) {
    app->ProcessWndProcException(error, msg);
    return;
  }
  MessageBoxUtf8(ErrorText(error), ApplicationNameUtf8(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

platform::detail::MessageBoxHook& platform::detail::MessageBoxReplacement() {
  static MessageBoxHook hook;
  return hook;
}

// By the time a failure is reported, what the handler had allocated has
// been given back, so the lookup in the catalogue has room again.
std::string platform::detail::ErrorText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return orvane::i18n::Translate("Out of memory.");
  return error.what();
}
