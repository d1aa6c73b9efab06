#include "edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

namespace platform::detail {

EditWidget::EditWidget(EditWindow* handle, QWidget* parent) : QPlainTextEdit(parent), handle_(handle) {
  const DWORD style = handle->style;
  const bool scrolls_sideways = (style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0;
  setLineWrapMode(scrolls_sideways ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy((style & WS_VSCROLL) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy((style & WS_HSCROLL) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setReadOnly((style & ES_READONLY) != 0);
  // In a dialog, Tab moves between controls.
  setTabChangesFocus(true);
  // The dialog manager draws an edit's WS_BORDER as the sunken client
  // edge; the style's own text-box frame stands for it.
  if ((handle->ex_style & WS_EX_CLIENTEDGE) != 0 || (style & WS_BORDER) != 0) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  connect(document(), &QTextDocument::contentsChange, this, [this] { handle_->Invalidate(); });
  ShowSelection(false);
}

void EditWidget::ShowSelection(bool shown) {
  // The edit control shows its selection only while it has the focus.
  QPalette colours = palette();
  const QPalette standard = QApplication::palette(this);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    colours.setBrush(group, QPalette::Highlight, standard.brush(group, shown ? QPalette::Highlight : QPalette::Base));
    colours.setBrush(group, QPalette::HighlightedText,
                     standard.brush(group, shown ? QPalette::HighlightedText : QPalette::Text));
  }
  setPalette(colours);
}

void EditWidget::focusInEvent(QFocusEvent* event) {
  ShowSelection(true);
  QPlainTextEdit::focusInEvent(event);
  // Coming in with Tab selects the whole text, as the dialog manager does.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
}

void EditWidget::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // A menu of the box's own (its context menu) leaves the selection shown.
  if (event->reason() != Qt::PopupFocusReason) ShowSelection(false);
}

QMimeData* EditWidget::createMimeDataFromSelection() const {
  // Rich formats of a large selection cost seconds and much memory, and
  // the box holds plain text anyway.
  auto* mime = new QMimeData;
  QString text = textCursor().selectedText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  mime->setText(text);
  return mime;
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if ((handle_->style & ES_WANTRETURN) == 0 && !event->modifiers().testFlag(Qt::ControlModifier)) {
      event->ignore();  // the dialog presses its default button
      return;
    }
    // Always a new line, never a soft line separator (Shift+Enter): the
    // box's lines are exactly its blocks.
    textCursor().insertBlock();
    ensureCursorVisible();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

QWidget* EditWindow::CreateWidget(QWidget* parent_widget) { return new EditWidget(this, parent_widget); }

EditWidget* EditWindow::Edit() const { return static_cast<EditWidget*>(widget.data()); }

QString EditWindow::Text() const {
  if (widget == nullptr) return {};
  return Edit()->toPlainText();
}

void EditWindow::SetText(const QString& text) {
  if (widget == nullptr) return;
  Edit()->setPlainText(text);
}

EditTextIndex& EditWindow::Convert() {
  const UINT system_code_page = GetACP();
  if (converted_valid_ && converted_system_code_page_ == system_code_page) return converted_;
  // Blocks are separated by U+2029 in the document; they become '\n' here
  // (same length, in place), which the messages count as CR LF.
  struct Encoder final : EditTextEncoder {
    QString text;
    QByteArray bytes;
    bool Encode(UINT code_page) override { return TryEncodeToCodePage(text, code_page, bytes); }
    void Refuse(UINT code_page) override { RefuseUnrepresentable(text, code_page); }
  } encoder;
  encoder.text = Edit()->document()->toRawText();
  encoder.text.replace(QChar::ParagraphSeparator, u'\n');
  const UINT code_page = code_page_.HandOver(system_code_page, encoder);
  encoder.text = QString();
  std::string bytes(encoder.bytes.constData(), static_cast<std::size_t>(encoder.bytes.size()));
  encoder.bytes = QByteArray();
  converted_ = EditTextIndex(std::move(bytes), code_page, "\n");
  converted_valid_ = true;
  converted_system_code_page_ = system_code_page;
  return converted_;
}

int EditWindow::PositionOfByte(std::size_t byte_offset) {
  EditTextIndex& text = Convert();
  byte_offset = std::min(byte_offset, text.TextLength());
  const std::size_t line = text.LineOfOffset(byte_offset);
  const std::string_view bytes = text.Line(line);
  const std::size_t in_line = std::min(byte_offset - text.LineStart(line), bytes.size());
  // An offset inside a character stands for the start of that character.
  const QString prefix = DecodeWholeCharacters(bytes.substr(0, in_line), text.code_page());
  const QTextBlock block = Edit()->document()->findBlockByNumber(static_cast<int>(line));
  return block.position() + static_cast<int>(prefix.size());
}

LRESULT EditWindow::DefProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (widget == nullptr) return 0;
  switch (message) {
  case EM_SETSEL: return OnSetSel(static_cast<std::intptr_t>(wParam), lParam);
  case EM_SCROLLCARET: return OnScrollCaret();
  case WM_SETTEXT:
    return OnSetText(lParam == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(lParam)));
  case WM_SETTEXTBYTES: return OnSetText(*reinterpret_cast<const std::string_view*>(lParam));
  default: break;
  }
  if (!IsEditTextMessage(message)) return HWND__::DefProc(message, wParam, lParam);
  LRESULT result = 0;
  const auto caret_line = [this] { return static_cast<std::size_t>(Edit()->textCursor().blockNumber()); };
  (void)AnswerEditTextMessage(Convert(), message, wParam, lParam, caret_line, result);
  return result;
}

// (0, -1) selects everything, a start of -1 only drops the selection, and a
// negative end runs to the end of the text.
LRESULT EditWindow::OnSetSel(std::intptr_t start, LPARAM end) {
  EditWidget* edit = Edit();
  QTextCursor cursor = edit->textCursor();
  if (start == -1) {
    cursor.clearSelection();
  } else if (start == 0 && end == -1) {
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  } else {
    cursor.setPosition(PositionOfByte(static_cast<std::size_t>(start)));
    if (end < 0) {
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
      cursor.setPosition(PositionOfByte(static_cast<std::size_t>(end)), QTextCursor::KeepAnchor);
    }
  }
  edit->setTextCursor(cursor);
  return 0;
}

LRESULT EditWindow::OnScrollCaret() {
  Edit()->ensureCursorVisible();
  return TRUE;
}

// In the code page the box last handed its text over in: the text given
// back is what came of it.
UINT EditWindow::IncomingCodePage() const { return code_page_.Incoming(GetACP()); }

LRESULT EditWindow::OnSetText(std::string_view bytes) {
  SetText(DecodeFromCodePage(bytes, IncomingCodePage()));
  return TRUE;
}

// One edit block: a single Undo takes back the removal and the insertion.
void EditWindow::ReplaceSelection(const QString& text, bool can_undo) {
  if (widget == nullptr) return;
  QTextCursor cursor = Edit()->textCursor();
  cursor.insertText(text);
  Edit()->setTextCursor(cursor);
  if (!can_undo) Edit()->document()->clearUndoRedoStacks();
}

void ReplaceSelectionFromBytes(HWND edit, std::string_view bytes, bool can_undo) {
  auto* box = dynamic_cast<EditWindow*>(edit);
  if (box == nullptr) return;
  box->ReplaceSelection(DecodeFromCodePage(bytes, box->IncomingCodePage()), can_undo);
}

std::string_view EditTextBytes(HWND edit, std::string_view& line_break) {
  line_break = "\n";
  auto* box = dynamic_cast<EditWindow*>(edit);
  return box == nullptr || box->widget == nullptr ? std::string_view() : box->Bytes();
}

UINT EditTextCodePage(HWND edit) {
  auto* box = dynamic_cast<EditWindow*>(edit);
  return box == nullptr || box->widget == nullptr ? GetACP() : box->CodePage();
}

}  // namespace platform::detail
