/*
 * Turns control ids into Qt widgets through the open dialog's handles, and feeds its box text and
 * keys.
 */
#include "dialog_fixture.h"

#include <QApplication>
#include <QTest>

#include "platform/win_api.h"

QWidget* DialogTest::Widget(int id) const { return platform::testing::WidgetOf(Item(id)); }
QWidget* DialogTest::Window() const { return platform::testing::WidgetOf(dialog_->m_hWnd); }

// The size is passed along, so a NUL inside the bytes does not end the text.
void DialogTest::SetBoxBytes(std::string_view bytes) const {
  ::SetWindowText(Item(IDC_EDIT), bytes.data(), bytes.size());
}

void DialogTest::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // The focus widget is null when nothing has the focus, so setFocus() comes first.
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void DialogTest::Type(char character, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(QApplication::focusWidget(), character, modifiers);
}
