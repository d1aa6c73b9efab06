// What the Windows backend's converter dialog does beyond the suite every
// backend passes (tests/dialog_suite): the dialog manager's own layout of
// template 102, the system edit control's refusal of a NUL, the box's Undo
// of Execute through every way the control offers and the memory it holds
// for it, and the layer's sentences in the language Windows is set to.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/memory.h"
#include "dialog_suite.h"
#include "i18n/messages.h"
#include "platform/win_api.h"

// After the system's headers, which it builds on.
#include <psapi.h>

using namespace std::string_literals;

class Win32DialogTest : public ConverterDialog {};

// The template as the dialog manager laid it out: the controls, their
// ids, styles and places in dialog units.
TEST_F(Win32DialogTest, WindowIsBuiltFromTemplate102) {
  Run([&](CConverterDlg& dlg) {
    // The system adds WS_CLIPSIBLINGS to every pop-up window, and DS_3DLOOK to every dialog;
    // DS_LOCALEDIT lets the box's text block change hands.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(dlg.m_hWnd, GWL_STYLE)) &
                  ~static_cast<DWORD>(WS_CLIPSIBLINGS | DS_3DLOOK),
              0x90C800E0u);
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

namespace {

constexpr std::string_view kUndoPage = "<text>Knife</text>\r\nナイフ\r\n<text>Gun</text>\r\n銃\r\nend";
constexpr std::string_view kUndoMerged = "<text>ナイフ</text>\r\n<text>銃</text>\r\nend";

LRESULT ToBox(HWND box, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageW(box, message, wParam, lParam);
}

std::size_t WideLength(std::string_view utf8) {
  return static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0));
}

struct UndoWay {
  const char* name;
  void (*undo)(HWND box);
};

// The box's context menu from the keyboard, and its Undo by its access key;
// the menu is closed anyway if that did not choose it.
void ChooseUndoFromTheMenu(HWND box) {
  std::optional<platform::testing::LoopCall> close;
  const platform::testing::LoopCall choose([&] {
    ::PostMessageW(box, WM_CHAR, 'u', 0);
    close.emplace([] { ::EndMenu(); });
  });
  ToBox(box, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box), MAKELPARAM(-1, -1));
}

// The box after Execute on a page with translations, nothing to undo
// before it.
class UndoTest : public Win32DialogTest {
protected:
  HWND ExecuteOnThePage() {
    HWND box = Item(IDC_EDIT);
    SetBoxText(kUndoPage);
    EXPECT_EQ(ToBox(box, EM_CANUNDO), FALSE);
    ClickExecute();
    EXPECT_EQ(BoxText(), kUndoMerged);
    platform::testing::SetFocusTo(box);
    return box;
  }
};

class UndoOfExecute : public UndoTest, public ::testing::WithParamInterface<UndoWay> {};

}  // namespace

// Each way the box offers its Undo swaps the page and the merge, as the
// control's own one step does: the text it brings back selected, the caret
// at its end, the box modified.
TEST_P(UndoOfExecute, SwapsThePageAndTheMerge) {
  Run([&](CConverterDlg&) {
    HWND box = ExecuteOnThePage();
    EXPECT_NE(ToBox(box, EM_CANUNDO), FALSE);
    EXPECT_NE(ToBox(box, EM_GETMODIFY), FALSE);
    GetParam().undo(box);
    EXPECT_EQ(BoxText(), kUndoPage);
    const platform::testing::Selection selection = platform::testing::EditSelection(box);
    EXPECT_EQ(selection.start, 0u);
    EXPECT_EQ(selection.end, WideLength(kUndoPage));
    EXPECT_NE(ToBox(box, EM_GETMODIFY), FALSE);
    EXPECT_NE(ToBox(box, EM_CANUNDO), FALSE);
    GetParam().undo(box);
    EXPECT_EQ(BoxText(), kUndoMerged);
    EXPECT_EQ(platform::testing::EditSelection(box).end, WideLength(kUndoMerged));
    // The line messages read the text the box holds now.
    EXPECT_EQ(SendToBox(EM_GETLINECOUNT), 3);
  });
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Win32Dialog, UndoOfExecute,
    ::testing::Values(UndoWay{"CtrlZ", [](HWND) { platform::testing::PressKey('Z', platform::testing::kControl); }},
                      UndoWay{"WmUndo", [](HWND box) { ToBox(box, WM_UNDO); }},
                      UndoWay{"EmUndo", [](HWND box) { ToBox(box, EM_UNDO); }},
                      UndoWay{"ContextMenu", ChooseUndoFromTheMenu}),
    [](const ::testing::TestParamInfo<UndoWay>& row) { return std::string(row.param.name); });

namespace {

// What happens to the box between Execute and Ctrl+Z, and what Ctrl+Z then
// brings back.
struct AfterExecuteCase {
  const char* name;
  void (*act)(HWND box, HWND execute);
  std::string_view after_ctrl_z;
};

class AfterExecute : public UndoTest, public ::testing::WithParamInterface<AfterExecuteCase> {};

}  // namespace

// Moving the caret or an Execute that fails leaves Undo with the page; the
// first edit the user makes hands Undo back to the box, which then undoes
// that edit alone, and a text put in anew leaves nothing to undo.
TEST_P(AfterExecute, CtrlZBringsBackWhatTheBoxHadLast) {
  Run([&](CConverterDlg&) {
    HWND box = ExecuteOnThePage();
    GetParam().act(box, Item(IDOK));
    boxes_.clear();
    platform::testing::SetFocusTo(box);
    Press('Z', platform::testing::kControl);
    EXPECT_EQ(BoxText(), GetParam().after_ctrl_z);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Win32Dialog, AfterExecute,
    ::testing::Values(
        AfterExecuteCase{"CaretMoved",
                         [](HWND box, HWND) {
                           ToBox(box, EM_SETSEL, 3, 3);
                           platform::testing::PressKey(VK_DOWN);
                         },
                         kUndoPage},
        AfterExecuteCase{"ExecuteOutOfMemory",
                         [](HWND, HWND execute) {
                           orvane::testing::FailAllocationsAfter(0);
                           platform::testing::Click(execute);
                           orvane::testing::StopFailingAllocations();
                         },
                         kUndoPage},
        AfterExecuteCase{"Typing",
                         [](HWND box, HWND) {
                           ToBox(box, EM_SETSEL, 1, 1);
                           platform::testing::PressKey('X');
                         },
                         kUndoMerged},
        AfterExecuteCase{"DeleteKey",
                         [](HWND box, HWND) {
                           ToBox(box, EM_SETSEL, 0, 0);
                           platform::testing::PressKey(VK_DELETE);
                         },
                         kUndoMerged},
        AfterExecuteCase{"NewText", [](HWND box, HWND) { platform::testing::SetTextUtf8(box, "new"); }, "new"},
        AfterExecuteCase{"UndoEmptied", [](HWND box, HWND) { ToBox(box, EM_EMPTYUNDOBUFFER); }, kUndoMerged}),
    [](const ::testing::TestParamInfo<AfterExecuteCase>& row) { return std::string(row.param.name); });

// An Execute on an empty box replaces nothing: the box's own Undo, here of
// the text the user deleted, stays.
TEST_F(Win32DialogTest, ExecuteOnAnEmptyBoxLeavesItsUndo) {
  Run([&](CConverterDlg&) {
    HWND box = Item(IDC_EDIT);
    SetBoxText("abc");
    platform::testing::SetFocusTo(box);
    ToBox(box, EM_SETSEL, 0, -1);
    Press(VK_DELETE);
    ASSERT_EQ(BoxText(), "");
    ClickExecute();
    EXPECT_EQ(BoxText(), "");
    platform::testing::SetFocusTo(box);
    Press('Z', platform::testing::kControl);
    EXPECT_EQ(BoxText(), "abc");
  });
  EXPECT_TRUE(boxes_.empty());
}

namespace {

// The process's memory now, in bytes.
std::size_t ProcessMemoryBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

// A page of `bytes` that merges to itself: no line holds "<text>".
std::string UnchangingPage(std::size_t bytes) {
  const std::string line = "  <string id=\"unchanged\">" + std::string(70, 'w') + "</string>";
  std::string page;
  while (page.size() < bytes) page += line + "\r\n";
  return page;
}

constexpr std::size_t kLeakPageBytes = std::size_t{1} << 20;
constexpr int kRounds = 10;

}  // namespace

// Each Execute keeps one old text for Undo and lets the one before it go,
// and what is kept goes with the box: ten dialogs of two Executes each that
// kept a page's text (two bytes a character) each time would hold far more
// than the few pages the bound allows.
TEST_F(Win32DialogTest, TextKeptForUndoIsFreed) {
  const std::string page = UnchangingPage(kLeakPageBytes);
  const std::size_t bound = 4 * 2 * page.size();
  std::size_t before = 0;
  for (int round = 0; round <= kRounds; ++round) {
    Run([&](CConverterDlg&) {
      HWND box = Item(IDC_EDIT);
      SetBoxText(page);
      for (int execute = 0; execute < 2; ++execute) {
        ClickExecute();
        ASSERT_NE(ToBox(box, EM_CANUNDO), FALSE) << execute;
      }
      ASSERT_EQ(static_cast<std::size_t>(::GetWindowTextLengthW(box)), page.size());
    });
    // The first round sets up what every later one reuses.
    if (round == 0) before = ProcessMemoryBytes();
  }
  const std::size_t after = ProcessMemoryBytes();
  EXPECT_LT(after, before + bound) << "grew by " << (after - before) / (1 << 20) << " MiB";
  EXPECT_TRUE(boxes_.empty());
}
