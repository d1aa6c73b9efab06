// Dialog windows built from the templates of the resources: the dialog
// font and its base units, the window's frame, and one widget per control.

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScreen>

#include <array>

#include "dialog_window.h"
#include "edit.h"

namespace platform::detail {
namespace {

// Japanese interface faces of the other platform, and what Linux installs in
// their place, best first.
bool IsJapaneseUiFace(const QString& face) {
  static const std::array<const char*, 6> faces = {"MS UI Gothic", "MS PGothic", "MS Gothic",
                                                   "Meiryo",       "Meiryo UI",  "Yu Gothic UI"};
  for (const char* known : faces) {
    if (face.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
  }
  // Catches faces given under a Japanese name, such as "MS Pゴシック", which the English list above
  // would miss.
  return face.contains(QStringLiteral("ゴシック"));
}

// An installed face is used as asked. The fallbacks are tried only for Japanese interface faces,
// and when none is installed the requested name is returned unchanged, leaving the substitution to
// Qt's font matching.
QString ResolveFontFamily(const QString& face) {
  const QStringList installed = QFontDatabase::families();
  if (installed.contains(face, Qt::CaseInsensitive)) return face;
  if (IsJapaneseUiFace(face)) {
    // Letters as wide as the Windows face's at the dialog's size first, so
    // the dialog measures as it does there. Qt lists a face under its
    // Japanese name in a Japanese locale, and under its English one
    // elsewhere: both are looked for.
    struct Fallback {
      const char* name;
      const char* japanese_name;
    };
    static const std::array<Fallback, 6> fallbacks = {{{"IPAGothic", "IPAゴシック"},
                                                       {"IPAPGothic", "IPA Pゴシック"},
                                                       {"VL Gothic", "VL ゴシック"},
                                                       {"Noto Sans CJK JP", "Noto Sans CJK JP"},
                                                       {"TakaoGothic", "Takaoゴシック"},
                                                       {"Droid Sans Japanese", "Droid Sans Japanese"}}};
    for (const Fallback& candidate : fallbacks) {
      // Both names of one candidate are tried before the next candidate, so the order of
      // preference is the same in every locale.
      for (const QString& name : {QString::fromUtf8(candidate.name), QString::fromUtf8(candidate.japanese_name)}) {
        if (installed.contains(name, Qt::CaseInsensitive)) return name;
      }
    }
  }
  return face;
}

// Starts from the application font, which is returned untouched unless the template has DS_SETFONT
// and names a face.
QFont DialogFont(const DialogTemplate& t) {
  QFont font = QApplication::font();
  if ((t.style & DS_SETFONT) == 0 || t.font_face == nullptr) return font;
  font.setFamily(ResolveFontFamily(QString::fromUtf8(t.font_face)));
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen 96 is assumed. Adding 0.5 before the cast rounds, so 95.6 counts as 96, and 9
  // points then give 12 pixels.
  const int dpi = screen == nullptr ? 96 : static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
  // A point size means a character height (em) of pt * dpi / 72 pixels.
  font.setPixelSize(std::max(1, MulDiv(t.point_size, dpi, 72)));
  // A weight of 0 leaves the choice open and becomes normal; other values are held to the 1 to
  // 1000 that Qt accepts.
  font.setWeight(t.weight == 0 ? QFont::Normal : static_cast<QFont::Weight>(std::clamp<int>(t.weight, 1, 1000)));
  font.setItalic(t.italic);
  return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters_px =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
  // before halving rounds it: 338 pixels give 13, then 7 for an average of 6.5.
  return BaseUnits{(letters_px / 26 + 1) / 2, metrics.height()};
}

// Four horizontal units make one base width and eight vertical units one base height. The edges
// are converted rather than the sizes, so controls that touch in the template still touch in
// pixels. With a base width of 7, x = 3 and cx = 3 give edges 5 and 11, a width of 6, where cx
// alone would round to 5.
QRect MapRect(const BaseUnits& units, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, units.x, 4);
  const int top = MulDiv(y, units.y, 8);
  const int right = MulDiv(x + cx, units.x, 4);
  const int bottom = MulDiv(y + cy, units.y, 8);
  return QRect(left, top, right - left, bottom - top);
}

struct ButtonWindow final : HWND__ {
  using HWND__::HWND__;
};

// A push button that marks the focus as the system's does, with a dotted
// rectangle inside its edge: styles draw a default button the same with
// the focus and without it.
class DialogButton final : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QStyleOptionButton option;
    initStyleOption(&option);
    // Opened only after the base class has finished painting, as a widget can have one active
    // painter at a time.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // hence -2 against 1: a 20-pixel span is drawn on pixels 1 to 18, leaving one free at each
    // end.
    painter.drawRect(style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this).adjusted(1, 1, -2, -2));
  }
};

// The caller owns the returned handle, while the widget belongs to its Qt parent. Class names are
// compared in upper case, and an unknown class throws, which abandons the whole dialog.
std::unique_ptr<HWND__> CreateControl(const DialogItemTemplate& item, DialogWindow* dialog, QWidget* parent) {
  const QString class_name = QString::fromUtf8(item.class_name).toUpper();
  const QString text = QString::fromUtf8(item.text == nullptr ? "" : item.text);
  std::unique_ptr<HWND__> handle;
  QWidget* widget = nullptr;
  if (class_name == QLatin1String("BUTTON")) {
    handle = std::make_unique<ButtonWindow>(item.id, item.style, item.ex_style, dialog);
    auto* button = new DialogButton(text, parent);
    button->setAutoDefault(true);
    button->setDefault((item.style & 0x0Fu) == BS_DEFPUSHBUTTON);
    // The click handler needs a plain pointer, since the unique_ptr is moved out on return; the
    // object it points to stays where it is.
    HWND button_handle = handle.get();
    const int id = item.id;
    QObject::connect(button, &QPushButton::clicked, button, [dialog, button_handle, id] {
      DispatchFromSystem(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button_handle));
    });
    widget = button;
  } else if (class_name == QLatin1String("EDIT")) {
    auto edit = std::make_unique<EditWindow>(item.id, item.style, item.ex_style, dialog);
    widget = edit->CreateWidget(parent);
    // The edit control's tab stops: every 32 dialog units.
    static_cast<QPlainTextEdit*>(widget)->setTabStopDistance(MulDiv(32, dialog->units.x, 4));
    handle = std::move(edit);
  } else if (class_name == QLatin1String("STATIC")) {
    handle = std::make_unique<HWND__>(item.id, item.style, item.ex_style, dialog);
    widget = new QLabel(text, parent);
    widget->setFocusPolicy(Qt::NoFocus);
  } else {
    throw std::logic_error("Dialog control class " + class_name.toStdString() + " is not provided.");
  }
  handle->SetWidget(widget);
  // Without WS_TABSTOP a control is skipped by Tab but still takes the focus from a click. Labels
  // keep the NoFocus set above.
  if (class_name != QLatin1String("STATIC")) {
    widget->setFocusPolicy((item.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
  }
  widget->setGeometry(MapRect(dialog->units, item.x, item.y, item.cx, item.cy));
  widget->setEnabled((item.style & WS_DISABLED) == 0);
  // The dialog is still hidden here, so a visible control appears only when the dialog is shown,
  // and one without WS_VISIBLE stays hidden even then.
  widget->setVisible((item.style & WS_VISIBLE) != 0);
  return handle;
}

}  // namespace

// The order matters: font, then base units, then every rectangle measured in them. The dialog is
// returned hidden, and a missing template throws instead of giving null.
std::unique_ptr<HWND__> CreateDialogWindow(unsigned template_id, HWND parent) {
  const DialogTemplate* t = FindDialogTemplate(template_id);
  if (t == nullptr) {
    throw std::runtime_error("The dialog template " + std::to_string(template_id) + " is missing from the resources.");
  }
  auto handle = std::make_unique<DialogWindow>(static_cast<int>(t->id), t->style, t->ex_style, parent);
  Qt::WindowFlags flags = (t->ex_style & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a border
  // alone is no caption.
  if ((t->style & WS_CAPTION) == WS_CAPTION) {
    // CustomizeWindowHint drops Qt's default title bar buttons, so those shown are the ones the
    // template's style asks for.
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

  // The template's size is that of the client area, and Qt's resize and setFixedSize also leave
  // out the frame, so no frame is added.
  const QRect client = MapRect(handle->units, t->x, t->y, t->cx, t->cy);
  if ((t->style & WS_THICKFRAME) != 0) {
    widget->resize(client.size());
  } else {
    widget->setFixedSize(client.size());
  }
  widget->move(client.topLeft());
  // Template order becomes the order of children, where DoModal looks for the first tab stop, and
  // the creation order Qt's Tab key follows by default.
  for (std::size_t i = 0; i < t->item_count; ++i) {
    handle->children.push_back(CreateControl(t->items[i], handle.get(), widget));
  }
  return handle;
}

}  // namespace platform::detail
