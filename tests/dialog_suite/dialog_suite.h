// Runs the converter dialog modally with a test body inside its loop and
// records the message boxes it would have shown. Written in the layer's
// testing terms only, so that the same tests run on every window system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "converter_dlg.h"
#include "platform/testing.h"

class ConverterDialog : public ::testing::Test {
protected:
  /// What DoModal returns when the body left the dialog open.
  static constexpr INT_PTR kLeftOpen = 4242;

  void SetUp() override;
  void TearDown() override;

  /// Runs a fresh dialog until `body` has run inside its modal loop (with the
  /// window shown and active); ends it with kLeftOpen if the body did not.
  /// A dialog that does not come up, or a body that does not run, fails the
  /// test.
  INT_PTR Run(const std::function<void(CConverterDlg&)>& body);
  /// The same with a dialog of the test's own.
  INT_PTR Run(CConverterDlg& dlg, const std::function<void(CConverterDlg&)>& body);

  [[nodiscard]] HWND Item(int id) const;

  /// The edit box's text in UTF-8, CR LF between lines.
  [[nodiscard]] std::string BoxText() const;
  void SetBoxText(std::string_view utf8) const;
  /// The edit box's text as the edit messages give it: bytes of the code
  /// page it hands its text over in, CR LF between lines.
  [[nodiscard]] std::string BoxBytes() const;
  /// An edit message to the box as the program sends it (counting bytes of
  /// its code page).
  LRESULT SendToBox(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  /// Presses "Execute" with the mouse.
  void ClickExecute() const;
  /// Presses a key on whatever has the focus.
  static void Press(UINT virtual_key, unsigned modifiers = platform::testing::kNoModifier);

  std::vector<platform::testing::MessageBoxCall> boxes_;
  CConverterDlg* dialog_ = nullptr;
};
