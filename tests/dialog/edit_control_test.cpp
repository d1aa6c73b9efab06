// What the Qt box puts on the clipboard and takes from it; its messages
// are in the suite every backend passes (tests/dialog_suite).
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include "dialog_fixture.h"

namespace {

QPlainTextEdit* Edit(QWidget* widget) { return static_cast<QPlainTextEdit*>(widget); }

}  // namespace

TEST_F(DialogTest, CopyPutsPlainTextOnlyOnTheClipboard) {
  Run([&](CConverterDlg&) {
    SetBoxBytes("<text>訳</text>\r\nnext");
    ::SendMessage(Item(IDC_EDIT), EM_SETSEL, 0, -1);
    Edit(Widget(IDC_EDIT))->copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(data->text(), QString::fromUtf8("<text>訳</text>\nnext"));
  });
}

TEST_F(DialogTest, PasteOfALargePageArrivesWhole) {
  // Far beyond the 30,000 characters a typing limit would allow.
  std::string page;
  for (int i = 0; page.size() < 2'000'000; ++i) page += "    <text>entry " + std::to_string(i) + "</text>\n    訳\n";
  Run([&](CConverterDlg&) {
    QApplication::clipboard()->setText(QString::fromStdString(page));
    Widget(IDC_EDIT)->setFocus();
    Edit(Widget(IDC_EDIT))->paste();
    std::string expected;
    for (char c : page) {
      if (c == '\n') expected += '\r';
      expected += c;
    }
    const std::string text = BoxBytes();
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
  });
}
