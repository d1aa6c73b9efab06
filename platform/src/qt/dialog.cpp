// Dialogs: the dialog window's own handling of messages, the modal loop, and
// CDialog.

#include <QDialog>

#include "dialog_window.h"

namespace platform::detail {

LRESULT DialogWindow::DefProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CLOSE:
    return ::SendMessage(this, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(this, IDCANCEL)));
  case WM_SETICON: {
    HICON icon = reinterpret_cast<HICON>(lParam);
    HICON& slot = wParam == ICON_BIG ? big_icon : small_icon;
    HICON previous = slot;
    slot = icon;
    // The window system picks the size it needs from one set of images.
    QIcon combined;
    for (HICON part : {big_icon, small_icon}) {
      if (part == nullptr) continue;
      for (const QSize& size : part->icon.availableSizes()) combined.addPixmap(part->icon.pixmap(size));
    }
    if (widget != nullptr) widget->setWindowIcon(combined);
    return reinterpret_cast<LRESULT>(previous);
  }
  case WM_ICONERASEBKGND: {
    auto* hdc = reinterpret_cast<HDC>(wParam);
    if (hdc == nullptr || hdc->painter == nullptr || widget == nullptr) return FALSE;
    hdc->painter->fillRect(widget->rect(), widget->palette().window());
    return TRUE;
  }
  case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(big_icon);
  default: return HWND__::DefProc(message, wParam, lParam);
  }
}

int RunModal(HWND dialog) {
  auto* window = static_cast<DialogWindow*>(dialog);
  auto* widget = static_cast<QDialog*>(window->widget.data());
  if (window->ended || widget == nullptr) return window->result;
  window->modal_running = true;
  widget->setWindowModality(Qt::ApplicationModal);
  widget->show();
  widget->activateWindow();
  widget->exec();
  window->modal_running = false;
  return window->result;
}

void EndModal(HWND dialog, int result) {
  auto* window = static_cast<DialogWindow*>(dialog);
  window->ended = true;
  window->result = result;
  if (window->modal_running && window->widget != nullptr) static_cast<QDialog*>(window->widget.data())->done(result);
}

}  // namespace platform::detail

using namespace platform::detail;

// --- CDialog ----------------------------------------------------------------

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  InstallKeyboardFilter();
  std::unique_ptr<HWND__> window;
  try {
    window = CreateDialogWindow(m_nIDTemplate, m_pParentWnd == nullptr ? nullptr : m_pParentWnd->m_hWnd);
  } catch (const std::exception& error) {
    ReportException(error, nullptr);
    return -1;
  }
  SubclassWindow(window.get());
  m_ended = false;
  m_nModalResult = -1;

  // The first control that takes the focus by Tab gets it when
  // OnInitDialog answers true.
  HWND first_tab_stop = nullptr;
  for (const auto& child : window->children) {
    if ((child->style & (WS_TABSTOP | WS_DISABLED)) == WS_TABSTOP && (child->style & WS_VISIBLE) != 0) {
      first_tab_stop = child.get();
      break;
    }
  }
  QWidget* widget = window->widget.data();
  const QPoint template_position = widget->pos();
  const LRESULT set_focus = DispatchFromSystem(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_tab_stop), 0);

  // A dialog that stays where its template put it is centred, unless its
  // template asks for an absolute position.
  if (!m_ended && (GetStyle() & DS_ABSALIGN) == 0 && widget->pos() == template_position) CenterWindow();
  if (set_focus != 0 && first_tab_stop != nullptr && first_tab_stop->widget != nullptr) {
    first_tab_stop->widget->setFocus(Qt::TabFocusReason);
  }
  const int result = RunModal(m_hWnd);
  Detach();
  window.reset();
  return result;
}

void CDialog::EndDialog(int nResult) {
  m_ended = true;
  m_nModalResult = nResult;
  if (m_hWnd != nullptr) EndModal(m_hWnd, nResult);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // The dialog manager's own keys: Esc cancels, F1 asks for help. Tab, Enter
  // and the arrows are left to the controls and the dialog widget.
  if (pMsg->message == WM_KEYDOWN && m_hWnd != nullptr) {
    if (pMsg->wParam == VK_ESCAPE) {
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
      return TRUE;
    }
    if (pMsg->wParam == VK_F1) {
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
      return TRUE;
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}
