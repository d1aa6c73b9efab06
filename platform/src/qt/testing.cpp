// The Qt backend's own seams of platform/testing.h, over the hooks it leaves
// for them.

#include "platform/testing.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <utility>

#include "dialog_window.h"

namespace platform::testing {

// Drives and inspects windows for tests by handle. Input takes two routes: PressKey and Click hand
// their events to the widget before they return, while QueueKey and QueueClick post events that
// wait until an event loop runs, for which DeliverQueuedInput serves. Text and selection are
// converted between the LF the widgets hold and the CR LF of the edit messages. A null window is
// tolerated throughout, giving an empty or false result or no action.
struct LoopCall::Pending {
  QTimer timer;
};

// A zero-length single-shot timer makes the call run once, from the event loop and not from this
// constructor.
LoopCall::LoopCall(std::function<void()> call) : pending_(std::make_unique<Pending>()) {
  pending_->timer.setSingleShot(true);
  QObject::connect(&pending_->timer, &QTimer::timeout, std::move(call));
  pending_->timer.start(0);
}

// Defined here because Pending is complete only in this file. Destroying the timer drops a call
// that has not run yet.
LoopCall::~LoopCall() = default;

// Runs the event loop while it waits, so queued events are served too; false once the wait times
// out.
bool WaitUntilActive(HWND window) {
  QWidget* widget = detail::WidgetOf(window);
  return widget != nullptr && QTest::qWaitForWindowActive(widget);
}

bool IsShown(HWND window) {
  const QWidget* widget = detail::WidgetOf(window);
  return widget != nullptr && widget->isVisible();
}

// The document holds LF between lines; the edit messages, and these, CR LF.
std::string TextUtf8(HWND window) {
  if (window == nullptr) return {};
  return window->Text().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

// CR LF becomes LF before the text reaches the window; a CR on its own is left as it is.
void SetTextUtf8(HWND window, std::string_view utf8) {
  if (window == nullptr) return;
  window->SetText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

std::u16string TextUtf16(HWND window) {
  if (window == nullptr) return {};
  const QString text = window->Text().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  // The length comes from size(), in UTF-16 units, so a NUL within the text does not cut it short.
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

void SetTextUtf16(HWND window, std::u16string_view utf16) {
  if (window == nullptr) return;
  window->SetText(QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size()))
                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The focus may sit on an inner widget without a handle; HandleOf then climbs to the nearest one
// around it.
HWND FocusedWindow() { return detail::HandleOf(QApplication::focusWidget()); }

void SetFocusTo(HWND window) {
  if (QWidget* widget = detail::WidgetOf(window); widget != nullptr) widget->setFocus();
}

namespace {

// The reverse of the keyboard filter's mapping for the keys handled here: 'C' is 'A' + 2 and gives
// Key_A + 2, which is Key_C. Function keys stop at F12.
Qt::Key KeyOf(UINT virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (virtual_key - 'A'));
  if (virtual_key >= '0' && virtual_key <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (virtual_key - '0'));
  if (virtual_key >= VK_F1 && virtual_key < VK_F1 + 12) return static_cast<Qt::Key>(Qt::Key_F1 + (virtual_key - VK_F1));
  switch (virtual_key) {
  case VK_RETURN: return Qt::Key_Return;
  case VK_TAB: return Qt::Key_Tab;
  case VK_ESCAPE: return Qt::Key_Escape;
  case VK_SPACE: return Qt::Key_Space;
  default: return Qt::Key_unknown;
  }
}

Qt::KeyboardModifiers QtModifiers(unsigned modifiers) {
  Qt::KeyboardModifiers result;
  if ((modifiers & kShift) != 0) result |= Qt::ShiftModifier;
  if ((modifiers & kControl) != 0) result |= Qt::ControlModifier;
  if ((modifiers & kAlt) != 0) result |= Qt::AltModifier;
  return result;
}

QPointF Middle(const QWidget* widget) { return QRectF(widget->rect()).center(); }

}  // namespace

void PressKey(UINT virtual_key, unsigned modifiers) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return;
  const bool letter = (virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9');
  // With Ctrl or Alt held the key is a command and types nothing, so it takes the KeyOf route
  // below.
  if (letter && (modifiers & (kControl | kAlt)) == 0) {
    // A key that types, with the text the keyboard gives it.
    char character = static_cast<char>(virtual_key);
    // Virtual keys for letters are the capitals, so 'A' without Shift must become 'a'. Digits lie
    // below 'A' and pass unchanged.
    if (virtual_key >= 'A' && (modifiers & kShift) == 0) character = static_cast<char>(character - 'A' + 'a');
    QTest::keyClick(focus, character, QtModifiers(modifiers));
    return;
  }
  QTest::keyClick(focus, KeyOf(virtual_key), QtModifiers(modifiers));
}

void Click(HWND window) {
  if (QWidget* widget = detail::WidgetOf(window); widget != nullptr) QTest::mouseClick(widget, Qt::LeftButton);
}

void ClickCloseBox(HWND window) {
  // The widget's close event runs as for a user's click, so its handler may refuse to close.
  if (QWidget* widget = detail::WidgetOf(window); widget != nullptr) widget->close();
}

// The key goes to `window` whether or not it has the focus, but the keyboard filter shows it to
// PreTranslateMessage only when the widget is the focus widget, or a top-level window while
// nothing has the focus.
void QueueKey(HWND window, UINT virtual_key) {
  QWidget* widget = detail::WidgetOf(window);
  if (widget == nullptr) return;
  const bool letter = virtual_key >= 'A' && virtual_key <= 'Z';
  const QString text = letter                    ? QString(QChar(static_cast<char16_t>(virtual_key - 'A' + 'a')))
                       : virtual_key == VK_SPACE ? QStringLiteral(" ")
                                                 : QString();
  const Qt::Key key = KeyOf(virtual_key);
  // Posted events belong to Qt's queue, which deletes them after delivery; press and release
  // arrive in this order.
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void QueueClick(HWND window, bool double_click) {
  QWidget* widget = detail::WidgetOf(window);
  if (widget == nullptr) return;
  const QPointF at = Middle(widget);
  const QPointF global = widget->mapToGlobal(at);
  // A double click is posted as the second press alone, without the single click that would come
  // before it. The buttons argument is the state after the event: left held here, none at the
  // release.
  QCoreApplication::postEvent(widget,
                              new QMouseEvent(double_click ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at,
                                              global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void DeliverQueuedInput() { QCoreApplication::processEvents(); }

std::size_t WaitCursorsShown() { return detail::Hooks().wait_cursors_shown; }

bool IsWaitCursorShown() {
  // The top of the application's stack of override cursors, null when none is set; a cursor set on
  // a single widget is not seen.
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

Selection EditSelection(HWND edit) {
  auto* box = qobject_cast<QPlainTextEdit*>(detail::WidgetOf(edit));
  if (box == nullptr) return {};
  const QString text = box->toPlainText();
  const QTextCursor cursor = box->textCursor();
  // Each line break before a position is one more unit as CR LF.
  const auto counted = [&](int position) {
    // In "a\nb" the position before 'b' is 2 in the document and 3 here, as one line break
    // precedes it.
    return static_cast<std::size_t>(position) + static_cast<std::size_t>(text.left(position).count(QLatin1Char('\n')));
  };
  // Start is never greater than end, whichever way the selection was made.
  return {counted(cursor.selectionStart()), counted(cursor.selectionEnd())};
}

QWidget* WidgetOf(HWND hWnd) { return hWnd == nullptr ? nullptr : hWnd->widget.data(); }

QIcon IconOf(HICON hIcon) { return hIcon == nullptr ? QIcon() : hIcon->icon; }

void MapDialogRect(HWND dialog, RECT& rect) {
  if (dialog == nullptr) return;
  // The cast is unchecked: `dialog` must be the handle of a dialog window, not of a control.
  const detail::BaseUnits units = static_cast<detail::DialogWindow*>(dialog)->units;
  // Horizontal units are quarters of the base width, vertical ones eighths of the base height,
  // rounded to nearest: 10 units at a base width of 7 are 70 / 4 = 17.5, giving 18.
  rect.left = detail::MulDiv(rect.left, units.x, 4);
  rect.right = detail::MulDiv(rect.right, units.x, 4);
  rect.top = detail::MulDiv(rect.top, units.y, 8);
  rect.bottom = detail::MulDiv(rect.bottom, units.y, 8);
}

const DialogTemplate* FindDialogTemplate(unsigned id) { return detail::FindDialogTemplate(id); }

const VersionInfo* FindVersionInfo() {
  for (const ResourceModule* module : detail::ResourceModules()) {
    // The first registered module that carries version data answers; later ones are not consulted.
    if (module->version != nullptr) return module->version;
  }
  return nullptr;
}

const char* FindVersionString(const char* key) {
  const VersionInfo* version = FindVersionInfo();
  if (version == nullptr || version->table_count == 0) return nullptr;
  // Only the first string table is searched, and the key must match in case.
  const VersionStringTable& own = version->tables[0];
  for (std::size_t i = 0; i < own.string_count; ++i) {
    if (std::strcmp(own.strings[i].key, key) == 0) return own.strings[i].value;
  }
  return nullptr;
}

std::span<const ResourceModule* const> ResourceModules() { return detail::ResourceModules(); }

}  // namespace platform::testing
