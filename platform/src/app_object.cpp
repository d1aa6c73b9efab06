// The application object's part that is the same on every window system:
// the one CWinApp that AfxGetApp finds. Each backend supplies its start,
// its message loop and its message boxes.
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
