// The class library's message maps, data exchange and command routing: the
// same on every window system; each backend supplies the windows.
#include <stdexcept>
#include <string>

#include "platform/classlib.h"

// --- CCmdTarget -------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // An entry with message 0 ends the table; the search in FindMessageEntry depends on it.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
  // The null base getter marks the root, where the walk up the class chain stops.
  static const AFX_MSGMAP messageMap = {nullptr, entries};
  return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived class first and then its bases, so a derived entry hides a base entry
// for the same message.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap == nullptr ? nullptr : map->pfnGetBaseMap()) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nMessage != 0; ++entry) {
      if (entry->nMessage != message) continue;
      // Commands share one message number, so notification code and ID must match too. A click on
      // OK finds the entry with BN_CLICKED and IDOK.
      if (message == WM_COMMAND && (entry->nCode != nCode || entry->nID != nID)) continue;
      return entry;
    }
  }
  return nullptr;
}

// Returns FALSE when no map has an entry, which lets the caller offer the command elsewhere.
// Handlers get zeros, not the original parameters.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (entry == nullptr) return FALSE;
  entry->pfn(this, 0, 0);
  return TRUE;
}

// --- CWnd -------------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  // TRUE moves data from the controls to the members, FALSE the other way. DoDataExchange serves
  // both directions and reads this from the object.
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // A command that nobody handled counts as unhandled here too, so WindowProc passes it to
    // DefWindowProc.
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
  if (entry == nullptr) return FALSE;
  *pResult = entry->pfn(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

void CWnd::DoDataExchange(CDataExchange*) {}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Binding happens once, while data goes to the controls. Later exchanges find the handle set and
  // leave it alone.
  if (rControl.m_hWnd != nullptr || pDX->m_bSaveAndValidate) return;
  HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  if (control == nullptr || !rControl.SubclassWindow(control)) {
    throw std::logic_error("Dialog control " + std::to_string(nIDC) + " cannot be bound: it is missing or taken.");
  }
}

// --- CDialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

BOOL CDialog::OnInitDialog() {
  // Binds the controls named in DoDataExchange, so an override must call this before it uses them.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  UpdateData(TRUE);
  EndDialog(IDOK);
}

// The dialog's own maps come first, so its handler wins over the application's for the same ID.
BOOL CDialog::OnCmdMsg(UINT nID, int nCode) {
  if (CWnd::OnCmdMsg(nID, nCode)) return TRUE;
  // Commands the dialog does not handle go on to the application.
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }
