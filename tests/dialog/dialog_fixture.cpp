#include "dialog_fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "core/memory.h"

void DialogTest::SetUp() {
  // The box's text crosses into UTF-8 whatever the machine's locale; tests
  // of another code page set it themselves.
  platform::testing::SetActiveCodePage(65001);
  platform::testing::SetMessageBoxHandler([this](const platform::testing::MessageBoxCall& call) {
    boxes_.push_back(call);
    return IDOK;
  });
}

void DialogTest::TearDown() {
  orvane::testing::StopFailingAllocations();
  platform::testing::SetActiveCodePage(0);
  platform::testing::SetMessageBoxHandler(nullptr);
}

INT_PTR DialogTest::Run(const std::function<void(CConverterDlg&)>& body) {
  CConverterDlg dlg;
  return Run(dlg, body);
}

INT_PTR DialogTest::Run(CConverterDlg& dlg, const std::function<void(CConverterDlg&)>& body) {
  dialog_ = &dlg;
  bool ran = false;
  // Owned here, so that a dialog that never starts its loop cannot leave
  // the body to fire later, inside another test.
  QTimer start;
  start.setSingleShot(true);
  QObject::connect(&start, &QTimer::timeout, [&] {
    QWidget* window = platform::testing::WidgetOf(dlg.m_hWnd);
    if (window == nullptr || !QTest::qWaitForWindowActive(window)) {
      ADD_FAILURE() << "The dialog's window did not become active.";
      if (window != nullptr) dlg.EndDialog(static_cast<int>(kLeftOpen));
      return;
    }
    ran = true;
    body(dlg);
    // A dialog that was ended is hidden at once and destroyed after its loop.
    if (window->isVisible()) dlg.EndDialog(static_cast<int>(kLeftOpen));
  });
  start.start(0);
  const INT_PTR result = dlg.DoModal();
  dialog_ = nullptr;
  if (!ran) {
    ADD_FAILURE() << "The dialog did not come up (DoModal gave " << result << "), so the test body did not run.";
  }
  return result;
}

HWND DialogTest::Item(int id) const { return ::GetDlgItem(dialog_->m_hWnd, id); }
QWidget* DialogTest::Widget(int id) const { return platform::testing::WidgetOf(Item(id)); }
QWidget* DialogTest::Window() const { return platform::testing::WidgetOf(dialog_->m_hWnd); }

std::string DialogTest::BoxText() const {
  HWND edit = Item(IDC_EDIT);
  std::string text(static_cast<std::size_t>(::GetWindowTextLength(edit)) + 1, '\0');
  const int copied = ::GetWindowText(edit, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

void DialogTest::SetBoxText(std::string_view bytes) const {
  ::SetWindowText(Item(IDC_EDIT), bytes.data(), bytes.size());
}

void DialogTest::ClickExecute() const { QTest::mouseClick(Widget(IDOK), Qt::LeftButton); }

void DialogTest::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void DialogTest::Type(char character, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(QApplication::focusWidget(), character, modifiers);
}
