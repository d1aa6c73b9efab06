// What the Windows backend's converter dialog does beyond the suite every
// backend passes (tests/dialog_suite): the dialog manager's own layout of
// template 102, the system edit control's refusal of a NUL, and the layer's
// sentences in the language Windows is set to.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "dialog_suite.h"
#include "i18n/messages.h"
#include "platform/win_api.h"

using namespace std::string_literals;

class Win32DialogTest : public ConverterDialog {};

// The template as the dialog manager laid it out: the controls, their
// ids, styles and places in dialog units.
TEST_F(Win32DialogTest, WindowIsBuiltFromTemplate102) {
  Run([&](CConverterDlg& dlg) {
    // The system adds WS_CLIPSIBLINGS to every pop-up window, and DS_3DLOOK to every dialog.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(dlg.m_hWnd, GWL_STYLE)) &
                  ~static_cast<DWORD>(WS_CLIPSIBLINGS | DS_3DLOOK),
              0x90C800C0u);
    EXPECT_NE(static_cast<DWORD>(::GetWindowLongW(dlg.m_hWnd, GWL_EXSTYLE)) & WS_EX_APPWINDOW, 0u);
    wchar_t caption[64] = {};
    ::GetWindowTextW(dlg.m_hWnd, caption, 64);
    EXPECT_STREQ(caption, L"ORVANE WIKI テキスト変換機");
    struct Row {
      int id;
      const wchar_t* class_name;
      RECT units;
      DWORD style;
    };
    const Row rows[] = {
        {IDOK, L"Button", {7, 7, 7 + 38, 7 + 16}, 0x50010001u},
        {IDC_EDIT, L"Edit", {6, 29, 6 + 312, 29 + 217}, 0x50B11084u},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.id);
      HWND item = Item(row.id);
      ASSERT_NE(item, nullptr);
      wchar_t name[32] = {};
      ::GetClassNameW(item, name, 32);
      EXPECT_EQ(::lstrcmpiW(name, row.class_name), 0);
      // The dialog manager draws an edit's WS_BORDER as a sunken edge.
      DWORD style = static_cast<DWORD>(::GetWindowLongW(item, GWL_STYLE));
      if ((::GetWindowLongW(item, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0) style |= WS_BORDER;
      EXPECT_EQ(style & ~static_cast<DWORD>(WS_GROUP), row.style);
      RECT expected = row.units;
      ::MapDialogRect(dlg.m_hWnd, &expected);
      RECT actual{};
      ::GetWindowRect(item, &actual);
      ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&actual), 2);
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
      EXPECT_EQ(actual.right - actual.left, expected.right - expected.left);
      EXPECT_EQ(actual.bottom - actual.top, expected.bottom - expected.top);
    }
    EXPECT_EQ(::GetWindow(Item(IDOK), GW_HWNDNEXT), Item(IDC_EDIT)) << "tab order";
  });
}

// The system's edit control cannot hold a NUL: the text is refused whole,
// never cut short at it.
TEST_F(Win32DialogTest, TextWithANulIsRefusedAndTheBoxKeepsItsText) {
  Run([&](CConverterDlg&) {
    SetBoxText("kept");
    const std::string text = "<text>a</text>\r\nb\0tail"s;
    try {
      ::SetWindowText(Item(IDC_EDIT), text.data(), text.size());
      ADD_FAILURE() << "the text was taken";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("Line 2 of the new text holds a NUL"), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(BoxText(), "kept");
  });
}

// The layer's own sentences come from the catalogue compiled into the
// program, in the user's language: F1's help box names the program.
TEST_F(Win32DialogTest, HelpAndOutOfMemorySpeakTheUsersLanguage) {
  orvane::i18n::UseLanguage("ja");
  Run([&](CConverterDlg&) {
    Press(VK_F1);
    SetBoxText("<text>a</text>\r\nb");
    orvane::testing::FailAllocationsAfter(0);
    ClickExecute();
    orvane::testing::StopFailingAllocations();
    EXPECT_EQ(BoxText(), "<text>a</text>\r\nb");
  });
  orvane::i18n::UseLanguage("en");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].text.find(" にはヘルプがありません。"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(boxes_[1].text, "メモリが足りません。");
}
