// What the Qt dialog shows of the focus, as the system's dialog does: the
// box's selection only while it has the focus, and a mark on Execute while
// it has it.
#include <QApplication>
#include <QImage>
#include <QPalette>

#include "dialog_fixture.h"

namespace {

// The pixels of `widget` as drawn now that have `colour`.
int PixelsOf(QWidget* widget, const QColor& colour) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == colour.rgb()) ++count;
    }
  }
  return count;
}

}  // namespace

TEST_F(DialogTest, SelectionShowsOnlyWhileTheBoxHasTheFocus) {
  Run([&](CConverterDlg&) {
    SetBoxText("<text>Storm lantern</text>\r\n防風ランタン");
    const QColor highlight = QApplication::palette(Widget(IDC_EDIT)).color(QPalette::Active, QPalette::Highlight);
    Widget(IDC_EDIT)->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_GT(PixelsOf(Widget(IDC_EDIT), highlight), 100);
    Widget(IDOK)->setFocus();
    EXPECT_EQ(PixelsOf(Widget(IDC_EDIT), highlight), 0);
    Widget(IDC_EDIT)->setFocus();
    EXPECT_GT(PixelsOf(Widget(IDC_EDIT), highlight), 100) << "the selection was lost, not hidden";
  });
}

// From the start, before any key has moved the focus.
TEST_F(DialogTest, ExecuteShowsThatItHasTheFocus) {
  Run([&](CConverterDlg&) {
    ASSERT_TRUE(Widget(IDOK)->hasFocus());
    const QImage focused = Widget(IDOK)->grab().toImage();
    Widget(IDC_EDIT)->setFocus();
    const QImage unfocused = Widget(IDOK)->grab().toImage();
    EXPECT_NE(focused, unfocused);
  });
}
