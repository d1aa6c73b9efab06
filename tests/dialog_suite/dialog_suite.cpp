#include "dialog_suite.h"

#include "core/memory.h"
#include "platform/win_api.h"

void ConverterDialog::SetUp() {
  // The box's text crosses into UTF-8 whatever the machine's locale; tests
  // of another code page set it themselves.
  platform::testing::SetActiveCodePage(65001);
  platform::testing::SetMessageBoxHandler([this](const platform::testing::MessageBoxCall& call) {
    boxes_.push_back(call);
    return IDOK;
  });
}

void ConverterDialog::TearDown() {
  orvane::testing::StopFailingAllocations();
  platform::testing::SetActiveCodePage(0);
  platform::testing::SetMessageBoxHandler(nullptr);
}

INT_PTR ConverterDialog::Run(const std::function<void(CConverterDlg&)>& body) {
  CConverterDlg dlg;
  return Run(dlg, body);
}

INT_PTR ConverterDialog::Run(CConverterDlg& dlg, const std::function<void(CConverterDlg&)>& body) {
  dialog_ = &dlg;
  bool ran = false;
  // Owned here, so that a dialog that never starts its loop cannot leave
  // the body to run later, inside another test.
  const platform::testing::LoopCall start([&] {
    if (dlg.m_hWnd == nullptr || !platform::testing::WaitUntilActive(dlg.m_hWnd)) {
      ADD_FAILURE() << "The dialog's window did not become active.";
      if (dlg.m_hWnd != nullptr) dlg.EndDialog(static_cast<int>(kLeftOpen));
      return;
    }
    ran = true;
    body(dlg);
    // A dialog that was ended is hidden at once and destroyed after its loop.
    if (dlg.m_hWnd != nullptr && platform::testing::IsShown(dlg.m_hWnd)) dlg.EndDialog(static_cast<int>(kLeftOpen));
  });
  const INT_PTR result = dlg.DoModal();
  dialog_ = nullptr;
  if (!ran) {
    ADD_FAILURE() << "The dialog did not come up (DoModal gave " << result << "), so the test body did not run.";
  }
  return result;
}

HWND ConverterDialog::Item(int id) const { return ::GetDlgItem(dialog_->m_hWnd, id); }

std::string ConverterDialog::BoxText() const { return platform::testing::TextUtf8(Item(IDC_EDIT)); }

void ConverterDialog::SetBoxText(std::string_view utf8) const { platform::testing::SetTextUtf8(Item(IDC_EDIT), utf8); }

std::string ConverterDialog::BoxBytes() const {
  const CWnd* edit = CWnd::FromHandle(Item(IDC_EDIT));
  std::string text(static_cast<std::size_t>(edit->GetWindowTextLength()) + 1, '\0');
  const int copied = edit->GetWindowText(text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

LRESULT ConverterDialog::SendToBox(UINT message, WPARAM wParam, LPARAM lParam) const {
  return CWnd::FromHandle(Item(IDC_EDIT))->SendMessage(message, wParam, lParam);
}

void ConverterDialog::ClickExecute() const { platform::testing::Click(Item(IDOK)); }

void ConverterDialog::Press(UINT virtual_key, unsigned modifiers) {
  platform::testing::PressKey(virtual_key, modifiers);
}
