// What the Qt backend's converter dialog does beyond the suite every backend
// passes (tests/dialog_suite): the keys it shows PreTranslateMessage, the
// caret Qt leaves, text the system's edit control could not hold, and the
// minimised window.
#include <QApplication>
#include <QIcon>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator, which keeps its own count (its header is not
// installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "core/memory.h"
#include "dialog_fixture.h"

using namespace std::string_literals;

namespace {

constexpr std::string_view kPage = "<text>Storm lantern</text>\r\n防風ランタン\r\nend";
constexpr std::string_view kMerged = "<text>防風ランタン</text>\r\nend";

// The cast is unchecked, so pass only the widget of IDC_EDIT; any other widget is undefined
// behaviour.
QPlainTextEdit* Edit(QWidget* widget) { return static_cast<QPlainTextEdit*>(widget); }

}  // namespace

// A NUL pasted into the box is a character like any other; the system's
// edit control cannot hold one (tests/dialog_win32).
TEST_F(DialogTest, NulInsideATranslationIsMergedAsACharacter) {
  Run([&](CConverterDlg&) {
    SetBoxBytes("<text>A</text>\r\nB\0tail\r\nmore"s);
    ClickExecute();
    EXPECT_EQ(BoxBytes(), "<text>B\0tail</text>\r\nmore"s);
  });
  EXPECT_TRUE(boxes_.empty());
}

// Typing at the very start after Execute is a step of Qt's Undo of its own;
// the system's edit control joins it to Execute's.
TEST_F(DialogTest, TypingAfterExecuteIsUndoneFirst) {
  Run([&](CConverterDlg&) {
    SetBoxBytes(kPage);
    ClickExecute();
    Widget(IDC_EDIT)->setFocus();
    Type('x');
    EXPECT_EQ(BoxBytes(), "x" + std::string(kMerged));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(BoxBytes(), kMerged);
  });
}

namespace {

// A key pressed, or a character typed when `typed` is not NUL.
struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  char typed;
};

constexpr Key kCtrlZ{Qt::Key_Z, Qt::ControlModifier, 0};

// What the user does after Execute, with the caret at byte `caret` of the
// merge, what the box then holds, and what it holds after each Ctrl+Z
// that follows.
struct AfterExecuteCase {
  const char* name;
  LPARAM caret;
  std::vector<Key> keys;
  std::string after_keys;
  std::vector<std::string_view> after_each_ctrl_z;
};

class AfterExecute : public DialogTest, public ::testing::WithParamInterface<AfterExecuteCase> {};

}  // namespace

// Execute's Undo swaps the page and the merge until the user's first edit;
// that edit is then undone on its own, and no later Ctrl+Z brings back a
// text from before it.
TEST_P(AfterExecute, CtrlZBringsBackWhatTheBoxHadLast) {
  Run([&](CConverterDlg&) {
    SetBoxBytes(kPage);
    ClickExecute();
    ASSERT_EQ(BoxBytes(), kMerged);
    Widget(IDC_EDIT)->setFocus();
    SendToBox(EM_SETSEL, static_cast<WPARAM>(GetParam().caret), GetParam().caret);
    for (const Key& key : GetParam().keys) {
      if (key.typed != 0) {
        Type(key.typed, key.modifiers);
      } else {
        Press(key.key, key.modifiers);
      }
    }
    ASSERT_EQ(BoxBytes(), GetParam().after_keys);
    for (std::size_t press = 0; press < GetParam().after_each_ctrl_z.size(); ++press) {
      Press(kCtrlZ.key, kCtrlZ.modifiers);
      EXPECT_EQ(BoxBytes(), GetParam().after_each_ctrl_z[press]) << "Ctrl+Z number " << press + 1;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Qt, AfterExecute,
    ::testing::Values(
        AfterExecuteCase{"NothingInBetween", 0, {}, std::string(kMerged), {kPage, kMerged, kPage, kMerged}},
        AfterExecuteCase{"CaretMoved", 3, {{Qt::Key_Down, Qt::NoModifier, 0}}, std::string(kMerged), {kPage, kMerged}},
        AfterExecuteCase{"Typing",
                         1,
                         {{Qt::Key_X, Qt::NoModifier, 'x'}},
                         "<x" + std::string(kMerged.substr(1)),
                         {kMerged, kMerged, kMerged}},
        AfterExecuteCase{
            "DeleteKey", 0, {{Qt::Key_Delete, Qt::NoModifier, 0}}, std::string(kMerged.substr(1)), {kMerged, kMerged}},
        AfterExecuteCase{"TypingOnThePageBroughtBack",
                         0,
                         {kCtrlZ, {Qt::Key_X, Qt::NoModifier, 'x'}},
                         std::string(kPage) + "x",
                         {kPage, kPage, kPage}}),
    [](const ::testing::TestParamInfo<AfterExecuteCase>& row) { return std::string(row.param.name); });

namespace {

// The bytes the program holds from the heap now.
std::size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // large blocks are mapped apart
#endif
}

}  // namespace

// The box's text read as bytes is let go of when the text changes, not
// kept until it is read again.
TEST_F(DialogTest, BytesReadOutOfTheBoxAreFreedWhenItsTextChanges) {
  std::string page;
  while (page.size() < (std::size_t{8} << 20))
    page += "  <string id=\"unchanged\">" + std::string(70, 'w') + "</string>\r\n";
  Run([&](CConverterDlg&) {
    SetBoxBytes(page);
    Widget(IDC_EDIT)->setFocus();
    SendToBox(EM_SETSEL, 0, 0);
    ASSERT_EQ(static_cast<std::size_t>(SendToBox(WM_GETTEXTLENGTH)), page.size());
    const std::size_t read = AllocatedBytes();
    Type('x');
    const std::size_t typed = AllocatedBytes();
    EXPECT_LT(typed + page.size() / 2, read) << "held " << read << " bytes, then " << typed;
    ASSERT_EQ(static_cast<std::size_t>(SendToBox(WM_GETTEXTLENGTH)), page.size() + 1);
  });
}

// The box's menu offers the Undo of Execute, which the document itself does
// not keep, and its Undo brings back the page.
TEST_F(DialogTest, MenuUndoAfterExecuteBringsBackThePage) {
  Run([&](CConverterDlg&) {
    SetBoxBytes(kPage);
    ClickExecute();
    QWidget* box = Widget(IDC_EDIT);
    box->setFocus();
    QContextMenuEvent open(QContextMenuEvent::Mouse, box->rect().center(), box->mapToGlobal(box->rect().center()));
    QCoreApplication::sendEvent(Edit(box)->viewport(), &open);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
    if (undo == nullptr) {
      for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-undo")) undo = action;
      }
    }
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    menu->close();
    EXPECT_EQ(BoxBytes(), kPage);
  });
}

// Qt's default button is the one Enter presses wherever the focus is
// outside the box.
TEST_F(DialogTest, ExecuteIsTheDefaultButton) {
  Run([&](CConverterDlg&) { EXPECT_TRUE(static_cast<QPushButton*>(Widget(IDOK))->isDefault()); });
}

struct CaretCase {
  const char* name;
  int focus_id;
  Qt::KeyboardModifiers modifiers;
};

class SelectAllCaret : public DialogTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(SelectAllCaret, SelectsTheWholeBoxWithTheCaretAtItsEnd) {
  Run([&](CConverterDlg&) {
    SetBoxBytes("first line\r\n二行目\r\nlast");
    Widget(GetParam().focus_id)->setFocus();
    Press(Qt::Key_A, GetParam().modifiers);
    const QTextCursor cursor = Edit(Widget(IDC_EDIT))->textCursor();
    const int end = Edit(Widget(IDC_EDIT))->document()->characterCount() - 1;
    EXPECT_EQ(cursor.selectionStart(), 0);
    EXPECT_EQ(cursor.selectionEnd(), end);
    EXPECT_EQ(cursor.position(), end);
    EXPECT_EQ(BoxBytes(), "first line\r\n二行目\r\nlast");  // the A was not typed
    EXPECT_EQ(QApplication::focusWidget(), Widget(GetParam().focus_id));
  });
}

INSTANTIATE_TEST_SUITE_P(
    QtDialog, SelectAllCaret,
    ::testing::Values(CaretCase{"CtrlFromButton", IDOK, Qt::ControlModifier},
                      CaretCase{"CtrlShiftFromButton", IDOK, Qt::ControlModifier | Qt::ShiftModifier},
                      CaretCase{"CtrlAltFromButton", IDOK, Qt::ControlModifier | Qt::AltModifier},
                      CaretCase{"CtrlFromBox", IDC_EDIT, Qt::ControlModifier},
                      CaretCase{"CtrlShiftFromBox", IDC_EDIT, Qt::ControlModifier | Qt::ShiftModifier},
                      CaretCase{"CtrlAltFromBox", IDC_EDIT, Qt::ControlModifier | Qt::AltModifier}),
    [](const ::testing::TestParamInfo<CaretCase>& param_info) { return std::string(param_info.param.name); });

// What PreTranslateMessage is shown for each key press: system keys are the
// menu's (Alt without Ctrl, and F10); everything else is an ordinary key.
class KeyRecordingDlg : public CConverterDlg {
public:
  // Copies of the key-down messages in order of arrival. They are copies because the pointer is
  // only good during the call.
  std::vector<MSG> seen;

protected:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Recorded before the base class sees the message, so a key that the dialog handles itself,
    // such as Ctrl+A, is listed too.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) seen.push_back(*pMsg);
    return CConverterDlg::PreTranslateMessage(pMsg);
  }
};

struct KeyMessageCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  UINT message;
  // For a letter, the virtual key code is its capital, whether or not Shift is down.
  WPARAM virtual_key;
};

class KeyMessages : public DialogTest, public ::testing::WithParamInterface<KeyMessageCase> {};

TEST_P(KeyMessages, ReachPreTranslateMessageAsTheWindowSystemSendsThem) {
  // The test owns this dialog, so that the body can reach `seen`, which the CConverterDlg& it is
  // given does not offer.
  KeyRecordingDlg dlg;
  Run(dlg, [&](CConverterDlg&) {
    Widget(IDC_EDIT)->setFocus();
    // Drops whatever was recorded before this point, so that an old message cannot pass for the
    // key under test.
    dlg.seen.clear();
    Press(GetParam().key, GetParam().modifiers);
    ASSERT_FALSE(dlg.seen.empty());
    // The last one, because the modifiers may be pressed as keys of their own before the key
    // itself.
    const MSG& last = dlg.seen.back();
    EXPECT_EQ(last.message, GetParam().message);
    EXPECT_EQ(last.wParam, GetParam().virtual_key);
    // The message is addressed to the control with the focus, not to the dialog window.
    EXPECT_EQ(last.hwnd, Item(IDC_EDIT));
  });
}

INSTANTIATE_TEST_SUITE_P(
    QtDialog, KeyMessages,
    ::testing::Values(KeyMessageCase{"A", Qt::Key_A, Qt::NoModifier, WM_KEYDOWN, 'A'},
                      KeyMessageCase{"CtrlA", Qt::Key_A, Qt::ControlModifier, WM_KEYDOWN, 'A'},
                      KeyMessageCase{"CtrlAltA", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, WM_KEYDOWN, 'A'},
                      KeyMessageCase{"AltA", Qt::Key_A, Qt::AltModifier, WM_SYSKEYDOWN, 'A'},
                      KeyMessageCase{"AltShiftA", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, WM_SYSKEYDOWN, 'A'},
                      KeyMessageCase{"F10", Qt::Key_F10, Qt::NoModifier, WM_SYSKEYDOWN, VK_F10},
                      KeyMessageCase{"F1", Qt::Key_F1, Qt::NoModifier, WM_KEYDOWN, VK_F1}),
    [](const ::testing::TestParamInfo<KeyMessageCase>& param_info) { return std::string(param_info.param.name); });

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
    SetBoxBytes(GetParam().bytes);
    ASSERT_EQ(boxes_.size(), 1u) << BoxBytes();
    EXPECT_NE(boxes_[0].text.find("middle of a character of code page " + std::to_string(GetParam().code_page)),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_EQ(Edit(Widget(IDC_EDIT))->toPlainText(), QStringLiteral("before"));
  });
}

INSTANTIATE_TEST_SUITE_P(QtDialog, CutCharacter,
                         ::testing::Values(CutCharacterCase{"Utf8FirstOfThree", 65001, "<text>abc\xe6"},
                                           CutCharacterCase{"Utf8SecondOfThree", 65001, "a\r\n<text>abc\xe6\x97"},
                                           CutCharacterCase{"Utf8FirstOfFour", 65001, "x\xf0"},
                                           CutCharacterCase{"ShiftJisLeadByte", 932, "<text>abc\x83"},
                                           CutCharacterCase{"ShiftJisLeadByteAfterKanji", 932, "\x96\x7c\x96"}),
                         [](const ::testing::TestParamInfo<CutCharacterCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(DialogTest, MinimisedDialogDrawsItsIconInTheMiddle) {
  Run([&](CConverterDlg&) {
    QWidget* window = Window();
    window->showMinimized();
    // Without this, the pixels below would be compared with the painting of a window that is not
    // minimised.
    ASSERT_TRUE(::IsIconic(dialog_->m_hWnd));
    // The dialog's own painting, without its controls on top.
    QImage picture(window->size(), QImage::Format_ARGB32);
    picture.fill(Qt::black);
    window->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QImage icon = platform::testing::IconOf(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)))
                            .pixmap(QSize(32, 32))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    // The added one rounds up when the spare space is odd: a width of 101 leaves 69, and the icon
    // starts at 35. Different rounding from the dialog's would shift the picture by a pixel and
    // fail the comparison.
    const int left = (window->width() - 32 + 1) / 2;
    const int top = (window->height() - 32 + 1) / 2;
    int opaque = 0;
    int mismatched = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Pixels that are partly transparent mix with the background, so only fully opaque ones
        // have a colour that can be predicted.
        if (qAlpha(icon.pixel(x, y)) != 255) continue;
        ++opaque;
        // Compares red, green and blue only; the mask drops the alpha byte.
        if ((picture.pixel(left + x, top + y) & 0xFFFFFFu) != (icon.pixel(x, y) & 0xFFFFFFu)) ++mismatched;
      }
    }
    // Keeps the next check from passing for nothing: an empty icon would have no opaque pixels and
    // so no mismatches.
    EXPECT_GT(opaque, 100);
    EXPECT_EQ(mismatched, 0);
    window->showNormal();
  });
}
