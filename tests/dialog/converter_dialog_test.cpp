// The converter dialog as a user drives it: Execute, the keyboard, closing,
// and failures inside Execute.
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <functional>
#include <string>

#include "core/memory.h"
#include "dialog_fixture.h"

using namespace std::string_literals;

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

QPlainTextEdit* Edit(QWidget* widget) { return static_cast<QPlainTextEdit*>(widget); }

}  // namespace

TEST_F(DialogTest, ExecuteMergesTheBoxAndKeepsTheDialogOpen) {
  const INT_PTR result = Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    ClickExecute();
    EXPECT_EQ(BoxText(), kMerged);
    EXPECT_TRUE(Window()->isVisible());
  });
  EXPECT_EQ(result, kLeftOpen);
  EXPECT_TRUE(boxes_.empty());
}

struct ExecuteCase {
  const char* name;
  std::string input;
  std::string expected;
};

class ExecuteCases : public DialogTest, public ::testing::WithParamInterface<ExecuteCase> {};

TEST_P(ExecuteCases, GivesTheMergedText) {
  Run([&](CConverterDlg&) {
    SetBoxText(GetParam().input);
    ClickExecute();
    EXPECT_EQ(BoxText(), GetParam().expected);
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
        // A NUL pasted into the box is a character like any other.
        ExecuteCase{"NulInsideATranslation", "<text>A</text>\r\nB\0tail\r\nmore"s, "<text>B\0tail</text>\r\nmore"s},
        ExecuteCase{"MarkupBelowIsNoTranslation", "<text>A</text>\r\n  </string>", "<text>A</text>\r\n  </string>"},
        ExecuteCase{"LongUntranslatedText", "<text>" + std::string(70000, 'x') + "</text>\r\n訳\r\nend",
                    "<text>訳</text>\r\nend"},
        ExecuteCase{"LongTranslation", "<text>a</text>\r\n" + std::string(70000, 'y'),
                    "<text>" + std::string(70000, 'y') + "</text>"},
        ExecuteCase{"LineAtTheSizeWordLimit", std::string(65535, 'p') + "\r\n<text>a</text>\r\nb",
                    std::string(65535, 'p') + "\r\n<text>b</text>"},
        ExecuteCase{"LineJustPastTheSizeWordLimit", std::string(65536, 'q') + "\r\n<text>a</text>\r\nb",
                    std::string(65536, 'q') + "\r\n<text>b</text>"},
        // Several long lines in one pass, each read whole and in its place.
        ExecuteCase{"ManyLongLines",
                    std::string(70000, 'r') + "\r\n<text>" + std::string(66000, 's') + "</text>\r\n" +
                        std::string(80000, 'u') + "\r\n" + std::string(90000, 'v'),
                    std::string(70000, 'r') + "\r\n<text>" + std::string(80000, 'u') + "</text>\r\n" +
                        std::string(90000, 'v')}),
    [](const ::testing::TestParamInfo<ExecuteCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(DialogTest, SecondExecuteMergesTheNextTranslation) {
  Run([&](CConverterDlg&) {
    SetBoxText("<text>A</text>\r\n一\r\n二\r\nend");
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>一</text>\r\n二\r\nend");
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>二</text>\r\nend");
  });
}

// Wiki pages often have a blank line after each entry. Merged a second
// time, each blank line after a merged entry would be taken as an empty
// translation and every translation would go.
constexpr std::string_view kSpacedPage = "<text>A</text>\r\n一\r\n\r\n<text>B</text>\r\n二\r\n";
constexpr std::string_view kSpacedMerged = "<text>一</text>\r\n\r\n<text>二</text>\r\n";

// Input that arrived while Execute ran (a second Enter, the second click of
// a double click) was meant for the page as it was: it must not run
// Execute again on the result.
struct QueuedInputCase {
  const char* name;
  std::function<void(QWidget* button)> queue;
};

class InputQueuedDuringExecute : public DialogTest, public ::testing::WithParamInterface<QueuedInputCase> {};

TEST_P(InputQueuedDuringExecute, DoesNotRunItAgain) {
  Run([&](CConverterDlg&) {
    SetBoxText(kSpacedPage);
    Widget(IDOK)->setFocus();
    GetParam().queue(Widget(IDOK));
    ClickExecute();
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxText(), kSpacedMerged);
    // Input after Execute has returned is the user's again.
    Press(Qt::Key_Return);
    EXPECT_EQ(BoxText(), "<text></text>\r\n<text></text>");
  });
}

namespace {

// A press (or the second press of a double click) and its release, queued
// on the button.
void QueueClick(QWidget* button, QEvent::Type press) {
  const QPointF at = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(at);
  QCoreApplication::postEvent(button,
                              new QMouseEvent(press, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Dialog, InputQueuedDuringExecute,
    ::testing::Values(QueuedInputCase{"Enter",
                                      [](QWidget* button) {
                                        QCoreApplication::postEvent(
                                            button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
                                        QCoreApplication::postEvent(
                                            button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
                                      }},
                      QueuedInputCase{"SecondClickOfADoubleClick",
                                      [](QWidget* button) { QueueClick(button, QEvent::MouseButtonDblClick); }},
                      QueuedInputCase{"Click", [](QWidget* button) { QueueClick(button, QEvent::MouseButtonPress); }}),
    [](const ::testing::TestParamInfo<QueuedInputCase>& param_info) { return std::string(param_info.param.name); });

// Whatever made Execute wrong, the page before it is one Ctrl+Z away.
TEST_F(DialogTest, CtrlZRightAfterExecuteBringsBackThePage) {
  Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    ClickExecute();
    ASSERT_EQ(BoxText(), kMerged);
    Widget(IDC_EDIT)->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BoxText(), kPage);
  });
}

// After Execute the caret stands at the start, as a new text leaves it, and
// typing is undone by the box's own Undo.
TEST_F(DialogTest, TypingAfterExecuteIsUndoneFirst) {
  Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    ClickExecute();
    Widget(IDC_EDIT)->setFocus();
    Type('x');
    EXPECT_EQ(BoxText(), "x" + std::string(kMerged));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BoxText(), kMerged);
  });
}

TEST_F(DialogTest, ExecuteReadsBackALongLineItPutInTheBox) {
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

TEST_F(DialogTest, FirstFocusIsOnExecute) {
  Run([&](CConverterDlg&) {
    EXPECT_EQ(QApplication::focusWidget(), Widget(IDOK));
    EXPECT_TRUE(static_cast<QPushButton*>(Widget(IDOK))->isDefault());
  });
}

TEST_F(DialogTest, TabMovesBetweenTheButtonAndTheBox) {
  Run([&](CConverterDlg&) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Widget(IDC_EDIT));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Widget(IDOK));
  });
}

struct SelectAllCase {
  const char* name;
  int focus_id;
  Qt::KeyboardModifiers modifiers;
};

class SelectAll : public DialogTest, public ::testing::WithParamInterface<SelectAllCase> {};

TEST_P(SelectAll, SelectsTheWholeBoxWithTheCaretAtItsEnd) {
  Run([&](CConverterDlg&) {
    SetBoxText("first line\r\n二行目\r\nlast");
    Widget(GetParam().focus_id)->setFocus();
    Press(Qt::Key_A, GetParam().modifiers);
    const QTextCursor cursor = Edit(Widget(IDC_EDIT))->textCursor();
    const int end = Edit(Widget(IDC_EDIT))->document()->characterCount() - 1;
    EXPECT_EQ(cursor.selectionStart(), 0);
    EXPECT_EQ(cursor.selectionEnd(), end);
    EXPECT_EQ(cursor.position(), end);
    EXPECT_EQ(BoxText(), "first line\r\n二行目\r\nlast");  // the A was not typed
    EXPECT_EQ(QApplication::focusWidget(), Widget(GetParam().focus_id));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, SelectAll,
    ::testing::Values(SelectAllCase{"CtrlFromButton", IDOK, Qt::ControlModifier},
                      SelectAllCase{"CtrlShiftFromButton", IDOK, Qt::ControlModifier | Qt::ShiftModifier},
                      SelectAllCase{"CtrlAltFromButton", IDOK, Qt::ControlModifier | Qt::AltModifier},
                      SelectAllCase{"CtrlFromBox", IDC_EDIT, Qt::ControlModifier},
                      SelectAllCase{"CtrlShiftFromBox", IDC_EDIT, Qt::ControlModifier | Qt::ShiftModifier},
                      SelectAllCase{"CtrlAltFromBox", IDC_EDIT, Qt::ControlModifier | Qt::AltModifier}),
    [](const ::testing::TestParamInfo<SelectAllCase>& param_info) { return std::string(param_info.param.name); });

// What PreTranslateMessage is shown for each key press: system keys are the
// menu's (Alt without Ctrl, and F10); everything else is an ordinary key.
class KeyRecordingDlg : public CConverterDlg {
public:
  std::vector<MSG> seen;

protected:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) seen.push_back(*pMsg);
    return CConverterDlg::PreTranslateMessage(pMsg);
  }
};

struct KeyMessageCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  UINT message;
  WPARAM virtual_key;
};

class KeyMessages : public DialogTest, public ::testing::WithParamInterface<KeyMessageCase> {};

TEST_P(KeyMessages, ReachPreTranslateMessageAsTheWindowSystemSendsThem) {
  KeyRecordingDlg dlg;
  Run(dlg, [&](CConverterDlg&) {
    Widget(IDC_EDIT)->setFocus();
    dlg.seen.clear();
    Press(GetParam().key, GetParam().modifiers);
    ASSERT_FALSE(dlg.seen.empty());
    const MSG& last = dlg.seen.back();
    EXPECT_EQ(last.message, GetParam().message);
    EXPECT_EQ(last.wParam, GetParam().virtual_key);
    EXPECT_EQ(last.hwnd, Item(IDC_EDIT));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, KeyMessages,
    ::testing::Values(KeyMessageCase{"A", Qt::Key_A, Qt::NoModifier, WM_KEYDOWN, 'A'},
                      KeyMessageCase{"CtrlA", Qt::Key_A, Qt::ControlModifier, WM_KEYDOWN, 'A'},
                      KeyMessageCase{"CtrlAltA", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, WM_KEYDOWN, 'A'},
                      KeyMessageCase{"AltA", Qt::Key_A, Qt::AltModifier, WM_SYSKEYDOWN, 'A'},
                      KeyMessageCase{"AltShiftA", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, WM_SYSKEYDOWN, 'A'},
                      KeyMessageCase{"F10", Qt::Key_F10, Qt::NoModifier, WM_SYSKEYDOWN, VK_F10},
                      KeyMessageCase{"F1", Qt::Key_F1, Qt::NoModifier, WM_KEYDOWN, VK_F1}),
    [](const ::testing::TestParamInfo<KeyMessageCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(DialogTest, AWithoutCtrlIsTyped) {
  Run([&](CConverterDlg&) {
    Widget(IDC_EDIT)->setFocus();
    Type('a');
    Type('A', Qt::ShiftModifier);
    EXPECT_EQ(BoxText(), "aA");
  });
}

TEST_F(DialogTest, EnterInTheBoxBreaksTheLineAndOnTheButtonExecutes) {
  Run([&](CConverterDlg&) {
    Widget(IDC_EDIT)->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "<text>a</text>");
    Press(Qt::Key_Return);
    Press(Qt::Key_B, Qt::NoModifier);
    Press(Qt::Key_Return, Qt::ShiftModifier);  // no soft line break either
    Press(Qt::Key_C);
    EXPECT_EQ(BoxText(), "<text>a</text>\r\nb\r\nc");
    Widget(IDOK)->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(BoxText(), "<text>b</text>\r\nc");
  });
}

struct CloseCase {
  const char* name;
  int focus_id;
  bool use_close_box;
};

class Closing : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, EndsTheDialogWithIdCancel) {
  const INT_PTR result = Run([&](CConverterDlg&) {
    SetBoxText("<text>a</text>\r\nb");
    Widget(GetParam().focus_id)->setFocus();
    if (GetParam().use_close_box) {
      Window()->close();
    } else {
      Press(Qt::Key_Escape);
    }
  });
  EXPECT_EQ(result, IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Dialog, Closing,
                         ::testing::Values(CloseCase{"EscFromButton", IDOK, false},
                                           CloseCase{"EscFromBox", IDC_EDIT, false},
                                           CloseCase{"CloseBox", IDC_EDIT, true}),
                         [](const ::testing::TestParamInfo<CloseCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The allocation seam fails the n-th string allocation of the merge: early
// (the first line), in the middle, and late (building the output).
class OutOfMemoryInExecute : public DialogTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OutOfMemoryInExecute, SaysSoAndKeepsTheText) {
  Run([&](CConverterDlg&) {
    SetBoxText(kPage);
    orvane::testing::FailAllocationsAfter(GetParam());
    ClickExecute();
    orvane::testing::StopFailingAllocations();

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Out of memory.");
    EXPECT_EQ(boxes_[0].type & 0xF0u, MB_ICONEXCLAMATION);
    EXPECT_EQ(BoxText(), kPage);
    EXPECT_TRUE(Window()->isVisible());

    ClickExecute();  // the dialog goes on working
    EXPECT_EQ(BoxText(), kMerged);
  });
}

INSTANTIATE_TEST_SUITE_P(Dialog, OutOfMemoryInExecute, ::testing::Values(0u, 1u, 5u, 12u, 20u));

TEST_F(DialogTest, ShiftJisCodePageCarriesTheTextBothWays) {
  // The box's lines reach the merge as Shift_JIS bytes, two to a character,
  // and the merged bytes come back as the same characters.
  platform::testing::SetActiveCodePage(932);
  Run([&](CConverterDlg&) {
    Edit(Widget(IDC_EDIT))->setPlainText(QString::fromUtf8("<text>Hello</text>\n翻訳文"));
    EXPECT_EQ(::SendMessage(Item(IDC_EDIT), EM_LINELENGTH, 20), 6);
    ClickExecute();
    EXPECT_EQ(BoxText(), "<text>\x96\x7c\x96\xf3\x95\xb6</text>");
    EXPECT_EQ(Edit(Widget(IDC_EDIT))->toPlainText(), QString::fromUtf8("<text>翻訳文</text>"));
  });
  EXPECT_TRUE(boxes_.empty());
}

// The box holds Unicode and its bytes never leave the program: a text the
// system's code page holds is merged in that code page, as it always was
// (the merge counts bytes, so the two can differ), and any other in UTF-8.
struct MergeCodePageCase {
  const char* name;
  UINT system_code_page;
  const char* box;  // UTF-8, LF between lines
  const char* merged;
};

class MergeCodePage : public DialogTest, public ::testing::WithParamInterface<MergeCodePageCase> {};

TEST_P(MergeCodePage, TakesTheSystemsWhenTheTextFitsElseUtf8) {
  platform::testing::SetActiveCodePage(GetParam().system_code_page);
  Run([&](CConverterDlg&) {
    Edit(Widget(IDC_EDIT))->setPlainText(QString::fromUtf8(GetParam().box));
    ClickExecute();
    EXPECT_EQ(Edit(Widget(IDC_EDIT))->toPlainText(), QString::fromUtf8(GetParam().merged));
  });
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, MergeCodePage,
    ::testing::Values(
        // U+2022, as the game's English tables hold it, has no Shift_JIS bytes.
        MergeCodePageCase{
            "BulletUnderShiftJis", 932,
            "\t<text>Damage \xE2\x80\xA2 35</text>\n\t威力 \xE2\x80\xA2 35\n\t<text>Rifle</text>\n\tライフル",
            "\t<text>威力 \xE2\x80\xA2 35</text>\n\t<text>ライフル</text>"},
        MergeCodePageCase{"BulletUnderLatin1", 28591, "<text>Damage \xE2\x80\xA2 35</text>\n威力 \xE2\x80\xA2 35",
                          "<text>威力 \xE2\x80\xA2 35</text>"},
        MergeCodePageCase{"HangulUnderShiftJis", 932, "<text>a</text>\n한국어", "<text>한국어</text>"},
        // The closing tag is taken as the seven bytes from the last "<": two
        // characters of Shift_JIS, two and a third of UTF-8, so the two
        // merges part. A text that fits the code page keeps its merge.
        MergeCodePageCase{"FitsShiftJisSoMergesInIt", 932, "<text>本 <アア本\nyxx", "<text>yxx<アア本"},
        MergeCodePageCase{"SameRowInUtf8", 65001, "<text>本 <アア本\nyxx", "<text>本 <アア本"}),
    [](const ::testing::TestParamInfo<MergeCodePageCase>& param_info) { return std::string(param_info.param.name); });

// Not even UTF-8 holds a lone surrogate: Execute says where it is and
// changes nothing.
TEST_F(DialogTest, LoneSurrogateStopsExecuteWithAReason) {
  // In the middle of the text and at its very end, where an encoder waits
  // for the other half.
  const QString pages[] = {QString::fromUtf8("<text>a</text>\nb ") + QChar(0xD800) + QStringLiteral(" c\nd"),
                           QString::fromUtf8("<text>a</text>\nb ") + QChar(0xD800)};
  for (const UINT code_page : {932u, 28591u, 65001u}) {
    for (const QString& page : pages) {
      SCOPED_TRACE(testing::Message() << code_page << " " << page.size());
      boxes_.clear();
      platform::testing::SetActiveCodePage(code_page);
      Run([&](CConverterDlg&) {
        Edit(Widget(IDC_EDIT))->setPlainText(page);
        ClickExecute();
        EXPECT_EQ(Edit(Widget(IDC_EDIT))->toPlainText(), page);
        EXPECT_TRUE(Window()->isVisible());
      });
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].text.find("Line 2 holds the character"), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find("(U+D800)"), std::string::npos) << boxes_[0].text;
      EXPECT_NE(boxes_[0].text.find("code page 65001"), std::string::npos) << boxes_[0].text;
    }
  }
}

// The merge cuts bytes, not characters: here it leaves the first byte of 日
// at the very end of the text. That must be refused like any other text the
// code page cannot hold, not lose the half character on its way into the box.
TEST_F(DialogTest, ExecuteRefusesAResultThatEndsInsideACharacter) {
  const QString page = QString::fromUtf8("<text><abcde日\n");
  Run([&](CConverterDlg&) {
    Edit(Widget(IDC_EDIT))->setPlainText(page);
    ClickExecute();
    ASSERT_EQ(boxes_.size(), 1u) << BoxText();
    EXPECT_NE(boxes_[0].text.find("middle of a character of code page 65001"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(Edit(Widget(IDC_EDIT))->toPlainText(), page);
    EXPECT_TRUE(Window()->isVisible());
  });
}

struct CutCharacterCase {
  const char* name;
  UINT code_page;
  std::string bytes;
};

class CutCharacter : public DialogTest, public ::testing::WithParamInterface<CutCharacterCase> {};

TEST_P(CutCharacter, IsRefusedAndTheBoxKeepsItsText) {
  platform::testing::SetActiveCodePage(GetParam().code_page);
  Run([&](CConverterDlg&) {
    Edit(Widget(IDC_EDIT))->setPlainText(QStringLiteral("before"));
    SetBoxText(GetParam().bytes);
    ASSERT_EQ(boxes_.size(), 1u) << BoxText();
    EXPECT_NE(boxes_[0].text.find("middle of a character of code page " + std::to_string(GetParam().code_page)),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_EQ(Edit(Widget(IDC_EDIT))->toPlainText(), QStringLiteral("before"));
  });
}

INSTANTIATE_TEST_SUITE_P(Dialog, CutCharacter,
                         ::testing::Values(CutCharacterCase{"Utf8FirstOfThree", 65001, "<text>abc\xe6"},
                                           CutCharacterCase{"Utf8SecondOfThree", 65001, "a\r\n<text>abc\xe6\x97"},
                                           CutCharacterCase{"Utf8FirstOfFour", 65001, "x\xf0"},
                                           CutCharacterCase{"ShiftJisLeadByte", 932, "<text>abc\x83"},
                                           CutCharacterCase{"ShiftJisLeadByteAfterKanji", 932, "\x96\x7c\x96"}),
                         [](const ::testing::TestParamInfo<CutCharacterCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(DialogTest, F1AsksTheApplicationForHelp) {
  Run([&](CConverterDlg&) {
    Press(Qt::Key_F1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("No help"), std::string::npos);
  });
}

TEST_F(DialogTest, MinimisedDialogDrawsItsIconInTheMiddle) {
  Run([&](CConverterDlg&) {
    QWidget* window = Window();
    window->showMinimized();
    ASSERT_TRUE(::IsIconic(dialog_->m_hWnd));
    // The dialog's own painting, without its controls on top.
    QImage picture(window->size(), QImage::Format_ARGB32);
    picture.fill(Qt::black);
    window->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QImage icon = platform::testing::IconOf(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)))
                            .pixmap(QSize(32, 32))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    const int left = (window->width() - 32 + 1) / 2;
    const int top = (window->height() - 32 + 1) / 2;
    int opaque = 0;
    int mismatched = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (qAlpha(icon.pixel(x, y)) != 255) continue;
        ++opaque;
        if ((picture.pixel(left + x, top + y) & 0xFFFFFFu) != (icon.pixel(x, y) & 0xFFFFFFu)) ++mismatched;
      }
    }
    EXPECT_GT(opaque, 100);
    EXPECT_EQ(mismatched, 0);
    window->showNormal();
  });
}
