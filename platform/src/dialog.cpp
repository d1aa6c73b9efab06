// Dialogs built from templates, their modal loop, and keyboard routing.

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <array>

#include "edit.h"
#include "internal.h"

namespace platform::detail {
namespace {

// Base units of a dialog font: the average width of its letters and its
// height, as the dialog manager measures them.
struct BaseUnits {
  // With 4 and 8 the unit conversions below divide by the same numbers, so an unset font would map
  // one dialog unit to one pixel.
  int x = 4;
  int y = 8;
};

// Japanese interface faces of the other platform, and what Linux installs in
// their place, best first.
bool IsJapaneseUiFace(const QString& face) {
  static const std::array<const char*, 6> faces = {"MS UI Gothic", "MS PGothic", "MS Gothic", "Meiryo", "Meiryo UI",
                                                   "Yu Gothic UI"};
  for (const char* known : faces) {
    if (face.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
  }
  // Other faces count as Japanese when their name contains the katakana for "gothic", whatever
  // stands before it.
  return face.contains(QStringLiteral("ゴシック"));
}

// An installed face is used as it is. A Japanese face that is not installed gives way to the first
// installed fallback. Otherwise the name is returned unchanged and Qt picks a substitute.
QString ResolveFontFamily(const QString& face) {
  const QStringList installed = QFontDatabase::families();
  if (installed.contains(face, Qt::CaseInsensitive)) return face;
  if (IsJapaneseUiFace(face)) {
    static const std::array<const char*, 6> fallbacks = {"IPAPGothic", "IPAGothic", "VL PGothic", "Noto Sans CJK JP",
                                                         "TakaoPGothic", "Droid Sans Japanese"};
    for (const char* candidate : fallbacks) {
      if (installed.contains(QLatin1String(candidate), Qt::CaseInsensitive)) return QLatin1String(candidate);
    }
  }
  return face;
}

// Without DS_SETFONT or a face name the template asks for no font of its own, so the application
// font is used, and the base units follow from it.
QFont DialogFont(const DialogTemplate& t) {
  QFont font = QApplication::font();
  if ((t.style & DS_SETFONT) == 0 || t.font_face == nullptr) return font;
  font.setFamily(ResolveFontFamily(QString::fromUtf8(t.font_face)));
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Adding 0.5 before the cast rounds to the nearest whole dpi. With no screen 96 is assumed,
  // where 9 points become 9 * 96 / 72 = 12 pixels.
  const int dpi = screen == nullptr ? 96 : static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
  // A point size means a character height (em) of pt * dpi / 72 pixels.
  font.setPixelSize(std::max(1, MulDiv(t.point_size, dpi, 72)));
  // A weight of 0 means the template states none. Others are kept within 1 to 1000, the range that
  // QFont accepts.
  font.setWeight(t.weight == 0 ? QFont::Normal : static_cast<QFont::Weight>(std::clamp<int>(t.weight, 1, 1000)));
  font.setItalic(t.italic);
  return font;
}

// The string holds 52 letters. Dividing by 26, adding 1 and halving gives their average width
// rounded to a whole pixel: 364 px gives (14 + 1) / 2 = 7, and 390 px gives (15 + 1) / 2 = 8.
BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters_px = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return BaseUnits{(letters_px / 26 + 1) / 2, metrics.height()};
}

// Maps the edges and takes the size from their difference, so that a control ending at unit 50 and
// its neighbour starting there meet on the same pixel. With units.x = 7, x = 4 and cx = 40 give
// left 7, right 77 and width 70.
QRect MapRect(const BaseUnits& units, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, units.x, 4);
  const int top = MulDiv(y, units.y, 8);
  const int right = MulDiv(x + cx, units.x, 4);
  const int bottom = MulDiv(y + cy, units.y, 8);
  return QRect(left, top, right - left, bottom - top);
}

class DialogWidget;

// The handle side of a dialog. It keeps the base units that place the controls, and the modal
// state through which EndModal and RunModal agree, whichever of them comes first.
struct DialogWindow final : HWND__ {
  using HWND__::HWND__;
  LRESULT DefProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  BaseUnits units;
  // True only while RunModal is in its loop. EndModal calls done() on the widget in that time
  // alone.
  bool modal_running = false;
  // Set by EndModal, also before the loop starts; RunModal then returns without showing the
  // dialog.
  bool ended = false;
  int result = -1;
};

// Turns what Qt tells the dialog into messages for its handle. The widget does not close itself:
// the handlers decide, and the loop ends through EndModal.
class DialogWidget final : public QDialog {
public:
  DialogWidget(DialogWindow* handle, QWidget* parent, Qt::WindowFlags flags)
      : QDialog(parent, flags), handle_(handle) {}

  // QDialog calls this for Esc and would hide the dialog. Sending the cancel command instead lets
  // an OnCancel override keep it open.
  void reject() override {
    DispatchFromSystem(handle_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The painter lives on this stack frame, so the handle may point to it only while WM_PAINT is
    // being handled.
    handle_->painter = &painter;
    DispatchFromSystem(handle_, WM_PAINT);
    handle_->painter = nullptr;
  }

  void closeEvent(QCloseEvent* event) override {
    // The close box asks; only the dialog's own handling ends it.
    event->ignore();
    // A dialog that is already hidden gets no WM_CLOSE, so a late close request cannot cancel it a
    // second time.
    if (isVisible()) DispatchFromSystem(handle_, WM_CLOSE);
  }

  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (!property("orvane_centred").toBool()) return;
    // The window manager adds the frame after the window is mapped; centre
    // the framed window again once the frame is known. This happens within
    // moments of the window appearing, before anyone could move it.
    for (int delay_ms : {0, 50, 150, 400}) {
      // The widget is the timer's context object, so shots still pending when it is destroyed are
      // dropped.
      QTimer::singleShot(delay_ms, this, [this] { Recentre(); });
    }
  }

private:
  void Recentre() {
    if (!isVisible()) return;
    // The margins are the frame's thickness on each side: a client area starting at x = 104 in a
    // frame starting at x = 100 gives a left margin of 4.
    const QMargins margins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                           frameGeometry().right() - geometry().right(),
                           frameGeometry().bottom() - geometry().bottom());
    // The stored margins start at zero, so nothing moves until a frame appears. After that the
    // dialog is centred again only when the frame's thickness changes, and the later timer shots
    // are usually idle.
    if (margins == centred_margins_) return;
    centred_margins_ = margins;
    if (CWnd* wnd = CWnd::FromHandle(handle_)) wnd->CenterWindow();
  }

  DialogWindow* handle_;
  QMargins centred_margins_;
};

// Handles what no message map entry took. WM_CLOSE becomes the same IDCANCEL command that the
// Cancel button sends, so one OnCancel serves both.
LRESULT DialogWindow::DefProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CLOSE:
    return ::SendMessage(this, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(this, IDCANCEL)));
  case WM_SETICON: {
    HICON icon = reinterpret_cast<HICON>(lParam);
    // Big and small icons have separate slots. The one replaced is returned to the sender, as
    // WM_SETICON promises.
    HICON& slot = wParam == ICON_BIG ? big_icon : small_icon;
    HICON previous = slot;
    slot = icon;
    // The window system picks the size it needs from one set of images.
    QIcon combined;
    for (HICON part : {big_icon, small_icon}) {
      // Either icon may be unset. The window icon is built from whichever are there, so setting
      // one does not lose the other's sizes.
      if (part == nullptr) continue;
      for (const QSize& size : part->icon.availableSizes()) combined.addPixmap(part->icon.pixmap(size));
    }
    if (widget != nullptr) widget->setWindowIcon(combined);
    return reinterpret_cast<LRESULT>(previous);
  }
  case WM_ICONERASEBKGND: {
    auto* hdc = reinterpret_cast<HDC>(wParam);
    // FALSE tells the sender that nothing was erased, because there is no painter to draw with or
    // no widget to take the size and colour from.
    if (hdc == nullptr || hdc->painter == nullptr || widget == nullptr) return FALSE;
    hdc->painter->fillRect(widget->rect(), widget->palette().window());
    return TRUE;
  }
  case WM_QUERYDRAGICON:
    return reinterpret_cast<LRESULT>(big_icon);
  default:
    return HWND__::DefProc(message, wParam, lParam);
  }
}

struct ButtonWindow final : HWND__ {
  using HWND__::HWND__;
};

// Makes the handle and the Qt widget for one template item, joins them and applies the style bits.
// The dialog's units must be set before this is called, since the position is computed from them.
std::unique_ptr<HWND__> CreateControl(const DialogItemTemplate& item, DialogWindow* dialog, QWidget* parent) {
  // Upper case makes the comparison ignore case, so "Button" and "BUTTON" name the same class.
  const QString class_name = QString::fromUtf8(item.class_name).toUpper();
  const QString text = QString::fromUtf8(item.text == nullptr ? "" : item.text);
  std::unique_ptr<HWND__> handle;
  QWidget* widget = nullptr;
  if (class_name == QLatin1String("BUTTON")) {
    handle = std::make_unique<ButtonWindow>(item.id, item.style, item.ex_style, dialog);
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(true);
    // The low four bits of a button's style are its type, a number and not flags, so they are
    // compared as a whole.
    button->setDefault((item.style & 0x0Fu) == BS_DEFPUSHBUTTON);
    HWND button_handle = handle.get();
    const int id = item.id;
    // The click reaches the dialog as WM_COMMAND with the control ID in the low word and
    // BN_CLICKED in the high word, which OnCommand takes apart again. The button is the context
    // object, so the connection ends with it.
    QObject::connect(button, &QPushButton::clicked, button, [dialog, button_handle, id] {
      DispatchFromSystem(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button_handle));
    });
    widget = button;
  } else if (class_name == QLatin1String("EDIT")) {
    auto edit = std::make_unique<EditWindow>(item.id, item.style, item.ex_style, dialog);
    widget = edit->CreateWidget(parent);
    handle = std::move(edit);
  } else if (class_name == QLatin1String("STATIC")) {
    handle = std::make_unique<HWND__>(item.id, item.style, item.ex_style, dialog);
    widget = new QLabel(text, parent);
    widget->setFocusPolicy(Qt::NoFocus);
  } else {
    // DoModal catches this, reports it and returns -1, so a template with another control class
    // does not open at all.
    throw std::logic_error("Dialog control class " + class_name.toStdString() + " is not provided.");
  }
  handle->SetWidget(widget);
  if (class_name != QLatin1String("STATIC")) {
    // Without WS_TABSTOP a control can still take the focus by a click, but Tab passes it by.
    // Labels were already set to take none.
    widget->setFocusPolicy((item.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
  }
  widget->setGeometry(MapRect(dialog->units, item.x, item.y, item.cx, item.cy));
  widget->setEnabled((item.style & WS_DISABLED) == 0);
  // Hiding a child explicitly matters: Qt shows the other children together with the dialog but
  // leaves this one hidden.
  widget->setVisible((item.style & WS_VISIBLE) != 0);
  return handle;
}

} // namespace

// Builds the whole dialog without showing it. A missing template or an unknown control class
// throws. The order counts: the font gives the units, and the units give the size and the places
// of the controls.
std::unique_ptr<HWND__> CreateDialogWindow(unsigned template_id, HWND parent) {
  const DialogTemplate* t = FindDialogTemplate(template_id);
  if (t == nullptr) {
    throw std::runtime_error("The dialog template " + std::to_string(template_id) + " is missing from the resources.");
  }
  auto handle = std::make_unique<DialogWindow>(static_cast<int>(t->id), t->style, t->ex_style, parent);
  Qt::WindowFlags flags = (t->ex_style & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
  // WS_CAPTION is made of two style bits, border and dialog frame. Both must be set for a title
  // bar, hence the comparison with the full value.
  if ((t->style & WS_CAPTION) == WS_CAPTION) {
    // CustomizeWindowHint turns off Qt's default title bar buttons, so that the style bits below
    // decide which ones appear.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((t->style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((t->style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((t->style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  auto* widget = new DialogWidget(handle.get(), parent == nullptr ? nullptr : parent->widget.data(), flags);
  handle->SetWidget(widget);
  widget->setWindowTitle(QString::fromUtf8(t->caption == nullptr ? "" : t->caption));
  const QFont font = DialogFont(*t);
  widget->setFont(font);
  handle->units = BaseUnitsOf(font);

  const QRect client = MapRect(handle->units, t->x, t->y, t->cx, t->cy);
  // WS_THICKFRAME means a border the user can drag. Without it the size is fixed to the
  // template's.
  if ((t->style & WS_THICKFRAME) != 0) {
    widget->resize(client.size());
  } else {
    widget->setFixedSize(client.size());
  }
  widget->move(client.topLeft());
  // Children keep the template's order. DoModal relies on it to find the first tab stop, and Qt's
  // own tab order follows creation too.
  for (std::size_t i = 0; i < t->item_count; ++i) {
    handle->children.push_back(CreateControl(t->items[i], handle.get(), widget));
  }
  return handle;
}

// Shows the dialog and blocks until EndModal is called. If that happened already, during
// WM_INITDIALOG, the stored result is returned at once and nothing appears.
int RunModal(HWND dialog) {
  auto* window = static_cast<DialogWindow*>(dialog);
  auto* widget = static_cast<QDialog*>(window->widget.data());
  if (window->ended || widget == nullptr) return window->result;
  window->modal_running = true;
  widget->setWindowModality(Qt::ApplicationModal);
  widget->show();
  widget->activateWindow();
  // The value of exec() is not used: the result is the one EndModal stored in the handle.
  widget->exec();
  window->modal_running = false;
  return window->result;
}

// Stores the result first and then stops the loop if it runs. Before the loop starts, the stored
// state is what makes RunModal return early.
void EndModal(HWND dialog, int result) {
  auto* window = static_cast<DialogWindow*>(dialog);
  window->ended = true;
  window->result = result;
  if (window->modal_running && window->widget != nullptr) static_cast<QDialog*>(window->widget.data())->done(result);
}

// Converts in place with the dialog's own font units. With units of 7 by 15, left = 8 becomes 8 *
// 7 / 4 = 14 and top = 8 becomes 15.
void MapDialogUnits(HWND dialog, RECT& rect) {
  const BaseUnits units = static_cast<DialogWindow*>(dialog)->units;
  rect.left = MulDiv(rect.left, units.x, 4);
  rect.right = MulDiv(rect.right, units.x, 4);
  rect.top = MulDiv(rect.top, units.y, 8);
  rect.bottom = MulDiv(rect.bottom, units.y, 8);
}

namespace {

// Letters, digits and function keys are consecutive in both numberings, so an offset is enough:
// Key_C is 2 past Key_A and gives 'C', and Key_F5 gives VK_F1 + 4. Keys not listed here give 0.
WPARAM VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WPARAM>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WPARAM>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WPARAM>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Tab:
  // Qt reports Shift+Tab as a key of its own, Key_Backtab; the virtual key is the same for both.
  case Qt::Key_Backtab:
    return VK_TAB;
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_Shift:
    return VK_SHIFT;
  case Qt::Key_Control:
    return VK_CONTROL;
  case Qt::Key_Alt:
    return VK_MENU;
  default:
    return 0;
  }
}

// Shows each key press and release to PreTranslateMessage of the control that
// has the focus and of each window around it, before the control sees it.
class KeyboardFilter final : public QObject {
public:
  using QObject::QObject;

protected:
  // Returning true swallows the key, so the widget never sees it; false lets Qt deliver it as
  // usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key the focus widget ignores travels on to its parents; it was
    // translated once already, at the focus widget.
    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget Qt delivers keys to the window itself, so the window is accepted as the
    // starting point then.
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
    // The bits follow the Windows layout: repeat count 1, bit 29 for Alt, bit 30 for a key that
    // was down before, and bits 30 and 31 both set on release. Alt+F pressed gives 0x20000001; a
    // plain release gives 0xC0000001.
    msg.lParam = static_cast<LPARAM>(1 | (alt ? (1L << 29) : 0) | (key.isAutoRepeat() ? (1L << 30) : 0) |
                                     (press ? 0 : (3L << 30)));
    msg.time = static_cast<DWORD>(key.timestamp());

    // Goes from the focused control outwards, and the first window to answer TRUE ends the walk.
    for (HWND at = target; at != nullptr; at = at->parent) {
      CWnd* wnd = at->attached;
      if (wnd == nullptr) continue;
      bool handled = false;
      try {
        handled = wnd->PreTranslateMessage(&msg) != FALSE;
      } catch (const std::exception& error) {
        // Exceptions must not travel through Qt's event delivery. The error is reported here and
        // the key counts as handled.
        ReportException(error, &msg);
        handled = true;
      }
      if (handled) return true;
      // The walk stops at the top-level window, so a dialog's owner is not offered keys typed in
      // the dialog.
      if (at->widget != nullptr && at->widget->isWindow()) break;
    }
    return false;
  }
};

} // namespace

// May be called repeatedly, as AfxWinInit and DoModal do: it installs one filter, and does nothing
// while there is no application object to install it on.
void InstallKeyboardFilter() {
  static KeyboardFilter* filter = nullptr;
  if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
  filter = new KeyboardFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace platform::detail

using namespace platform::detail;

// --- CDialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

// Creates the window, lets the dialog initialise itself, runs the loop and destroys the window
// again. Returns the value given to EndDialog, or -1 if the window could not be created.
INT_PTR CDialog::DoModal() {
  InstallKeyboardFilter();
  std::unique_ptr<HWND__> window;
  try {
    window = CreateDialogWindow(m_nIDTemplate, m_pParentWnd == nullptr ? nullptr : m_pParentWnd->m_hWnd);
  } catch (const std::exception& error) {
    ReportException(error, nullptr);
    return -1;
  }
  // The dialog object must be attached before WM_INITDIALOG is sent, or its message map would not
  // receive it.
  SubclassWindow(window.get());
  m_ended = false;
  m_nModalResult = -1;

  // The first control that takes the focus by Tab gets it when
  // OnInitDialog answers true.
  HWND first_tab_stop = nullptr;
  for (const auto& child : window->children) {
    // Comparing the masked bits with WS_TABSTOP asks for two things at once: the tab stop bit is
    // set and the disabled bit is not.
    if ((child->style & (WS_TABSTOP | WS_DISABLED)) == WS_TABSTOP && (child->style & WS_VISIBLE) != 0) {
      first_tab_stop = child.get();
      break;
    }
  }
  QWidget* widget = window->widget.data();
  // Remembered before WM_INITDIALOG, so that a move made by OnInitDialog can be told from the
  // template's position and is not undone by centring.
  const QPoint template_position = widget->pos();
  const LRESULT set_focus =
      DispatchFromSystem(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_tab_stop), 0);

  // A dialog that stays where its template put it is centred, unless its
  // template asks for an absolute position.
  if (!m_ended && (GetStyle() & DS_ABSALIGN) == 0 && widget->pos() == template_position) CenterWindow();
  // An OnInitDialog that sets the focus itself returns FALSE, and its choice is left alone here.
  if (set_focus != 0 && first_tab_stop != nullptr && first_tab_stop->widget != nullptr) {
    first_tab_stop->widget->setFocus(Qt::TabFocusReason);
  }
  const int result = RunModal(m_hWnd);
  // Detached before the handle is destroyed, so that m_hWnd does not outlive the window it names.
  Detach();
  window.reset();
  return result;
}

// Does not destroy the window: DoModal does so once the loop has returned. Handlers may therefore
// still use the controls after this call.
void CDialog::EndDialog(int nResult) {
  m_ended = true;
  m_nModalResult = nResult;
  if (m_hWnd != nullptr) EndModal(m_hWnd, nResult);
}

// Called by the keyboard filter, also for keys typed in the dialog's controls. With Alt held and
// Ctrl not, the message is WM_SYSKEYDOWN, so Alt+F1 is not taken for help.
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
      // CDialog's own map has no entry for ID_HELP. Unless a derived dialog handles it, OnCmdMsg
      // passes it on to the application.
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
      return TRUE;
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// Data is collected while the controls still exist. If the exchange throws, EndDialog is not
// reached and the dialog stays open.
void CDialog::OnOK() {
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCmdMsg(UINT nID, int nCode) {
  if (CWnd::OnCmdMsg(nID, nCode)) return TRUE;
  // Commands the dialog does not handle go on to the application.
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode);
}

// The BOOL becomes the message result that DoModal reads to decide whether to set the focus.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }
