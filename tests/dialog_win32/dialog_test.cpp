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

  // The timer that runs the body once the modal loop has begun; CALLBACK,
  // which a lambda cannot be on 32-bit Windows.
  static void CALLBACK RunBody(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Win32DialogTest* self = running_;
    self->ran_ = true;
    self->body_(*self->dlg_);
    if (self->dlg_->m_hWnd != nullptr && ::IsWindowVisible(self->dlg_->m_hWnd)) {
      self->dlg_->EndDialog(static_cast<int>(kLeftOpen));
    }
  }
  static inline Win32DialogTest* running_ = nullptr;

  // Runs `body` inside the open dialog's modal loop; the dialog's result.
  INT_PTR Run(const std::function<void(CConverterDlg&)>& body) {
    CConverterDlg dlg;
    running_ = this;
    body_ = body;
    dlg_ = &dlg;
    ran_ = false;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &RunBody);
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

// No ANSI code page holds these; a best-fit "A" or "?" would lose them.
TEST_F(Win32DialogTest, ExecuteRefusesACharacterTheCodePageCannotHold) {
  struct Row {
    const wchar_t* character;
    const char* named;
  };
  const Row rows[] = {{L"\U0001F600", "U+1F600"}, {L"\u0100", "U+0100"}};
  Run([&](CConverterDlg&) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.named);
      boxes_.clear();
      const std::wstring page = L"<text>a</text>\r\nb\r\nc " + std::wstring(row.character) + L"\r\n";
      SetBoxText(page);
      ClickExecute();
      EXPECT_EQ(BoxText(), page);
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].text.find(std::string("Line 3 holds the character")), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find(std::string("(") + row.named + ")"), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find("code page " + std::to_string(::GetACP())), std::string::npos) << boxes_[0].text;
      EXPECT_EQ(boxes_[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
      // Ctrl+A still selects it all, to copy out, with nothing more to say.
      ::SetFocus(Item(IDC_EDIT));
      BYTE keys[256] = {};
      ::GetKeyboardState(keys);
      keys[VK_CONTROL] = 0x80;
      ::SetKeyboardState(keys);
      Key(Item(IDC_EDIT), 'A');
      keys[VK_CONTROL] = 0;
      ::SetKeyboardState(keys);
      DWORD start = 1, end = 0;
      ::SendMessageW(Item(IDC_EDIT), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, static_cast<DWORD>(page.size()));
      EXPECT_EQ(boxes_.size(), 1u);
    }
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
