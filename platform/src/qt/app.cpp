// The application object, the entry point and message boxes.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/messages.h"
#include "internal.h"

namespace platform::detail {
namespace {

// Set only when AfxWinInit creates the application itself. Otherwise it stays null and the delete
// in AfxWinMain does nothing.
QApplication* g_qt_application = nullptr;

// A modal dialog comes before the active window, so a message box raised from a dialog belongs to
// that dialog.
QWidget* MessageBoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// What the command line or else the environment asks of Qt: "-platform
// NAME" before QT_QPA_PLATFORM, "-display NAME" before DISPLAY.
std::string QtSetting(const std::vector<std::string>& arguments, std::string_view option,
                      std::initializer_list<const char*> variables) {
  // Starts after the program name and stops one short of the end, since an option needs a value
  // after it.
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Also accepts the option with one extra character in front, so "--platform" works like
    // "-platform".
    if (argument == option || (argument.size() == option.size() + 1 && argument.substr(1) == option))
      return arguments[i + 1];
  }
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as not set, and the next one is tried.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// Why no window system took the program: Qt's own account is several lines
// of its plugin search.
std::string NoDisplayReason(const std::vector<std::string>& arguments) {
  using orvane::i18n::Format;
  using orvane::i18n::Translate;
  // A platform chosen by name is the likelier cause, so it is reported before the display is
  // looked at.
  if (const std::string platform = QtSetting(arguments, "-platform", {"QT_QPA_PLATFORM"}); !platform.empty())
    return Format(Translate("the Qt platform %1 could not be started"), {platform});
  const std::string display = QtSetting(arguments, "-display", {"DISPLAY", "WAYLAND_DISPLAY"});
  if (display.empty()) return Translate("DISPLAY is not set");
  return Format(Translate("no window system answers at %1"), {display});
}

// While QApplication starts, Qt's messages wait here: when it finds no
// display it ends with a fatal message, and the program says so in one line
// of its own instead; otherwise they go out as Qt would have sent them.
struct StartMessage {
  // Holds copies, because the log context passes bare pointers that need not outlast the handler
  // call.
  QtMsgType type;
  QByteArray file;
  int line;
  QByteArray function;
  QByteArray category;
  QString text;
};

// Qt may call a message handler from several threads, so the list is guarded.
std::mutex g_start_mutex;
std::vector<StartMessage> g_start_messages;
QtMessageHandler g_qt_handler = nullptr;
std::string g_program_name;
std::vector<std::string> g_arguments;  // as the program got them: QApplication takes its own out

// Stands in for Qt's handler while QApplication is constructed. A fatal message ends the program
// with one line and exit code 1; others are stored in order for SendStartMessages.
void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line =
        g_program_name + ": " +
        orvane::i18n::Format(orvane::i18n::Translate("cannot open a display: %1"), {NoDisplayReason(g_arguments)}) +
        "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Qt would abort next; nothing has been done that needs undoing.
    std::_Exit(1);
  }
  const std::lock_guard lock(g_start_mutex);
  g_start_messages.push_back(
      {type, context.file, context.line, context.function, context.category == nullptr ? "" : context.category, text});
}

void SendStartMessages() {
  std::vector<StartMessage> messages;
  {
    // The list is taken out under the lock and sent after it is released, so the handler is never
    // called with the mutex held.
    const std::lock_guard lock(g_start_mutex);
    messages.swap(g_start_messages);
  }
  for (const StartMessage& m : messages) {
    // Null file and function names were stored as null byte arrays and are turned back into null
    // pointers, as Qt first passed them.
    const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                     m.function.isNull() ? nullptr : m.function.constData(), m.category.constData());
    g_qt_handler(m.type, context, m.text);
  }
}

int ShowMessageBox(const QString& text, const QString& caption, UINT type) {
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

// Qt's own texts (the message box's buttons, the edit box's menu) in the
// language of the layer's messages: Qt's system locale reads LANGUAGE and
// the locale variables as gettext does.
void LoadQtTranslations() {
  static QTranslator translator;
  if (translator.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&translator);
  }
}

}  // namespace

std::string ApplicationNameUtf8() {
  const CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pszAppName != nullptr) return app->m_pszAppName;
  return QCoreApplication::applicationName().toStdString();
}

// Before QApplication there is no portable way to the executable's path.
std::string ExecutablePathUtf8() { return {}; }

int MessageBoxUtf8(const std::string& text, const std::string& caption, UINT type) {
  if (MessageBoxReplacement()) return MessageBoxReplacement()(text, caption, type);
  return ShowMessageBox(QString::fromStdString(text), QString::fromStdString(caption), type);
}

QString UnexpectedErrorText() { return QString::fromUtf8(orvane::i18n::Translate("An unexpected error occurred.")); }

}  // namespace platform::detail

using namespace platform::detail;

// The address of this static object is the handle. It is the same on each call and also serves as
// the resource handle.
HINSTANCE AfxGetInstanceHandle() noexcept {
  static HINSTANCE__ module{0};
  return &module;
}

HINSTANCE AfxGetResourceHandle() noexcept { return AfxGetInstanceHandle(); }

// --- The wait cursor ------------------------------------------------------------

void platform::detail::ShowWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void platform::detail::RestoreCursor() noexcept { QApplication::restoreOverrideCursor(); }

// --- CWinApp ------------------------------------------------------------------

int CWinApp::Run() { return QApplication::exec(); }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(static_cast<WORD>(nIDResource)));
}

BOOL AfxWinInit(int argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    orvane::i18n::UseLocaleLanguage(orvane::i18n::Encoding::kUtf8);
    const CWinApp* app = AfxGetApp();
    g_program_name = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName
                     : argc > 0 && argv[0] != nullptr               ? argv[0]
                                                                    : "";
    if (const auto slash = g_program_name.find_last_of('/'); slash != std::string::npos)
      g_program_name.erase(0, slash + 1);
    // QApplication keeps a reference to the count for its whole life.
    static int s_argc = 0;
    s_argc = argc;
    g_arguments.assign(argv, argv + argc);
    g_qt_handler = qInstallMessageHandler(HoldStartMessage);
    g_qt_application = new QApplication(s_argc, argv);
    qInstallMessageHandler(g_qt_handler);
    SendStartMessages();
    LoadQtTranslations();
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
  // The desktop matches a window to its launcher by the desktop entry's
  // name: Wayland's app id is the desktop file name, and X11's WM_CLASS
  // class is the application's name (the instance stays the program's).
  for (const platform::ResourceModule* module : platform::detail::ResourceModules()) {
    if (module->desktop_id == nullptr) continue;
    QGuiApplication::setDesktopFileName(QString::fromUtf8(module->desktop_id));
    QCoreApplication::setApplicationName(QString::fromUtf8(module->desktop_id));
    break;
  }
  const int exit_code = app->InitInstance() ? app->Run() : app->ExitInstance();
  delete g_qt_application;
  g_qt_application = nullptr;
  return exit_code;
}
