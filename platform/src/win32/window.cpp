// Windows, dialogs and painting on the system's own windows. An object is
// attached to its window by subclassing: the window's procedure becomes
// WindowProcOf, which hands each message to the object's message map and
// what it does not handle to the window class's own procedure.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "internal.h"

namespace platform::detail {
namespace {

// Ties a window to its object without owning it, and keeps the procedure the window had before,
// which gets what the object does not handle.
struct Attachment {
  CWnd* wnd;
  WNDPROC class_proc;
};

// A window has an entry from SubclassWindow until Detach or WM_NCDESTROY, whichever comes first.
std::map<HWND, Attachment>& Attached() {
  static std::map<HWND, Attachment> attached;
  return attached;
}

// Objects FromHandle made for windows nobody attached; they go with them.
std::map<HWND, std::unique_ptr<CWnd>>& Temporaries() {
  static std::map<HWND, std::unique_ptr<CWnd>> temporaries;
  return temporaries;
}

// Messages that change an edit control's text.
bool ChangesText(UINT message) {
  switch (message) {
  case WM_SETTEXT:
  case WM_CHAR:
  // Delete edits the text on key down, without a WM_CHAR.
  case WM_KEYDOWN:
  case WM_PASTE:
  case WM_CUT:
  case WM_CLEAR:
  case WM_UNDO:
  case WM_IME_CHAR:
  case WM_IME_COMPOSITION:
  case EM_REPLACESEL:
  case EM_UNDO: return true;
  default: return false;
  }
}

LRESULT CALLBACK WindowProcOf(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = Attached().find(hWnd);
  if (found == Attached().end()) return ::DefWindowProcW(hWnd, message, wParam, lParam);
  const Attachment attachment = found->second;
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(attachment.class_proc));
    attachment.wnd->m_hWnd = nullptr;
    Attached().erase(hWnd);
    ForgetEdit(hWnd);
    return ::CallWindowProcW(attachment.class_proc, hWnd, message, wParam, lParam);
  }
  if (message == WM_DESTROY) ReleaseBoxBlocks(hWnd);
  LRESULT result = 0;
  if (AnswerBoxUndo(hWnd, message, lParam, result)) return result;
  if (ChangesText(message)) ForgetEditText(hWnd);
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ForgetEditText(reinterpret_cast<HWND>(lParam));
  {
    const CurrentMessage current(attachment.wnd, message, wParam, lParam);
    // Nothing a handler throws may cross the system's frames: it ends the
    // message here and is reported.
    try {
      result = attachment.wnd->WindowProc(message, wParam, lParam);
    } catch (const std::exception& error) {
      const MSG msg{hWnd, message, wParam, lParam, 0, {0, 0}};
      ReportException(error, &msg);
    }
  }
  if (ChangesText(message)) ForgetEditText(hWnd);
  AfterBoxMessage(hWnd);
  return result;
}

BOOL CALLBACK RaiseTextLimit(HWND child, LPARAM) {
  // A paste of any size arrives whole.
  if (IsEditControl(child)) ::SendMessageW(child, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);  // wine takes 0 as 65535
  // TRUE lets the enumeration go on to the next child.
  return TRUE;
}

struct DialogStart {
  CDialog* dialog;
};

}  // namespace

WNDPROC ClassProcOf(HWND hWnd) noexcept {
  const auto found = Attached().find(hWnd);
  return found == Attached().end() ? nullptr : found->second.class_proc;
}

}  // namespace platform::detail

using namespace platform::detail;

// --- CWnd -------------------------------------------------------------------

CWnd::~CWnd() {
  // Puts the window's own procedure back if the window outlives the object, so that no message
  // reaches a destroyed object.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) Detach();
}

// Gives the attached object if there is one, otherwise a plain CWnd made on the first request and
// reused for that handle. The map owns that one, so callers must not delete it. It is not
// subclassed, so the window's messages do not pass through it.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  if (const auto found = Attached().find(hWnd); found != Attached().end()) return found->second.wnd;
  auto& temporary = Temporaries()[hWnd];
  if (temporary == nullptr) {
    temporary = std::make_unique<CWnd>();
    temporary->m_hWnd = hWnd;
  }
  return temporary.get();
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // One object holds at most one window and one window at most one object; an attempt to break
  // that is refused and changes nothing.
  if (hWnd == nullptr || m_hWnd != nullptr || Attached().count(hWnd) != 0) return FALSE;
  const auto class_proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
  // The entry must exist before the procedure is swapped: WindowProcOf sends messages for unknown
  // windows to DefWindowProcW, bypassing the class's own procedure.
  Attached()[hWnd] = {this, class_proc};
  m_hWnd = hWnd;
  ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcOf));
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (const auto found = Attached().find(hWnd); found != Attached().end() && found->second.wnd == this) {
    DropBoxUndo(hWnd);  // its Undo would no longer pass the layer
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.class_proc));
    Attached().erase(found);
  }
  m_hWnd = nullptr;
  return hWnd;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd == nullptr) return 0;
  // Edit controls get their line and position messages answered in bytes; all other messages go on
  // to the system.
  if (IsEditControl(m_hWnd)) {
    bool handled = false;
    const LRESULT result = EditByteMessage(m_hWnd, message, wParam, lParam, handled);
    if (handled) return result;
  }
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCTSTR text) { SetTextFromBytes(m_hWnd, text == nullptr ? "" : text); }

void CWnd::SetWindowText(LPCTSTR text, std::size_t byteLength) {
  SetTextFromBytes(m_hWnd, std::string_view(text, byteLength));
}

// Copies at most maxCount - 1 bytes and ends them with a NUL that the result does not count.
// "hello" with a maxCount of 4 gives "hel" and returns 3.
int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const {
  if (buffer == nullptr || maxCount <= 0) return 0;
  std::string own;
  const std::string* bytes = &own;
  // An edit control's bytes are used straight from the cache, and reading them throws if the code
  // page cannot hold the text. Text of other windows is converted here each time, with substitutes
  // for such characters instead of an exception.
  if (IsEditControl(m_hWnd)) {
    bytes = &EditBytes(m_hWnd);
  } else {
    std::wstring wide(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(::GetWindowTextW(m_hWnd, wide.data(), static_cast<int>(wide.size()))));
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    own.resize(static_cast<std::size_t>(length));
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), own.data(), length, nullptr, nullptr);
  }
  const std::size_t count = std::min(bytes->size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(buffer, bytes->data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

int CWnd::GetWindowTextLength() const {
  if (IsEditControl(m_hWnd)) return static_cast<int>(EditBytes(m_hWnd).size());
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) * 2 + 1, '\0');
  return GetWindowText(text.data(), static_cast<int>(text.size()));
}

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

DWORD CWnd::GetStyle() const {
  return m_hWnd == nullptr ? 0 : static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      ::SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  HWND owner = pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  RECT area{};
  // Without a visible owner, the dialog is centred in the monitor's work area, which leaves out
  // the taskbar.
  if (owner != nullptr && ::IsWindowVisible(owner)) {
    ::GetWindowRect(owner, &area);
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
  }
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // Half of the free space goes on each side: a width of 400 in an area from 0 to 1000 gives x =
  // 300. A window wider than the area sticks out equally on both sides.
  const int x = area.left + (area.right - area.left - width) / 2;
  const int y = area.top + (area.bottom - area.top - height) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Continues with the procedure saved by SubclassWindow, so the control's built-in behaviour still
// runs; a window without an entry gets the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = Attached().find(m_hWnd);
  if (found == Attached().end()) return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
  return ::CallWindowProcW(found->second.class_proc, m_hWnd, message, wParam, lParam);
}

// --- CDialog ----------------------------------------------------------------

namespace {

// The dialog manager's procedure: only WM_INITDIALOG comes here for the
// object, which attaches itself then; every later message reaches it
// through its subclassed window procedure.
INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
  // FALSE leaves the message to the dialog manager's default handling.
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = reinterpret_cast<CDialog*>(lParam);
  // Attached before the object handles WM_INITDIALOG, so that m_hWnd already works in the handler.
  dialog->SubclassWindow(hWnd);
  ::EnumChildWindows(hWnd, RaiseTextLimit, 0);
  RECT before{};
  ::GetWindowRect(hWnd, &before);
  BOOL focus = TRUE;
  try {
    // This call does not go through WindowProcOf, so it needs its own catch, and it puts no entry
    // on the message stack for Default to find.
    focus = static_cast<BOOL>(dialog->WindowProc(WM_INITDIALOG, 0, 0));
  } catch (const std::exception& error) {
    ReportException(error, nullptr);
  }
  RECT after{};
  ::GetWindowRect(hWnd, &after);
  // Where the template put it, the dialog is centred, unless the template
  // asks for an absolute position.
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, GWL_STYLE));
  // A changed top left corner means the handler placed the dialog itself, and that choice is kept.
  // The handler may also have destroyed the window, hence the last test.
  if ((style & DS_ABSALIGN) == 0 && before.left == after.left && before.top == after.top && ::IsWindow(hWnd)) {
    dialog->CenterWindow();
  }
  // TRUE lets the dialog manager set the first focus, and it stays TRUE if the handler threw.
  return focus;
}

}  // namespace

void platform::detail::DeliverInDialog(HWND dialog, MSG& msg) {
  bool taken = false;
  if (msg.hwnd == dialog || ::IsChild(dialog, msg.hwnd)) {
    for (HWND at = msg.hwnd; at != nullptr && !taken; at = at == dialog ? nullptr : ::GetParent(at)) {
      const auto found = Attached().find(at);
      if (found == Attached().end()) continue;
      try {
        taken = found->second.wnd->PreTranslateMessage(&msg) != 0;
      } catch (const std::exception& error) {
        ReportException(error, &msg);
        taken = true;
      }
    }
  }
  if (!taken) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  m_ended = false;
  m_nModalResult = -1;
  HWND parent = m_pParentWnd == nullptr ? nullptr : m_pParentWnd->m_hWnd;
  HWND dialog = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), parent, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
  if (dialog == nullptr) {
    if (!m_ended) {
      ReportException(std::runtime_error("The dialog " + std::to_string(m_nIDTemplate) + " cannot be built."), nullptr);
    }
    return -1;
  }
  if (parent != nullptr) ::EnableWindow(parent, FALSE);
  if (!m_ended) {
    ::ShowWindow(dialog, SW_SHOW);
    ::SetForegroundWindow(dialog);
  }
  // The modal loop: every message passes PreTranslateMessage first, from the
  // window it is for out to the dialog, before anything else sees it.
  MSG msg{};
  while (!m_ended) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DeliverInDialog(dialog, msg);
  }
  if (parent != nullptr) ::EnableWindow(parent, TRUE);
  ::DestroyWindow(dialog);
  return m_nModalResult;
}

// Only records the result and hides the window; DoModal destroys it once its loop sees m_ended.
// That makes the call usable from inside the dialog's own handlers.
void CDialog::EndDialog(int nResult) {
  m_ended = true;
  m_nModalResult = nResult;
  if (m_hWnd != nullptr) {
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
  }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // F1 becomes the help command, sent to the dialog itself, and is reported as taken so that no
  // control sees the key.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 && m_hWnd != nullptr) {
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
    return TRUE;
  }
  // Tab, Enter, Esc and the arrows: the dialog manager's keys.
  return m_hWnd != nullptr && ::IsDialogMessageW(m_hWnd, pMsg);
}

// --- Waiting -----------------------------------------------------------------

// The cursor shows what the program is doing only while nothing asks the
// windows for theirs (WM_SETCURSOR): a handler that runs long asks nothing.
void platform::detail::ShowWaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }

// The window under the mouse says again which cursor it shows.
void platform::detail::RestoreCursor() noexcept {
  POINT at{};
  ::GetCursorPos(&at);
  HWND under = ::WindowFromPoint(at);
  if (under != nullptr && ::GetWindowThreadProcessId(under, nullptr) == ::GetCurrentThreadId()) {
    ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                   MAKELPARAM(::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), WM_MOUSEMOVE));
  } else {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  }
}

// Input that came before this call is delivered: what came after is the
// modal loop's. The characters a delivered key typed come next, whatever
// their time.
void AfxDeliverWaitingInput() {
  const DWORD now = ::GetTickCount();
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT || msg.message == WM_PAINT || msg.message == WM_TIMER) break;
    const bool typed = msg.message == WM_CHAR || msg.message == WM_DEADCHAR || msg.message == WM_SYSCHAR ||
                       msg.message == WM_SYSDEADCHAR;
    if (!typed && static_cast<LONG>(msg.time - now) > 0) break;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    DeliverInDialog(msg.hwnd == nullptr ? nullptr : ::GetAncestor(msg.hwnd, GA_ROOT), msg);
  }
}

// --- Painting and text ------------------------------------------------------

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() {
  // Ends painting only if BeginPaint gave a device context, so the two calls stay paired.
  if (m_hDC != nullptr) ::EndPaint(m_hWnd, &m_ps);
}

// The explicit length means the text needs no terminator. The result is TRUE whenever the call
// returns; text that cannot be converted is reported by TextConversionError instead.
BOOL SetWindowText(HWND hWnd, LPCTSTR text, std::size_t byteLength) {
  SetTextFromBytes(hWnd, std::string_view(text, byteLength));
  return TRUE;
}
