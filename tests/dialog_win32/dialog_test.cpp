// The converter dialog built by the system's dialog manager from template
// 102, on the system's own edit control: what it does with its box, as the
// program's user meets it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "converter_dlg.h"
#include "core/memory.h"
#include "platform/testing.h"
#include "platform/win_api.h"

using namespace std::string_literals;

namespace {

constexpr INT_PTR kLeftOpen = 12345;

class Win32DialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::testing::SetMessageBoxHandler([this](const platform::testing::MessageBoxCall& call) {
      boxes_.push_back(call);
      return IDOK;
    });
  }
  void TearDown() override {
    orvane::testing::StopFailingAllocations();
    platform::testing::SetMessageBoxHandler(nullptr);
  }

  // Runs `body` inside the open dialog's modal loop; the dialog's result.
  INT_PTR Run(const std::function<void(CConverterDlg&)>& body) {
    CConverterDlg dlg;
    static Win32DialogTest* self = nullptr;
    self = this;
    body_ = body;
    dlg_ = &dlg;
    ran_ = false;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      self->ran_ = true;
      self->body_(*self->dlg_);
      if (self->dlg_->m_hWnd != nullptr && ::IsWindowVisible(self->dlg_->m_hWnd)) {
        self->dlg_->EndDialog(static_cast<int>(kLeftOpen));
      }
    });
    const INT_PTR result = dlg.DoModal();
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(ran_) << "the dialog did not come up";
    return result;
  }

  HWND Item(int id) const { return ::GetDlgItem(dlg_->m_hWnd, id); }
  std::wstring BoxText() const {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(Item(IDC_EDIT))) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(Item(IDC_EDIT), text.data(), static_cast<int>(text.size()))));
    return text;
  }
  void SetBoxText(const std::wstring& text) const { ::SetWindowTextW(Item(IDC_EDIT), text.c_str()); }
  void ClickExecute() const {
    ::SendMessageW(dlg_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDOK)));
  }
  // Posts a key press to `window` and lets the modal loop deliver it.
  void Key(HWND window, WPARAM key) const {
    ::PostMessageW(window, WM_KEYDOWN, key, 1);
    MSG msg;
    for (int i = 0; i < 20 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i) {
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      if (!static_cast<CWnd*>(dlg_)->PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
  }

  // Delivers what is queued as the modal loop would.
  void Pump() const {
    MSG msg;
    for (int i = 0; i < 50 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (!static_cast<CWnd*>(dlg_)->PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
  }
  // A key pressed with Ctrl held.
  void CtrlKey(HWND window, WPARAM key) const {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    Key(window, key);
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
  }

  std::vector<platform::testing::MessageBoxCall> boxes_;
  std::function<void(CConverterDlg&)> body_;
  CConverterDlg* dlg_ = nullptr;
  bool ran_ = false;
};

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

TEST_F(Win32DialogTest, FirstFocusIsOnExecute) {
  Run([&](CConverterDlg&) { EXPECT_EQ(::GetFocus(), Item(IDOK)); });
}

TEST_F(Win32DialogTest, ExecuteMergesAndKeepsTheDialogOpen) {
  struct Row {
    const wchar_t* box;
    const wchar_t* merged;
  };
  const Row rows[] = {
      {L"", L""},
      {L"a\r\nb\r\n", L"a\r\nb\r\n"},
      {L"\t\t<text>Storm lantern</text>\r\n\t\tStorm lamp\r\n</string>", L"\t\t<text>Storm lamp</text>\r\n</string>"},
      {L"<text>a</text>\r\n", L"<text></text>"},
  };
  const INT_PTR result = Run([&](CConverterDlg& dlg) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::PrintToString(std::string(row.box, row.box + std::wcslen(row.box))));
      SetBoxText(row.box);
      ClickExecute();
      EXPECT_EQ(BoxText(), row.merged);
      EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
    }
  });
  EXPECT_EQ(result, kLeftOpen);
  EXPECT_TRUE(boxes_.empty());
}

// The size word of EM_GETLINE cannot describe such a line: it is read whole
// all the same, and a paste that long is taken whole.
TEST_F(Win32DialogTest, LineOver65536BytesIsMergedWhole) {
  const std::wstring long_text(70000, L'x');
  Run([&](CConverterDlg&) {
    SetBoxText(L"<text>a</text>\r\n" + long_text + L"\r\nend");
    ClickExecute();
    EXPECT_EQ(BoxText(), L"<text>" + long_text + L"</text>\r\nend");
    // Read back whole, the long text is what "end" replaces.
    ClickExecute();
    EXPECT_EQ(BoxText(), L"<text>end</text>");
  });
}

TEST_F(Win32DialogTest, OutOfMemoryInExecuteSaysSoAndKeepsTheText) {
  const std::wstring page = L"<text>a</text>\r\nb\r\nc";
  Run([&](CConverterDlg&) {
    SetBoxText(page);
    orvane::testing::FailAllocationsAfter(1);
    ClickExecute();
    orvane::testing::StopFailingAllocations();
    EXPECT_EQ(BoxText(), page);
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Out of memory.");
  EXPECT_EQ(boxes_[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(Win32DialogTest, CtrlASelectsTheWholeBoxFromButtonAndBox) {
  Run([&](CConverterDlg&) {
    SetBoxText(L"one\r\ntwo");
    for (HWND at : {Item(IDOK), Item(IDC_EDIT)}) {
      ::SendMessageW(Item(IDC_EDIT), EM_SETSEL, 0, 0);
      ::SetFocus(at);
      BYTE keys[256] = {};
      ::GetKeyboardState(keys);
      keys[VK_CONTROL] = 0x80;
      ::SetKeyboardState(keys);
      Key(at, 'A');
      keys[VK_CONTROL] = 0;
      ::SetKeyboardState(keys);
      DWORD start = 1, end = 0;
      ::SendMessageW(Item(IDC_EDIT), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, 8u);
      EXPECT_EQ(BoxText(), L"one\r\ntwo") << "the A was typed";
    }
  });
}

TEST_F(Win32DialogTest, APlainATypesIntoTheBox) {
  Run([&](CConverterDlg&) {
    SetBoxText(L"one");
    ::SetFocus(Item(IDC_EDIT));
    ::SendMessageW(Item(IDC_EDIT), EM_SETSEL, 3, 3);
    Key(Item(IDC_EDIT), 'A');
    EXPECT_EQ(BoxText(), L"onea");
  });
}

// The box holds Unicode and its bytes never leave the program: what the
// ANSI code page cannot hold is merged in UTF-8, never refused or replaced
// by a best-fit "A" or "?".
TEST_F(Win32DialogTest, ExecuteMergesCharactersTheCodePageCannotHold) {
  const wchar_t* const characters[] = {L"\U0001F600", L"\u0100", L"\u2022", L"\u30B0\uD55C"};
  Run([&](CConverterDlg&) {
    for (const wchar_t* character : characters) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(character)));
      SetBoxText(L"<text>a</text>\r\nb " + std::wstring(character) + L"\r\nc");
      ClickExecute();
      EXPECT_EQ(BoxText(), L"<text>b " + std::wstring(character) + L"</text>\r\nc");
    }
  });
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

// Not even UTF-8 holds a lone surrogate: Execute names it and changes
// nothing, and Ctrl+A still selects the whole box to copy it out.
TEST_F(Win32DialogTest, ExecuteRefusesALoneSurrogate) {
  const std::wstring pages[] = {L"<text>a</text>\r\nb\r\nc \xD800 d", L"<text>a</text>\r\nb\r\nc \xD800"};
  Run([&](CConverterDlg&) {
    for (const std::wstring& page : pages) {
      SCOPED_TRACE(page.size());
      boxes_.clear();
      SetBoxText(page);
      ClickExecute();
      EXPECT_EQ(BoxText(), page);
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].text.find("Line 3 holds the character"), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find("(U+D800)"), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find("code page 65001"), std::string::npos) << boxes_[0].text;
      EXPECT_EQ(boxes_[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
      ::SetFocus(Item(IDC_EDIT));
      CtrlKey(Item(IDC_EDIT), 'A');
      DWORD start = 1, end = 0;
      ::SendMessageW(Item(IDC_EDIT), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, static_cast<DWORD>(page.size()));
      EXPECT_EQ(boxes_.size(), 1u);
    }
  });
}

// Wiki pages often have a blank line after each entry. Merged a second
// time, each blank line after a merged entry would be taken as an empty
// translation and every translation would go.
constexpr const wchar_t* kSpacedPage = L"<text>A</text>\r\n\u4E00\r\n\r\n<text>B</text>\r\n\u4E8C\r\n";
constexpr const wchar_t* kSpacedMerged = L"<text>\u4E00</text>\r\n\r\n<text>\u4E8C</text>\r\n";

// Input that arrived while Execute ran (a second Enter, the second click of
// a double click) was meant for the page as it was: it must not run
// Execute again on the result.
TEST_F(Win32DialogTest, InputQueuedDuringExecuteDoesNotRunItAgain) {
  struct Row {
    const char* name;
    std::vector<UINT> messages;  // posted to the button
  };
  const Row rows[] = {
      {"Enter", {WM_KEYDOWN, WM_KEYUP}},
      {"SecondClickOfADoubleClick", {WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"Click", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  Run([&](CConverterDlg&) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      SetBoxText(kSpacedPage);
      ::SetFocus(Item(IDOK));
      for (const UINT message : row.messages) {
        const bool key = message == WM_KEYDOWN || message == WM_KEYUP;
        ::PostMessageW(Item(IDOK), message, key ? VK_RETURN : (message == WM_LBUTTONUP ? 0 : MK_LBUTTON),
                       key ? (message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001) : 1) : MAKELPARAM(5, 5));
      }
      ClickExecute();
      Pump();
      EXPECT_EQ(BoxText(), kSpacedMerged);
    }
    // Input after Execute has returned is the user's again.
    Key(Item(IDOK), VK_RETURN);
    EXPECT_EQ(BoxText(), L"<text></text>\r\n<text></text>");
  });
  EXPECT_TRUE(boxes_.empty());
}

// Whatever made Execute wrong, the page before it is one Ctrl+Z away. After
// Execute the caret stands at the start, as a new text leaves it; typing
// inside the text starts the box's own Undo afresh. (Typing at either end
// of it joins the Execute's step, as the control joins adjacent edits.)
TEST_F(Win32DialogTest, CtrlZRightAfterExecuteBringsBackThePage) {
  const std::wstring page = L"<text>Storm lantern</text>\r\n\u9632\u98A8\r\nend";
  const std::wstring merged = L"<text>\u9632\u98A8</text>\r\nend";
  Run([&](CConverterDlg&) {
    SetBoxText(page);
    ClickExecute();
    ASSERT_EQ(BoxText(), merged);
    ::SetFocus(Item(IDC_EDIT));
    CtrlKey(Item(IDC_EDIT), 'Z');
    EXPECT_EQ(BoxText(), page);

    SetBoxText(page);
    ClickExecute();
    DWORD start = 1, end = 1;
    ::SendMessageW(Item(IDC_EDIT), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    ::SetFocus(Item(IDC_EDIT));
    ::SendMessageW(Item(IDC_EDIT), EM_SETSEL, 1, 1);
    Key(Item(IDC_EDIT), 'X');
    EXPECT_EQ(BoxText(), L"<x" + merged.substr(1));
    CtrlKey(Item(IDC_EDIT), 'Z');
    EXPECT_EQ(BoxText(), merged);
  });
}

// The system's edit control cannot hold a NUL: the text is refused whole,
// never cut short at it.
TEST_F(Win32DialogTest, TextWithANulIsRefusedAndTheBoxKeepsItsText) {
  Run([&](CConverterDlg&) {
    SetBoxText(L"kept");
    const std::string text = "<text>a</text>\r\nb\0tail"s;
    try {
      ::SetWindowText(Item(IDC_EDIT), text.data(), text.size());
      ADD_FAILURE() << "the text was taken";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("Line 2 of the new text holds a NUL"), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(BoxText(), L"kept");
  });
}

TEST_F(Win32DialogTest, EscAndTheCloseBoxEndWithIdCancel) {
  EXPECT_EQ(Run([&](CConverterDlg&) { Key(Item(IDC_EDIT), VK_ESCAPE); }), IDCANCEL);
  EXPECT_EQ(Run([&](CConverterDlg& dlg) {
              ::SendMessageW(dlg.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
              MSG msg;
              while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            }),
            IDCANCEL);
}

}  // namespace
