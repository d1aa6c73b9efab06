// The edit control's messages: bytes of the active code page, CR LF between
// lines, and what the box puts on the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include <cstring>

#include "dialog_fixture.h"

namespace {

QPlainTextEdit* Edit(QWidget* widget) { return static_cast<QPlainTextEdit*>(widget); }

// Reads line `line` with a buffer whose size word says `capacity`.
std::string GetLine(HWND edit, WPARAM line, WORD capacity) {
  std::string buffer(std::max<std::size_t>(capacity, 2) + 8, '#');
  std::memcpy(buffer.data(), &capacity, sizeof capacity);
  const LRESULT copied = ::SendMessage(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.substr(0, static_cast<std::size_t>(copied));
}

}  // namespace

TEST_F(DialogTest, LineMessagesCountBytesWithCrLfBetweenLines) {
  Run([&](CConverterDlg&) {
    HWND edit = Item(IDC_EDIT);
    SetBoxBytes("ab\r\n日本\r\n\r\nxyz");  // 日本 is 6 bytes in UTF-8
    EXPECT_EQ(::SendMessage(edit, EM_GETLINECOUNT), 4);
    const LRESULT starts[] = {0, 4, 12, 14};
    const LRESULT lengths[] = {2, 6, 0, 3};
    for (WPARAM line = 0; line < 4; ++line) {
      EXPECT_EQ(::SendMessage(edit, EM_LINEINDEX, line), starts[line]) << line;
      EXPECT_EQ(::SendMessage(edit, EM_LINELENGTH, static_cast<WPARAM>(starts[line])), lengths[line]) << line;
    }
    EXPECT_EQ(::SendMessage(edit, EM_LINEINDEX, 4), -1);
    EXPECT_EQ(GetLine(edit, 1, 100), "日本");
    EXPECT_EQ(GetLine(edit, 1, 3), "日");  // only as many bytes as the size word allows
    EXPECT_EQ(GetLine(edit, 2, 100), "");
    EXPECT_EQ(GetLine(edit, 9, 100), "");
  });
}

TEST_F(DialogTest, LineMessagesSeeEveryChangeOfTheText) {
  Run([&](CConverterDlg&) {
    HWND edit = Item(IDC_EDIT);
    SetBoxBytes("ab\r\ncd");
    EXPECT_EQ(::SendMessage(edit, EM_LINEINDEX, 1), 4);
    Widget(IDC_EDIT)->setFocus();
    Press(Qt::Key_Q);  // typed at the start of the box
    EXPECT_EQ(::SendMessage(edit, EM_LINEINDEX, 1), 5);
    EXPECT_EQ(GetLine(edit, 0, 10), "qab");
    SetBoxBytes("one line");
    EXPECT_EQ(::SendMessage(edit, EM_GETLINECOUNT), 1);
    EXPECT_EQ(GetLine(edit, 0, 100), "one line");
  });
}

TEST_F(DialogTest, EmptyBoxHasOneEmptyLine) {
  Run([&](CConverterDlg&) {
    HWND edit = Item(IDC_EDIT);
    EXPECT_EQ(::SendMessage(edit, EM_GETLINECOUNT), 1);
    EXPECT_EQ(::SendMessage(edit, EM_LINEINDEX, 0), 0);
    EXPECT_EQ(::SendMessage(edit, EM_LINELENGTH, 0), 0);
    EXPECT_EQ(::GetWindowTextLength(edit), 0);
  });
}

TEST_F(DialogTest, SetSelCountsBytesOfTheCodePage) {
  Run([&](CConverterDlg&) {
    HWND edit = Item(IDC_EDIT);
    SetBoxBytes("ab\r\n日本語");
    // Bytes 7..10 of the text are 本 (line 1 starts at byte 4).
    ::SendMessage(edit, EM_SETSEL, 7, 10);
    EXPECT_EQ(Edit(Widget(IDC_EDIT))->textCursor().selectedText(), QString::fromUtf8("本"));
  });
}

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
