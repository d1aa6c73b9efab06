// The suite's fixture with what only the Qt backend has: the widgets behind
// the handles, Qt's own key presses, and the box's bytes set directly.
#pragma once

#include <QWidget>

#include <string_view>

#include "dialog_suite.h"

class DialogTest : public ConverterDialog {
protected:
  [[nodiscard]] QWidget* Widget(int id) const;
  [[nodiscard]] QWidget* Window() const;

  /// Puts bytes of the box's incoming code page in as its text.
  void SetBoxBytes(std::string_view bytes) const;
  /// Types a key into whatever has the focus.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  /// Types a character, with the text a keyboard would give it.
  static void Type(char character, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};
