// The converter as a freshly started program sees its locale: prints the
// code page GetACP settled on, then pastes a Japanese page into the dialog
// (with a lone surrogate after it when given --lone-surrogate), presses
// Execute and prints the box, any message box and the first entry of the
// box's own menu, as UTF-8, and the dialog's size and the box's tab stops.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "converter_dlg.h"
#include "platform/testing.h"

int main(int argc, char** argv) {
  const bool lone_surrogate = argc > 1 && std::strcmp(argv[1], "--lone-surrogate") == 0;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Unbuffered: what was printed survives a sanitizer ending the process.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  AfxWinInit(argc, argv);
  std::printf("code page %u\n", GetACP());
  platform::testing::SetMessageBoxHandler([](const platform::testing::MessageBoxCall& call) {
    std::printf("message box: %s\n", call.text.c_str());
    return IDOK;
  });
  CWinApp app("locale_probe");
  CConverterDlg dlg;
  QTimer::singleShot(0, [&] {
    auto* edit = static_cast<QPlainTextEdit*>(platform::testing::WidgetOf(::GetDlgItem(dlg.m_hWnd, IDC_EDIT)));
    QString page = QString::fromUtf8("<text>Grenade launcher</text>\n\t\tグレネードランチャー");
    if (lone_surrogate) page += QChar(0xD800);
    edit->setPlainText(page);
    ::SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, IDOK)));
    std::printf("box: %s\n", edit->toPlainText().toUtf8().constData());
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    std::printf("menu: %s\n", menu->actions().value(0)->text().toUtf8().constData());
    const QWidget* window = platform::testing::WidgetOf(dlg.m_hWnd);
    std::printf("size: %dx%d\n", window->width(), window->height());
    std::printf("tab stops: %g px\n", edit->tabStopDistance());
    dlg.EndDialog(IDCANCEL);
  });
  (void)dlg.DoModal();
  return 0;
}
