#include "converter_app.h"

#include "converter_dlg.h"

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No name: the class library takes it from the executable.
CConverterApp::CConverterApp() = default;

CConverterApp theApp;

BOOL CConverterApp::InitInstance() {
  InitCommonControls();

  CWinApp::InitInstance();

  CConverterDlg dlg;
  m_pMainWnd = &dlg;
  (void)dlg.DoModal();

  // The dialog has closed: end the application rather than start its
  // message loop.
  return FALSE;
}
