// The edit box's messages as the program sends them: bytes of the box's
// code page, CR LF between lines, on every backend.
#include <algorithm>
#include <cstring>
#include <string>

#include "dialog_suite.h"

namespace {

class EditControl : public ConverterDialog {
protected:
  // Reads line `line` with a buffer whose size word says `capacity`.
  std::string GetLine(WPARAM line, WORD capacity) const {
    std::string buffer(std::max<std::size_t>(capacity, 2) + 8, '#');
    std::memcpy(buffer.data(), &capacity, sizeof capacity);
    const LRESULT copied = SendToBox(EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.substr(0, static_cast<std::size_t>(copied));
  }
};

}  // namespace

TEST_F(EditControl, LineMessagesCountBytesWithCrLfBetweenLines) {
  Run([&](CConverterDlg&) {
    SetBoxText("ab\r\n日本\r\n\r\nxyz");  // 日本 is 6 bytes in UTF-8
    EXPECT_EQ(SendToBox(EM_GETLINECOUNT), 4);
    const LRESULT starts[] = {0, 4, 12, 14};
    const LRESULT lengths[] = {2, 6, 0, 3};
    for (WPARAM line = 0; line < 4; ++line) {
      EXPECT_EQ(SendToBox(EM_LINEINDEX, line), starts[line]) << line;
      EXPECT_EQ(SendToBox(EM_LINELENGTH, static_cast<WPARAM>(starts[line])), lengths[line]) << line;
    }
    EXPECT_EQ(SendToBox(EM_LINEINDEX, 4), -1);
    EXPECT_EQ(GetLine(1, 100), "日本");
    EXPECT_EQ(GetLine(1, 3), "日");  // only as many bytes as the size word allows
    EXPECT_EQ(GetLine(2, 100), "");
    EXPECT_EQ(GetLine(9, 100), "");
  });
}

TEST_F(EditControl, LineMessagesSeeEveryChangeOfTheText) {
  Run([&](CConverterDlg&) {
    SetBoxText("ab\r\ncd");
    EXPECT_EQ(SendToBox(EM_LINEINDEX, 1), 4);
    platform::testing::SetFocusTo(Item(IDC_EDIT));
    SendToBox(EM_SETSEL, 0, 0);
    Press('Q');  // typed at the start of the box
    EXPECT_EQ(SendToBox(EM_LINEINDEX, 1), 5);
    EXPECT_EQ(GetLine(0, 10), "qab");
    SetBoxText("one line");
    EXPECT_EQ(SendToBox(EM_GETLINECOUNT), 1);
    EXPECT_EQ(GetLine(0, 100), "one line");
  });
}

TEST_F(EditControl, EmptyBoxHasOneEmptyLine) {
  Run([&](CConverterDlg&) {
    EXPECT_EQ(SendToBox(EM_GETLINECOUNT), 1);
    EXPECT_EQ(SendToBox(EM_LINEINDEX, 0), 0);
    EXPECT_EQ(SendToBox(EM_LINELENGTH, 0), 0);
    EXPECT_EQ(BoxBytes(), "");
  });
}

TEST_F(EditControl, SetSelCountsBytesOfTheCodePage) {
  Run([&](CConverterDlg&) {
    SetBoxText("ab\r\n日本語");
    // Bytes 7..10 of the text are 本 (line 1 starts at byte 4).
    SendToBox(EM_SETSEL, 7, 10);
    const platform::testing::Selection selection = platform::testing::EditSelection(Item(IDC_EDIT));
    EXPECT_EQ(selection.start, 5u);
    EXPECT_EQ(selection.end, 6u);
  });
}
