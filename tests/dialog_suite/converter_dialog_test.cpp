// The converter dialog as a user drives it, the same on every window
// system: Execute, the keyboard, closing, the code page of the box, and
// failures inside Execute.
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/memory.h"
#include "dialog_suite.h"
#include "platform/win_api.h"

using namespace std::string_literals;
using platform::testing::kAlt;
using platform::testing::kControl;
using platform::testing::kShift;

namespace {

// A page as translators keep it: the translation under each "<text>" line.
constexpr std::string_view kPage = "<string_table>\r\n"
                                   "  <string id=\"st_trg_sako\">\r\n"
                                   "    <text>Sako TRG-42</text>\r\n"
                                   "    サコー TRG-42\r\n"
                                   "  </string>\r\n"
                                   "  <string id=\"st_dynamo_hand_name\">\r\n"
                                   "    <text>Hand crank charger</text>\r\n"
                                   "  </string>\r\n"
                                   "  <string id=\"st_grenade\">\r\n"
                                   "    <text>Grenade launcher</text>\r\n"
                                   "\t\tグレネードランチャー\r\n"
                                   "  </string>\r\n"
                                   "</string_table>";

constexpr std::string_view kMerged = "<string_table>\r\n"
                                     "  <string id=\"st_trg_sako\">\r\n"
                                     "    <text>サコー TRG-42</text>\r\n"
                                     "  </string>\r\n"
                                     "  <string id=\"st_dynamo_hand_name\">\r\n"
                                     "    <text>Hand crank charger</text>\r\n"
                                     "  </string>\r\n"
                                     "  <string id=\"st_grenade\">\r\n"
                                     "    <text>グレネードランチャー</text>\r\n"
                                     "  </string>\r\n"
                                     "</string_table>";

// A template id the resources do not have: DoModal reports it and gives -1.
class MissingTemplateDlg : public CConverterDlg {
public:
  MissingTemplateDlg() { m_nIDTemplate = 0x7FFF; }
};

// Ends during OnInitDialog, before its modal loop would start.
class EndsAtOnceDlg : public CConverterDlg {
protected:
  BOOL OnInitDialog() override {
    CConverterDlg::OnInitDialog();
    EndDialog(IDCANCEL);
    return TRUE;
  }
};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param_info) {
  return std::string(param_info.param.name);
}

}  // namespace

// The fixture itself: a test whose dialog never comes up, or whose body
// never runs, must not pass.
TEST_F(ConverterDialog, FailsWhenTheTemplateIsMissing) {
  MissingTemplateDlg dlg;
  bool ran = false;
  EXPECT_NONFATAL_FAILURE(Run(dlg, [&](CConverterDlg&) { ran = true; }), "the test body did not run");
  EXPECT_FALSE(ran);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("32767"), std::string::npos) << boxes_[0].text;
}

TEST_F(ConverterDialog, FailsWhenTheDialogEndsBeforeItsLoop) {
  EndsAtOnceDlg dlg;
  bool ran = false;
  EXPECT_NONFATAL_FAILURE(Run(dlg, [&](CConverterDlg&) { ran = true; }), "the test body did not run");
  EXPECT_FALSE(ran);
}

TEST_F(ConverterDialog, RunsTheBodyInsideTheOpenDialog) {
  bool ran = false;
  const INT_PTR result = Run([&](CConverterDlg& dlg) {
    ran = true;
    EXPECT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(platform::testing::IsShown(dlg.m_hWnd));
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, kLeftOpen);
}

TEST_F(ConverterDialog, ExecuteMergesTheBoxAndKeepsTheDialogOpen) {
  const INT_PTR result = Run([&](CConverterDlg& dlg) {
    SetBoxText(kPage);
    ClickExecute();
    EXPECT_EQ(BoxText(), kMerged);
    EXPECT_TRUE(platform::testing::IsShown(dlg.m_hWnd));
  });
  EXPECT_EQ(result, kLeftOpen);
  EXPECT_TRUE(boxes_.empty());
}

// A case's text, made when its test runs: pages of megabytes made as the
// cases are listed would be made in every start of the suite, once for each
// of its tests.
struct CaseText {
  CaseText(std::string text) : make([text = std::move(text)] { return text; }) {}
  CaseText(const char* text) : CaseText(std::string(text)) {}
  explicit CaseText(std::function<std::string()> maker) : make(std::move(maker)) {}
  std::function<std::string()> make;
};

struct ExecuteCase {
  const char* name;
  CaseText input;
  CaseText expected;
};

// Texts of megabytes compared without gtest's diff, which takes their
// product in memory: the first place they part is shown.
void ExpectSameText(const std::string& got, const std::string& expected) {
  if (got == expected) return;
  const auto parted = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), expected.size())),
                    expected.begin())
          .first -
      got.begin());
  const std::size_t from = parted < 40 ? 0 : parted - 40;
  ADD_FAILURE() << "the texts part at byte " << parted << " (lengths " << got.size() << " and " << expected.size()
                << ")\n  got      " << ::testing::PrintToString(got.substr(from, 80)) << "\n  expected "
                << ::testing::PrintToString(expected.substr(from, 80));
}

class ExecuteCases : public ConverterDialog, public ::testing::WithParamInterface<ExecuteCase> {};

// ASCII lines that take about `bytes` (in every code page, with either
// break a box keeps), and a page of `element` with them as its block and
// the line below.
std::string BlockLines(std::size_t bytes) {
  const std::string line(98, 'b');
  std::string lines;
  while (lines.size() < bytes) lines += (lines.empty() ? "" : "\r\n") + line;
  return lines;
}

std::string BlockPage(std::string_view element, std::size_t block_bytes) {
  return std::string(element) + "\r\n<<<\r\n" + BlockLines(block_bytes) + "\r\n>>>\r\n</string>";
}

constexpr std::string_view kTwoLineElement = "\t\t<text>Heavy.\\n\r\n\t\tKeep dry.</text>";
constexpr std::size_t kBlockBound = std::size_t{8} << 20;

TEST_P(ExecuteCases, GivesTheMergedText) {
  Run([&](CConverterDlg&) {
    SetBoxText(GetParam().input.make());
    ClickExecute();
    ExpectSameText(BoxText(), GetParam().expected.make());
  });
  EXPECT_TRUE(boxes_.empty());
}

// Lines of 65,535 bytes fit EM_GETLINE's 16-bit size word; longer ones are
// read from the whole text. Both must come out whole.
INSTANTIATE_TEST_SUITE_P(
    Dialog, ExecuteCases,
    ::testing::Values(
        ExecuteCase{"EmptyBoxStaysEmpty", "", ""}, ExecuteCase{"TrailingLineBreakIsKept", "a\r\nb\r\n", "a\r\nb\r\n"},
        ExecuteCase{"EmptyLastLineIsAnEmptyTranslation", "x\r\n<text>Hello</text>\r\n", "x\r\n<text></text>"},
        ExecuteCase{"TranslationAtTheVeryEndOfTheBox", "<text>a</text>\r\n", "<text></text>"},
        ExecuteCase{"TabIndentedEntry", "\t\t<text>Storm lantern</text>\r\n\t\tStorm lamp\r\n</string>",
                    "\t\t<text>Storm lamp</text>\r\n</string>"},
        ExecuteCase{"MarkupBelowIsNoTranslation", "<text>A</text>\r\n  </string>", "<text>A</text>\r\n  </string>"},
        ExecuteCase{"LongUntranslatedText", "<text>" + std::string(70000, 'x') + "</text>\r\n訳\r\nend",
                    "<text>訳</text>\r\nend"},
        ExecuteCase{"LongTranslation", "<text>a</text>\r\n" + std::string(70000, 'y'),
                    "<text>" + std::string(70000, 'y') + "</text>"},
        ExecuteCase{"LineAtTheSizeWordLimit", std::string(65535, 'p') + "\r\n<text>a</text>\r\nb",
                    std::string(65535, 'p') + "\r\n<text>b</text>"},
        ExecuteCase{"LineJustPastTheSizeWordLimit", std::string(65536, 'q') + "\r\n<text>a</text>\r\nb",
                    std::string(65536, 'q') + "\r\n<text>b</text>"},
        // An entry over several lines folded from its block, blank line and
        // indentation as the translator wrote them.
        ExecuteCase{"BlockOverSeveralLines",
                    "\t\t<text>Heavy.\\n\r\n\t\tKeep dry.</text>\r\n<<<\r\n重い。\r\n\r\n  \\n乾燥\r\n>>>\r\n</string>",
                    "\t\t<text>重い。\r\n\r\n  \\n乾燥</text>\r\n</string>"},
        // A block the merge may not hold, or that nothing closes, is kept
        // as it stands: "<<<" is markup, and the lines below merge as they
        // would without it.
        ExecuteCase{
            "BlockWithinTheBound", CaseText([] { return BlockPage(kTwoLineElement, kBlockBound - (256 << 10)); }),
            CaseText([] { return "\t\t<text>" + BlockLines(kBlockBound - (256 << 10)) + "</text>\r\n</string>"; })},
        ExecuteCase{"BlockPastTheBoundStaysAsItIs",
                    CaseText([] { return BlockPage("\t\t<text>Heavy.</text>", kBlockBound + (256 << 10)); }),
                    CaseText([] { return BlockPage("\t\t<text>Heavy.</text>", kBlockBound + (256 << 10)); })},
        // Without its block, the element's second line is the translation
        // of its first.
        ExecuteCase{"ElementOverTwoLinesPastTheBound",
                    CaseText([] { return BlockPage(kTwoLineElement, kBlockBound + (256 << 10)); }),
                    CaseText([] { return BlockPage("\t\t<text>Keep dry.</text>", kBlockBound + (256 << 10)); })},
        ExecuteCase{"UnclosedBlockIsAnOrdinaryLine",
                    "<text>Knife</text>\r\n<<<\r\nナイフ\r\n  二行目\r\n<text>Gun</text>\r\n銃\r\nend",
                    "<text>Knife</text>\r\n<<<\r\nナイフ\r\n  二行目\r\n<text>銃</text>\r\nend"},
        // Several long lines in one pass, each read whole and in its place.
        ExecuteCase{"ManyLongLines",
                    std::string(70000, 'r') + "\r\n<text>" + std::string(66000, 's') + "</text>\r\n" +
                        std::string(80000, 'u') + "\r\n" + std::string(90000, 'v'),
                    std::string(70000, 'r') + "\r\n<text>" + std::string(80000, 'u') + "</text>\r\n" +
                        std::string(90000, 'v')}),
    CaseName<ExecuteCase>);

TEST_F(ConverterDialog, SecondExecuteMergesTheNextTranslation) {
  Run([&](CConverterDlg&) {
    SetBoxText("<text>A</text>\r\n一\r\n二\r\nend");
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>一</text>\r\n二\r\nend");
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>二</text>\r\nend");
  });
}

// The size word of EM_GETLINE cannot describe such a line: it is read whole
// all the same, and text that long put in by Execute is read back whole.
TEST_F(ConverterDialog, LineOver65536BytesIsMergedWhole) {
  const std::string long_text(70000, 'x');
  Run([&](CConverterDlg&) {
    SetBoxText("<text>a</text>\r\n" + long_text + "\r\nend");
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>" + long_text + "</text>\r\nend");
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>end</text>");
  });
}

TEST_F(ConverterDialog, ExecuteReadsBackALongLineItPutInTheBox) {
  // Text put in by Execute is not held to any typing limit; reading it again
  // must still see every byte.
  const std::string translation(100000, 'z');
  Run([&](CConverterDlg&) {
    SetBoxText("<text>a</text>\r\n" + translation + "\r\n<text>b</text>\r\nc");
    ClickExecute();
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>" + translation + "</text>\r\n<text>c</text>");
  });
}

// Wiki pages often have a blank line after each entry. Merged a second
// time, each blank line after a merged entry would be taken as an empty
// translation and every translation would go.
constexpr std::string_view kSpacedPage = "<text>A</text>\r\n一\r\n\r\n<text>B</text>\r\n二\r\n";
constexpr std::string_view kSpacedMerged = "<text>一</text>\r\n\r\n<text>二</text>\r\n";
constexpr std::string_view kSpacedMergedTwice = "<text></text>\r\n<text></text>";

// Input that arrived while Execute ran and would press it (a second Enter
// or Space on the button, the second click of a double click) was meant for
// the page as it was: it must not run Execute again on the result.
struct QueuedInputCase {
  const char* name;
  void (*queue)(HWND button);
};

class InputQueuedDuringExecute : public ConverterDialog, public ::testing::WithParamInterface<QueuedInputCase> {};

TEST_P(InputQueuedDuringExecute, DoesNotRunItAgain) {
  Run([&](CConverterDlg&) {
    platform::testing::SetFocusTo(Item(IDOK));
    // The same input, delivered while nothing runs, does press Execute.
    SetBoxText(kSpacedMerged);
    GetParam().queue(Item(IDOK));
    platform::testing::DeliverQueuedInput();
    ASSERT_EQ(BoxText(), kSpacedMergedTwice);

    SetBoxText(kSpacedPage);
    GetParam().queue(Item(IDOK));
    ClickExecute();
    platform::testing::DeliverQueuedInput();
    EXPECT_EQ(BoxText(), kSpacedMerged);
    // Input after Execute has returned is the user's again.
    platform::testing::SetFocusTo(Item(IDOK));
    Press(VK_RETURN);
    EXPECT_EQ(BoxText(), kSpacedMergedTwice);
  });
  EXPECT_TRUE(boxes_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, InputQueuedDuringExecute,
    ::testing::Values(QueuedInputCase{"Enter", [](HWND button) { platform::testing::QueueKey(button, VK_RETURN); }},
                      QueuedInputCase{"Space", [](HWND button) { platform::testing::QueueKey(button, VK_SPACE); }},
                      QueuedInputCase{"SecondClickOfADoubleClick",
                                      [](HWND button) { platform::testing::QueueClick(button, true); }},
                      QueuedInputCase{"Click", [](HWND button) { platform::testing::QueueClick(button, false); }}),
    CaseName<QueuedInputCase>);

// Everything else the user did while Execute ran takes effect after it, in
// the order it came: keys typed into the box land in the merged text, on
// either side of a press of Execute that is dropped.
TEST_F(ConverterDialog, OtherInputQueuedDuringExecuteComesAfterIt) {
  Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    HWND box = Item(IDC_EDIT);
    platform::testing::SetFocusTo(box);
    platform::testing::QueueKey(box, 'X');
    platform::testing::QueueKey(Item(IDOK), VK_RETURN);
    platform::testing::QueueKey(box, 'Y');
    platform::testing::QueueKey(box, VK_RETURN);
    ClickExecute();
    platform::testing::DeliverQueuedInput();
    EXPECT_EQ(BoxText(), "xy\r\n" + std::string(kMerged));
  });
  EXPECT_TRUE(boxes_.empty());
}

// The wait cursor shows only for an Execute that runs past its delay, as
// an editor shows it: each row puts in a delay the page's merge ends
// before, or runs past (none at all); the usual cursor comes back after.
struct WaitCursorCase {
  const char* name;
  std::chrono::milliseconds delay;
  std::size_t shown;
};

class ExecuteWaitCursor : public ConverterDialog, public ::testing::WithParamInterface<WaitCursorCase> {
protected:
  void TearDown() override {
    platform::testing::SetWaitCursorDelay(std::nullopt);
    ConverterDialog::TearDown();
  }
};

TEST_P(ExecuteWaitCursor, ShowsOnlyPastTheDelay) {
  Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    platform::testing::SetWaitCursorDelay(GetParam().delay);
    const std::size_t before = platform::testing::WaitCursorsShown();
    ClickExecute();
    EXPECT_EQ(BoxText(), kMerged);
    EXPECT_EQ(platform::testing::WaitCursorsShown(), before + GetParam().shown);
    EXPECT_FALSE(platform::testing::IsWaitCursorShown());
  });
}

INSTANTIATE_TEST_SUITE_P(Rows, ExecuteWaitCursor,
                         ::testing::Values(WaitCursorCase{"RunsPastNoDelay", std::chrono::milliseconds(0), 1},
                                           WaitCursorCase{"EndsWithinAnHour", std::chrono::hours(1), 0}),
                         [](const ::testing::TestParamInfo<WaitCursorCase>& row) { return row.param.name; });

// Whatever made Execute wrong, the page before it is one Ctrl+Z away; the
// next Ctrl+Z brings the merge back, as the edit box's one step of Undo
// does; a text put in anew leaves nothing to undo.
struct UndoCase {
  const char* name;
  int presses;
  bool new_text;
  std::string_view expected;
};

class UndoAfterExecute : public ConverterDialog, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoAfterExecute, SwapsThePageAndTheMerge) {
  Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    ClickExecute();
    ASSERT_EQ(BoxText(), kMerged);
    if (GetParam().new_text) SetBoxText(kSpacedPage);
    platform::testing::SetFocusTo(Item(IDC_EDIT));
    for (int i = 0; i < GetParam().presses; ++i) Press('Z', kControl);
    EXPECT_EQ(BoxText(), GetParam().expected);
  });
}

INSTANTIATE_TEST_SUITE_P(Dialog, UndoAfterExecute,
                         ::testing::Values(UndoCase{"CtrlZBringsBackThePage", 1, false, kPage},
                                           UndoCase{"SecondCtrlZBringsBackTheMerge", 2, false, kMerged},
                                           UndoCase{"NewTextLeavesNothingToUndo", 1, true, kSpacedPage}),
                         CaseName<UndoCase>);

// After Execute the caret stands at the start, as a new text leaves it;
// typing inside the text is undone on its own, leaving the merge.
TEST_F(ConverterDialog, TypingAfterExecuteIsUndoneOnItsOwn) {
  Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    ClickExecute();
    const platform::testing::Selection caret = platform::testing::EditSelection(Item(IDC_EDIT));
    EXPECT_EQ(caret.start, 0u);
    EXPECT_EQ(caret.end, 0u);
    platform::testing::SetFocusTo(Item(IDC_EDIT));
    SendToBox(EM_SETSEL, 1, 1);
    Press('X');
    EXPECT_EQ(BoxText(), "<x" + std::string(kMerged.substr(1)));
    Press('Z', kControl);
    EXPECT_EQ(BoxText(), kMerged);
  });
}

TEST_F(ConverterDialog, FirstFocusIsOnExecute) {
  Run([&](CConverterDlg&) { EXPECT_EQ(platform::testing::FocusedWindow(), Item(IDOK)); });
}

TEST_F(ConverterDialog, TabMovesBetweenTheButtonAndTheBox) {
  Run([&](CConverterDlg&) {
    Press(VK_TAB);
    EXPECT_EQ(platform::testing::FocusedWindow(), Item(IDC_EDIT));
    Press(VK_TAB);
    EXPECT_EQ(platform::testing::FocusedWindow(), Item(IDOK));
    Press(VK_TAB, kShift);
    EXPECT_EQ(platform::testing::FocusedWindow(), Item(IDC_EDIT));
  });
}

// As the dialog manager does for an edit control: coming in with Tab
// selects the whole text, to paste over it or copy it.
TEST_F(ConverterDialog, TabIntoTheBoxSelectsItsText) {
  Run([&](CConverterDlg&) {
    SetBoxText("one\r\ntwo");
    SendToBox(EM_SETSEL, 1, 1);
    Press(VK_TAB);
    ASSERT_EQ(platform::testing::FocusedWindow(), Item(IDC_EDIT));
    const platform::testing::Selection selection = platform::testing::EditSelection(Item(IDC_EDIT));
    EXPECT_EQ(selection.start, 0u);
    EXPECT_EQ(selection.end, 8u);
  });
}

// Ctrl+Tab moves the focus as Tab does, in the box too: the box takes
// plain Tab as a character.
TEST_F(ConverterDialog, CtrlTabMovesTheFocus) {
  Run([&](CConverterDlg&) {
    SetBoxText("kept");
    Press(VK_TAB, kControl);
    EXPECT_EQ(platform::testing::FocusedWindow(), Item(IDC_EDIT));
    Press(VK_TAB, kControl);
    EXPECT_EQ(platform::testing::FocusedWindow(), Item(IDOK));
    EXPECT_EQ(BoxText(), "kept");
  });
}

struct SelectAllCase {
  const char* name;
  int focus_id;
  unsigned modifiers;
};

class SelectAll : public ConverterDialog, public ::testing::WithParamInterface<SelectAllCase> {};

TEST_P(SelectAll, SelectsTheWholeBox) {
  Run([&](CConverterDlg&) {
    SetBoxText("first line\r\n二行目\r\nlast");
    SendToBox(EM_SETSEL, 0, 0);
    platform::testing::SetFocusTo(Item(GetParam().focus_id));
    Press('A', GetParam().modifiers);
    const platform::testing::Selection selection = platform::testing::EditSelection(Item(IDC_EDIT));
    EXPECT_EQ(selection.start, 0u);
    EXPECT_EQ(selection.end, 21u);
    EXPECT_EQ(BoxText(), "first line\r\n二行目\r\nlast");  // the A was not typed
    EXPECT_EQ(platform::testing::FocusedWindow(), Item(GetParam().focus_id));
  });
}

INSTANTIATE_TEST_SUITE_P(Dialog, SelectAll,
                         ::testing::Values(SelectAllCase{"CtrlFromButton", IDOK, kControl},
                                           SelectAllCase{"CtrlShiftFromButton", IDOK, kControl | kShift},
                                           SelectAllCase{"CtrlAltFromButton", IDOK, kControl | kAlt},
                                           SelectAllCase{"CtrlFromBox", IDC_EDIT, kControl},
                                           SelectAllCase{"CtrlShiftFromBox", IDC_EDIT, kControl | kShift},
                                           SelectAllCase{"CtrlAltFromBox", IDC_EDIT, kControl | kAlt}),
                         CaseName<SelectAllCase>);

TEST_F(ConverterDialog, AWithoutCtrlIsTyped) {
  Run([&](CConverterDlg&) {
    SetBoxText("one");
    platform::testing::SetFocusTo(Item(IDC_EDIT));
    SendToBox(EM_SETSEL, 3, 3);
    Press('A');
    Press('A', kShift);
    EXPECT_EQ(BoxText(), "oneaA");
  });
}

TEST_F(ConverterDialog, EnterInTheBoxBreaksTheLineAndOnTheButtonExecutes) {
  Run([&](CConverterDlg&) {
    SetBoxText("<text>a</text>");
    platform::testing::SetFocusTo(Item(IDC_EDIT));
    SendToBox(EM_SETSEL, 14, 14);
    Press(VK_RETURN);
    Press('B');
    Press(VK_RETURN, kShift);  // no soft line break either
    Press('C');
    EXPECT_EQ(BoxText(), "<text>a</text>\r\nb\r\nc");
    platform::testing::SetFocusTo(Item(IDOK));
    Press(VK_RETURN);
    EXPECT_EQ(BoxText(), "<text>b</text>\r\nc");
  });
}

struct CloseCase {
  const char* name;
  int focus_id;
  bool use_close_box;
};

class Closing : public ConverterDialog, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, EndsTheDialogWithIdCancel) {
  const INT_PTR result = Run([&](CConverterDlg& dlg) {
    SetBoxText("<text>a</text>\r\nb");
    platform::testing::SetFocusTo(Item(GetParam().focus_id));
    if (GetParam().use_close_box) {
      platform::testing::ClickCloseBox(dlg.m_hWnd);
    } else {
      Press(VK_ESCAPE);
    }
  });
  EXPECT_EQ(result, IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Dialog, Closing,
                         ::testing::Values(CloseCase{"EscFromButton", IDOK, false},
                                           CloseCase{"EscFromBox", IDC_EDIT, false},
                                           CloseCase{"CloseBox", IDC_EDIT, true}),
                         CaseName<CloseCase>);

// The allocation seam fails each string allocation of the merge in turn,
// from the first to the last one, building the output included.
TEST_F(ConverterDialog, OutOfMemoryInExecuteSaysSoAndKeepsTheText) {
  Run([&](CConverterDlg& dlg) {
    SetBoxText(kPage);
    std::size_t allowed = 0;
    for (;; ++allowed) {
      ASSERT_LT(allowed, 100u) << "the merge never got through";
      boxes_.clear();
      orvane::testing::FailAllocationsAfter(allowed);
      ClickExecute();
      orvane::testing::StopFailingAllocations();
      if (boxes_.empty()) break;
      ASSERT_EQ(boxes_.size(), 1u) << allowed;
      EXPECT_EQ(boxes_[0].text, "Out of memory.") << allowed;
      EXPECT_EQ(boxes_[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION)) << allowed;
      EXPECT_EQ(BoxText(), kPage) << allowed;
      EXPECT_TRUE(platform::testing::IsShown(dlg.m_hWnd));
    }
    EXPECT_GT(allowed, 0u);
    EXPECT_EQ(BoxText(), kMerged);  // the dialog goes on working
  });
}

TEST_F(ConverterDialog, ShiftJisCodePageCarriesTheTextBothWays) {
  // The box's lines reach the merge as Shift_JIS bytes, two to a character,
  // and the merged bytes come back as the same characters.
  platform::testing::SetActiveCodePage(932);
  Run([&](CConverterDlg&) {
    SetBoxText("<text>Hello</text>\r\n翻訳文");
    EXPECT_EQ(SendToBox(EM_LINELENGTH, 20, 0), 6);
    ClickExecute();
    EXPECT_EQ(BoxBytes(), "<text>\x96\x7c\x96\xf3\x95\xb6</text>");
    EXPECT_EQ(BoxText(), "<text>翻訳文</text>");
  });
  EXPECT_TRUE(boxes_.empty());
}

// The box holds Unicode and its bytes never leave the program: a text the
// system's code page holds is merged in that code page, as it always was
// (the merge counts bytes, so the two can differ), and any other in UTF-8,
// never refused or replaced by a best-fit "A" or "?".
struct MergeCodePageCase {
  const char* name;
  UINT system_code_page;
  const char* box;  // CR LF between lines
  const char* merged;
};

class MergeCodePage : public ConverterDialog, public ::testing::WithParamInterface<MergeCodePageCase> {};

TEST_P(MergeCodePage, TakesTheSystemsWhenTheTextFitsElseUtf8) {
  platform::testing::SetActiveCodePage(GetParam().system_code_page);
  Run([&](CConverterDlg&) {
    SetBoxText(GetParam().box);
    ClickExecute();
    EXPECT_EQ(BoxText(), GetParam().merged);
  });
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, MergeCodePage,
    ::testing::Values(
        // U+2022, as the game's English tables hold it, has no Shift_JIS bytes.
        MergeCodePageCase{
            "BulletUnderShiftJis", 932,
            "\t<text>Damage \xE2\x80\xA2 35</text>\r\n\t威力 \xE2\x80\xA2 35\r\n\t<text>Rifle</text>\r\n\tライフル",
            "\t<text>威力 \xE2\x80\xA2 35</text>\r\n\t<text>ライフル</text>"},
        MergeCodePageCase{"BulletUnderLatin1", 28591, "<text>Damage \xE2\x80\xA2 35</text>\r\n威力 \xE2\x80\xA2 35",
                          "<text>威力 \xE2\x80\xA2 35</text>"},
        MergeCodePageCase{"HangulUnderShiftJis", 932, "<text>a</text>\r\n한국어", "<text>한국어</text>"},
        MergeCodePageCase{"EmojiUnderShiftJis", 932, "<text>a</text>\r\nb \xF0\x9F\x98\x80\r\nc",
                          "<text>b \xF0\x9F\x98\x80</text>\r\nc"},
        MergeCodePageCase{"MacronUnderShiftJis", 932, "<text>a</text>\r\nb \xC4\x80\r\nc",
                          "<text>b \xC4\x80</text>\r\nc"},
        MergeCodePageCase{"KatakanaAndHangulUnderWestern", 1252, "<text>a</text>\r\nb グ한\r\nc",
                          "<text>b グ한</text>\r\nc"},
        // The closing tag is taken as the seven bytes from the last "<": two
        // characters of Shift_JIS, two and a third of UTF-8, so the two
        // merges part. A text that fits the code page keeps its merge.
        MergeCodePageCase{"FitsShiftJisSoMergesInIt", 932, "<text>本 <アア本\r\nyxx", "<text>yxx<アア本"},
        MergeCodePageCase{"SameRowInUtf8", 65001, "<text>本 <アア本\r\nyxx", "<text>本 <アア本"}),
    CaseName<MergeCodePageCase>);

// Not even UTF-8 holds a lone surrogate: Execute says where it is and
// changes nothing, and Ctrl+A still selects the whole box to copy it out.
TEST_F(ConverterDialog, LoneSurrogateStopsExecuteWithAReason) {
  // In the middle of the text and at its very end, where an encoder waits
  // for the other half.
  const std::u16string pages[] = {u"<text>a</text>\r\nb \xD800 c\r\nd", u"<text>a</text>\r\nb \xD800"};
  for (const UINT code_page : {932u, 28591u, 65001u}) {
    for (const std::u16string& page : pages) {
      SCOPED_TRACE(testing::Message() << code_page << " " << page.size());
      boxes_.clear();
      platform::testing::SetActiveCodePage(code_page);
      Run([&](CConverterDlg& dlg) {
        platform::testing::SetTextUtf16(Item(IDC_EDIT), page);
        ClickExecute();
        EXPECT_EQ(platform::testing::TextUtf16(Item(IDC_EDIT)), page);
        EXPECT_TRUE(platform::testing::IsShown(dlg.m_hWnd));
        ASSERT_EQ(boxes_.size(), 1u);
        platform::testing::SetFocusTo(Item(IDC_EDIT));
        Press('A', kControl);
        const platform::testing::Selection selection = platform::testing::EditSelection(Item(IDC_EDIT));
        EXPECT_EQ(selection.start, 0u);
        EXPECT_EQ(selection.end, page.size());
      });
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].text.find("Line 2 holds the character"), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find("(U+D800)"), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find("code page 65001"), std::string::npos) << boxes_[0].text;
      EXPECT_EQ(boxes_[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    }
  }
}

// The merge cuts bytes, not characters: here it leaves the first byte of 日
// at the very end of the text. That must be refused like any other text the
// code page cannot hold, not lose the half character on its way into the box.
TEST_F(ConverterDialog, ExecuteRefusesAResultThatEndsInsideACharacter) {
  const std::string page = "<text><abcde日\r\n";
  Run([&](CConverterDlg& dlg) {
    SetBoxText(page);
    ClickExecute();
    ASSERT_EQ(boxes_.size(), 1u) << BoxText();
    EXPECT_NE(boxes_[0].text.find("middle of a character of code page 65001"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(BoxText(), page);
    EXPECT_TRUE(platform::testing::IsShown(dlg.m_hWnd));
  });
}

// F1 reaches the application's help, which names the program.
TEST_F(ConverterDialog, F1AsksTheApplicationForHelp) {
  Run([&](CConverterDlg&) {
    Press(VK_F1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("No help is available for"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(boxes_[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
  });
}
