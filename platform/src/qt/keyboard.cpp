// Keyboard routing: each key press and release is shown to
// PreTranslateMessage as the window system's message before the focused
// control sees it; and input that waits in the queue is delivered when the
// program asks (AfxDeliverWaitingInput).

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>

#include "internal.h"

namespace platform::detail {

namespace {

WPARAM VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WPARAM>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WPARAM>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WPARAM>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Escape: return VK_ESCAPE;
  case Qt::Key_Return:
  case Qt::Key_Enter: return VK_RETURN;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return VK_TAB;
  case Qt::Key_Backspace: return VK_BACK;
  case Qt::Key_Space: return VK_SPACE;
  case Qt::Key_Shift: return VK_SHIFT;
  case Qt::Key_Control: return VK_CONTROL;
  case Qt::Key_Alt: return VK_MENU;
  default: return 0;
  }
}

// Shows each key press and release to PreTranslateMessage of the control that
// has the focus and of each window around it, before the control sees it.
class KeyboardFilter final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    if (passing_on_) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key the focus widget ignores travels on to its parents; it was
    // translated once already, at the focus widget.
    const QWidget* focus = QApplication::focusWidget();
    if (widget != focus && !(focus == nullptr && widget->isWindow())) return false;
    HWND target = HandleOf(widget);
    if (target == nullptr) return false;

    const auto& key = static_cast<const QKeyEvent&>(*event);
    SetInputModifiers(key.modifiers());
    const bool alt = key.modifiers().testFlag(Qt::AltModifier);
    const bool ctrl = key.modifiers().testFlag(Qt::ControlModifier);
    const bool press = type == QEvent::KeyPress;
    MSG msg{};
    msg.hwnd = target;
    msg.wParam = VirtualKeyOf(key);
    // System keys are those for the menu: Alt without Ctrl, and F10. With
    // Ctrl held (Ctrl+Alt, AltGr) a key is an ordinary one.
    const bool system = !ctrl && (alt || msg.wParam == static_cast<WPARAM>(VK_F10));
    msg.message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    msg.lParam = static_cast<LPARAM>(1 | (alt ? (1L << 29) : 0) | (key.isAutoRepeat() ? (1L << 30) : 0) |
                                     (press ? 0 : (3L << 30)));
    msg.time = static_cast<DWORD>(key.timestamp());

    for (HWND at = target; at != nullptr; at = at->parent) {
      CWnd* wnd = at->attached;
      if (wnd == nullptr) continue;
      bool handled = false;
      try {
        handled = wnd->PreTranslateMessage(&msg) != FALSE;
      } catch (const std::exception& error) {
        ReportException(error, &msg);
        handled = true;
      }
      if (handled) return true;
      if (at->widget != nullptr && at->widget->isWindow()) break;
    }
    // The dialog manager takes Ctrl+Tab as Tab; Qt's widgets leave it alone.
    const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
    if (ctrl && !alt && tab) {
      if (press) {
        QKeyEvent plain(QEvent::KeyPress, key.key(), key.modifiers() & ~Qt::ControlModifier);
        passing_on_ = true;
        QCoreApplication::sendEvent(widget, &plain);
        passing_on_ = false;
      }
      return true;
    }
    return false;
  }

private:
  bool passing_on_ = false;  // a key this filter sends on, already shown to PreTranslateMessage
};

}  // namespace

void InstallKeyboardFilter() {
  static KeyboardFilter* filter = nullptr;
  if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
  filter = new KeyboardFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace platform::detail

// Qt keeps the window system's input in its own queue, in the order it
// came, behind the events the program posted: both are delivered now,
// without timers.
void AfxDeliverWaitingInput() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
}
