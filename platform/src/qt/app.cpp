// The application object, the entry point and message boxes.

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <new>

#include "internal.h"

namespace platform::detail {
namespace {

QApplication* g_qt_application = nullptr;

QWidget* MessageBoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

}  // namespace

QString ApplicationName() {
  const CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pszAppName != nullptr) return QString::fromUtf8(app->m_pszAppName);
  return QCoreApplication::applicationName();
}

int ShowMessageBox(const QString& text, const QString& caption, UINT type) {
  if (Hooks().message_box) return Hooks().message_box(text, caption, type);
  if (QCoreApplication::instance() == nullptr) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return IDOK;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (type & 0xF0u) {
  case MB_ICONERROR: icon = QMessageBox::Critical; break;
  case MB_ICONQUESTION: icon = QMessageBox::Question; break;
  case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
  case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
  default: break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if ((type & 0x0Fu) == MB_OKCANCEL) buttons = QMessageBox::Ok | QMessageBox::Cancel;
  if ((type & 0x0Fu) == MB_YESNO) buttons = QMessageBox::Yes | QMessageBox::No;
  QMessageBox box(icon, caption, text, buttons, MessageBoxOwner());
  box.setWindowModality(Qt::ApplicationModal);
  if ((type & MB_SYSTEMMODAL) != 0) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  switch (box.exec()) {
  case QMessageBox::Cancel: return IDCANCEL;
  case QMessageBox::Yes: return IDYES;
  case QMessageBox::No: return IDNO;
  default: return IDOK;
  }
}

void ReportException(const std::exception& error, const MSG* msg) {
  if (CWinApp* app = AfxGetApp(); app != nullptr) {
    app->ProcessWndProcException(error, msg);
    return;
  }
  const QString text = dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? QStringLiteral("Out of memory.")
                                                                              : QString::fromUtf8(error.what());
  ShowMessageBox(text, ApplicationName(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

}  // namespace platform::detail

using namespace platform::detail;

HINSTANCE AfxGetInstanceHandle() noexcept {
  static HINSTANCE__ module{0};
  return &module;
}

HINSTANCE AfxGetResourceHandle() noexcept { return AfxGetInstanceHandle(); }

// --- CWinApp ------------------------------------------------------------------

int CWinApp::Run() { return QApplication::exec(); }

void CWinApp::ProcessWndProcException(const std::exception& error, const MSG*) {
  const QString text = dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? QStringLiteral("Out of memory.")
                                                                              : QString::fromUtf8(error.what());
  ShowMessageBox(text, ApplicationName(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(static_cast<WORD>(nIDResource)));
}

void CWinApp::OnHelp() {
  ShowMessageBox(QStringLiteral("No help is available for %1.").arg(ApplicationName()), ApplicationName(),
                 MB_OK | MB_ICONINFORMATION);
}

void CWinApp::SetNamesFromExecutable(const char* argv0) {
  std::string name = argv0 == nullptr ? "" : argv0;
  if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  if (m_pszAppName == nullptr) {
    m_appName = name;
    m_pszAppName = m_appName.c_str();
  }
}

BOOL AfxWinInit(int argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    // QApplication keeps a reference to the count for its whole life.
    static int s_argc = 0;
    s_argc = argc;
    g_qt_application = new QApplication(s_argc, argv);
  }
  InstallKeyboardFilter();
  return TRUE;
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) {
    std::fprintf(stderr, "This program has no application object.\n");
    return 1;
  }
  app->SetNamesFromExecutable(argc > 0 ? argv[0] : nullptr);
  if (!AfxWinInit(argc, argv)) return 1;
  QCoreApplication::setApplicationName(QString::fromUtf8(app->m_pszAppName));
  const int exit_code = app->InitInstance() ? app->Run() : app->ExitInstance();
  delete g_qt_application;
  g_qt_application = nullptr;
  return exit_code;
}
