// Runs the converter dialog modally, offscreen, with a test body inside its
// loop, and records the message boxes it would have shown.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "converter_dlg.h"
#include "platform/testing.h"

class DialogTest : public ::testing::Test {
protected:
  /// What DoModal returns when the body left the dialog open.
  static constexpr INT_PTR kLeftOpen = 4242;

  void SetUp() override;
  void TearDown() override;

  /// Runs a fresh dialog until `body` has run inside its modal loop (with the
  /// window active and drawn); ends it with kLeftOpen if the body did not.
  /// A dialog that does not come up, or a body that does not run, fails the
  /// test.
  INT_PTR Run(const std::function<void(CConverterDlg&)>& body);
  /// The same with a dialog of the test's own.
  INT_PTR Run(CConverterDlg& dlg, const std::function<void(CConverterDlg&)>& body);

  [[nodiscard]] HWND Item(int id) const;
  [[nodiscard]] QWidget* Widget(int id) const;
  [[nodiscard]] QWidget* Window() const;

  /// The edit box's text in the active code page, CR LF between lines.
  [[nodiscard]] std::string BoxText() const;
  void SetBoxText(std::string_view bytes) const;
  /// Presses "Execute" with the mouse.
  void ClickExecute() const;
  /// Types a key into whatever has the focus.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  /// Types a character, with the text a keyboard would give it.
  static void Type(char character, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  std::vector<platform::testing::MessageBoxCall> boxes_;
  CConverterDlg* dialog_ = nullptr;
};
