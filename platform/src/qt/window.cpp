// Windows, message dispatch and the command-target machinery.

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <cstring>
#include <new>
#include <unordered_map>

#include "internal.h"

namespace platform::detail {
namespace {

// Binds window handles to Qt widgets and carries messages to them. SendMessage passes a message
// through Deliver to the attached object's WindowProc, or to the handle's DefProc when nothing is
// attached; DefWindowProc leads from the object back to that DefProc. A shared dispatch depth
// tells nested sends, whose exceptions travel on to their sender, from the outermost one, which
// reports them. The registry of widgets is filled by SetWidget, emptied by the handle's destructor
// and searched by HandleOf.
std::unordered_map<const QWidget*, HWND>& HandleRegistry() {
  static std::unordered_map<const QWidget*, HWND> registry;
  return registry;
}

// How many messages are being dispatched right now, counted from the
// innermost delivery by the window system.
int g_dispatch_depth = 0;

// Set from input events through SetInputModifiers; GetKeyState reads this and not the live
// keyboard.
Qt::KeyboardModifiers g_input_modifiers;

LRESULT Deliver(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = hWnd->attached;
  if (wnd == nullptr) return hWnd->DefProc(message, wParam, lParam);
  // A named local, so that it lives until WindowProc has returned or thrown.
  const CurrentMessage current(wnd, message, wParam, lParam);
  return wnd->WindowProc(message, wParam, lParam);
}

}  // namespace

HWND HandleOf(const QWidget* widget) {
  const auto& registry = HandleRegistry();
  // Inner widgets have no entry of their own: from the viewport of a text edit, the climb ends at
  // the text edit that was bound.
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (auto found = registry.find(widget); found != registry.end()) return found->second;
  }
  return nullptr;
}

LRESULT DispatchFromSystem(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // An event met inside a nested loop (a message box, a modal dialog) is a
  // fresh start: its failures are reported here, not by the handler that
  // opened the loop.
  const int saved_depth = g_dispatch_depth;
  g_dispatch_depth = 0;
  const LRESULT result = ::SendMessage(hWnd, message, wParam, lParam);
  // Without this, later sends by the interrupted handler would count as outermost, and their
  // exceptions would be reported instead of reaching it.
  g_dispatch_depth = saved_depth;
  return result;
}

void SetInputModifiers(Qt::KeyboardModifiers modifiers) { g_input_modifiers = modifiers; }

}  // namespace platform::detail

using namespace platform::detail;

// --- HWND__ ---------------------------------------------------------------

HWND__::~HWND__() {
  // Children go first, while their widgets still exist. Deleting this widget first would delete
  // theirs with it, and their handles could no longer erase their registry entries.
  children.clear();
  // The objects may outlive the handle or be destroyed along with it; with a null m_hWnd their
  // destructors do not reach back into it.
  if (attached != nullptr) attached->m_hWnd = nullptr;
  if (temporary != nullptr) temporary->m_hWnd = nullptr;
  if (widget != nullptr) {
    // Erased before the delete, so a HandleOf call made while the widget is being destroyed does
    // not find this handle through it.
    HandleRegistry().erase(widget.data());
    delete widget.data();
  }
}

void HWND__::SetWidget(QWidget* w) {
  widget = w;
  HandleRegistry()[w] = this;
}

QString HWND__::Text() const {
  if (widget == nullptr) return {};
  if (widget->isWindow()) return widget->windowTitle();
  if (auto* button = qobject_cast<QAbstractButton*>(widget.data())) return button->text();
  // Labels and the like keep their text in this property; a widget without one gives an empty
  // string.
  return widget->property("text").toString();
}

void HWND__::SetText(const QString& text) {
  if (widget == nullptr) return;
  if (widget->isWindow()) {
    widget->setWindowTitle(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget.data())) {
    button->setText(text);
  } else {
    // On a widget that declares no such property Qt adds a dynamic one, so Text still reads back
    // what was set.
    widget->setProperty("text", text);
  }
}

LRESULT HWND__::DefProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SETTEXT:
    // A null pointer means empty text. The bytes end at the first NUL, unlike those of
    // WM_SETTEXTBYTES, which bring their length.
    SetText(DecodeFromCodePage(lParam == 0 ? std::string_view() : reinterpret_cast<const char*>(lParam), GetACP()));
    return TRUE;
  case WM_SETTEXTBYTES:
    SetText(DecodeFromCodePage(*reinterpret_cast<const std::string_view*>(lParam), GetACP()));
    return TRUE;
  // In bytes of the code page and without the terminating NUL, so a buffer needs one byte more.
  case WM_GETTEXTLENGTH: return static_cast<LRESULT>(EncodeToCodePage(Text(), GetACP()).size());
  case WM_GETTEXT: {
    if (wParam == 0 || lParam == 0) return 0;
    const QByteArray bytes = EncodeToCodePage(Text(), GetACP());
    // `wParam` counts the NUL: with 5 and the text "window", 4 bytes are copied, the NUL follows
    // and 4 is returned. The check for zero above keeps the subtraction from wrapping.
    const std::size_t copied = std::min<std::size_t>(wParam - 1, static_cast<std::size_t>(bytes.size()));
    auto* buffer = reinterpret_cast<char*>(lParam);
    std::memcpy(buffer, bytes.constData(), copied);
    buffer[copied] = '\0';
    return static_cast<LRESULT>(copied);
  }
  default: return 0;
  }
}

// --- Free functions -------------------------------------------------------

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd == nullptr) return 0;
  if (g_dispatch_depth > 0) {
    ++g_dispatch_depth;
    // A guard and not a plain decrement, because an exception may leave this block; a depth left
    // too high would make later outermost sends pass as nested ones.
    struct Leave {
      ~Leave() { --g_dispatch_depth; }
    } leave;
    return Deliver(hWnd, message, wParam, lParam);
  }
  // The outermost dispatch: what a handler throws stops here. The depth is
  // back at 0 before the report, so events served by the message box's own
  // loop are outermost dispatches of their own.
  LRESULT result = 0;
  std::exception_ptr failure;
  ++g_dispatch_depth;
  try {
    result = Deliver(hWnd, message, wParam, lParam);
  } catch (...) {
    failure = std::current_exception();
  }
  --g_dispatch_depth;
  if (failure != nullptr) {
    const MSG msg{hWnd, message, wParam, lParam, 0, {0, 0}};
    try {
      // Thrown again only to sort it by type, so that a failure which is no std::exception still
      // gets a message.
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      ReportException(error, &msg);
    } catch (...) {
      ReportException(std::runtime_error(UnexpectedErrorText().toStdString()), &msg);
    }
    // A failed dispatch looks like an unhandled message: SetWindowText, for one, turns this into
    // FALSE.
    return 0;
  }
  return result;
}

BOOL SetWindowText(HWND hWnd, LPCTSTR text) {
  return ::SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

BOOL SetWindowText(HWND hWnd, LPCTSTR text, std::size_t byteLength) {
  // The message carries the address of this local view, which is good only because SendMessage
  // returns after handling is done. A handler must not keep the pointer.
  const std::string_view bytes(text == nullptr ? "" : text, text == nullptr ? 0 : byteLength);
  return ::SendMessage(hWnd, WM_SETTEXTBYTES, 0, reinterpret_cast<LPARAM>(&bytes)) != 0 ? TRUE : FALSE;
}

int GetWindowText(HWND hWnd, LPTSTR buffer, int maxCount) {
  // `maxCount` includes the NUL, so nothing fits here and the buffer is left untouched.
  if (maxCount <= 0) return 0;
  return static_cast<int>(
      ::SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hWnd) { return static_cast<int>(::SendMessage(hWnd, WM_GETTEXTLENGTH)); }

SHORT GetKeyState(int virtualKey) {
  Qt::KeyboardModifier modifier;
  switch (virtualKey) {
  case VK_CONTROL: modifier = Qt::ControlModifier; break;
  case VK_SHIFT: modifier = Qt::ShiftModifier; break;
  case VK_MENU: modifier = Qt::AltModifier; break;
  default: return 0;
  }
  // The top bit means the key is down, which makes the result negative; callers may test for < 0
  // or mask with 0x8000.
  return g_input_modifiers.testFlag(modifier) ? static_cast<SHORT>(-0x8000) : static_cast<SHORT>(0);
}

BOOL IsIconic(HWND hWnd) {
  QWidget* w = WidgetOf(hWnd);
  // window() climbs to the top level, so a control reports the state of the window it sits in.
  return w != nullptr && w->window()->isMinimized() ? TRUE : FALSE;
}

int GetSystemMetrics(int index) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  switch (index) {
  case SM_CXSCREEN: return screen == nullptr ? 0 : screen->geometry().width();
  case SM_CYSCREEN: return screen == nullptr ? 0 : screen->geometry().height();
  case SM_CXICON:
  case SM_CYICON: return 32;
  case SM_CXSMICON:
  case SM_CYSMICON: return 16;
  default: return 0;
  }
}

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
  QWidget* w = WidgetOf(hWnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, w->width(), w->height()};
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (dialog == nullptr) return nullptr;
  // Direct children only, in the order they were added; with duplicate ids the first one is found.
  for (const auto& child : dialog->children) {
    if (child->id == id) return child.get();
  }
  return nullptr;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  if (hdc == nullptr || hdc->painter == nullptr || icon == nullptr) return FALSE;
  const QSize size(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  hdc->painter->drawPixmap(x, y, icon->icon.pixmap(size));
  return TRUE;
}

void InitCommonControls() {}

// --- CWnd -------------------------------------------------------------------

CWnd::~CWnd() {
  // A temporary object from FromHandle also points to a window without being attached to it; the
  // comparison keeps it from detaching another object.
  if (m_hWnd != nullptr && m_hWnd->attached == this) m_hWnd->attached = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  if (hWnd->attached != nullptr) return hWnd->attached;
  // Made once and owned by the handle, so repeated calls give the same object, valid until the
  // handle goes. An attached object takes precedence.
  if (hWnd->temporary == nullptr) {
    hWnd->temporary = std::make_unique<CWnd>();
    hWnd->temporary->m_hWnd = hWnd;
  }
  return hWnd->temporary.get();
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Keeps the link one to one: neither an object that already has a window nor a window that
  // already has an object is accepted.
  if (hWnd == nullptr || m_hWnd != nullptr || hWnd->attached != nullptr) return FALSE;
  hWnd->attached = this;
  m_hWnd = hWnd;
  return TRUE;
}

// Unlinks both sides and leaves the window alive; the caller gets its handle back.
HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd != nullptr && hWnd->attached == this) hWnd->attached = nullptr;
  m_hWnd = nullptr;
  return hWnd;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Starts at the top, with WindowProc of the attached object; DefWindowProc goes straight to the
  // window class and is what a handler calls to avoid meeting itself again.
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
void CWnd::SetWindowText(LPCTSTR text, std::size_t byteLength) { ::SetWindowText(m_hWnd, text, byteLength); }
int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const { return ::GetWindowText(m_hWnd, buffer, maxCount); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
DWORD CWnd::GetStyle() const { return m_hWnd == nullptr ? 0 : m_hWnd->style; }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  QWidget* w = WidgetOf(m_hWnd);
  if (w == nullptr) return;
  QRect area;
  QWidget* owner = pAlternateOwner != nullptr ? WidgetOf(pAlternateOwner->m_hWnd) : w->parentWidget();
  // A hidden owner has no useful place on screen, so the window is then centred in the screen's
  // area free of panels.
  if (owner != nullptr && owner->isVisible()) {
    area = owner->window()->frameGeometry();
  } else {
    const QScreen* screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    area = screen->availableGeometry();
  }
  // The frame is known once the window manager has framed the window; until
  // then the client area alone is centred, and the dialog corrects itself
  // when its frame appears (see the dialog widget).
  const QRect frame = w->frameGeometry();
  const QMargins margins(w->geometry().left() - frame.left(), w->geometry().top() - frame.top(),
                         frame.right() - w->geometry().right(), frame.bottom() - w->geometry().bottom());
  // With a 400 by 300 client area and margins of 4 left, 30 top, 4 right and 4 bottom, the outer
  // size is 408 by 334. In an area of 1000 by 800 at the origin the frame starts at (296, 233) and
  // the client area at (300, 263).
  const QSize outer = w->size().grownBy(margins);
  const QPoint frame_top_left(area.left() + (area.width() - outer.width()) / 2,
                              area.top() + (area.height() - outer.height()) / 2);
  // Placed by its client area: window managers honour that exactly, while a
  // frame position is read differently from one to the next.
  w->setGeometry(QRect(frame_top_left + QPoint(margins.left(), margins.top()), w->size()));
  w->setProperty("orvane_centred", true);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd == nullptr ? 0 : m_hWnd->DefProc(message, wParam, lParam);
}

// --- Data exchange and painting -------------------------------------------

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) {
  // A device context is made only while the handle has a painter, that is, during WM_PAINT. It
  // borrows the painter, so the destructor deletes the wrapper alone.
  if (m_hWnd != nullptr && m_hWnd->painter != nullptr) m_hDC = new HDC__{m_hWnd->painter};
}

CPaintDC::~CPaintDC() { delete m_hDC; }
