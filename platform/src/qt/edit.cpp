#include "edit.h"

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
  if ((handle->ex_style & WS_EX_CLIENTEDGE) != 0) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  } else if ((style & WS_BORDER) != 0) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  connect(document(), &QTextDocument::contentsChange, this, [this] { handle_->Invalidate(); });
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

const EditWindow::Converted& EditWindow::Convert() {
  const UINT system_code_page = GetACP();
  if (converted_valid_ && converted_system_code_page_ == system_code_page) return converted_;
  // Blocks are separated by U+2029 in the document; they become '\n' here
  // (same length, in place) and CR LF in the bytes.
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
  QByteArray encoded = std::move(encoder.bytes);

  Converted fresh;
  const auto line_count = static_cast<std::size_t>(std::max(1, Edit()->document()->blockCount()));
  fresh.line_starts.reserve(line_count);
  fresh.line_starts.push_back(0);
  // '\n' is never the second byte of a double-byte character in the code
  // pages this runs in, so a byte search finds exactly the line ends.
  const char* const begin = encoded.constData();
  const char* const end = begin + encoded.size();
  for (const char* at = begin;;) {
    const auto* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (newline == nullptr) break;
    at = newline + 1;
    fresh.line_starts.push_back(static_cast<std::size_t>(at - begin));
  }
  fresh.bytes = std::move(encoded);
  fresh.code_page = code_page;
  converted_ = std::move(fresh);
  converted_valid_ = true;
  converted_system_code_page_ = system_code_page;
  last_line_ = 0;
  return converted_;
}

std::size_t EditWindow::LineLength(const Converted& text, std::size_t line) noexcept {
  const std::size_t start = text.line_starts[line];
  const std::size_t next =
      line + 1 < text.line_starts.size() ? text.line_starts[line + 1] - 1 : static_cast<std::size_t>(text.bytes.size());
  return next - start;
}

std::size_t EditWindow::LineOfByte(const Converted& text, std::size_t byte_offset) noexcept {
  const std::size_t count = text.line_starts.size();
  const auto holds = [&](std::size_t line) {
    return LineStart(text, line) <= byte_offset && (line + 1 == count || byte_offset < LineStart(text, line + 1));
  };
  if (last_line_ < count && holds(last_line_)) return last_line_;
  if (last_line_ + 1 < count && holds(last_line_ + 1)) return ++last_line_;
  std::size_t low = 0;
  std::size_t high = count;  // the answer is the last line whose start <= offset
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (LineStart(text, middle) <= byte_offset) {
      low = middle;
    } else {
      high = middle;
    }
  }
  last_line_ = low;
  return low;
}

int EditWindow::PositionOfByte(std::size_t byte_offset) {
  const Converted& text = Convert();
  byte_offset = std::min(byte_offset, TextLength(text));
  const std::size_t line = LineOfByte(text, byte_offset);
  const std::size_t in_line = std::min(byte_offset - LineStart(text, line), LineLength(text, line));
  // An offset inside a character stands for the start of that character.
  const QString prefix =
      DecodeWholeCharacters(std::string_view(text.bytes.constData() + text.line_starts[line], in_line), text.code_page);
  const QTextBlock block = Edit()->document()->findBlockByNumber(static_cast<int>(line));
  return block.position() + static_cast<int>(prefix.size());
}

LRESULT EditWindow::DefProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (widget == nullptr) return 0;
  switch (message) {
  case EM_GETLINECOUNT: return OnGetLineCount();
  case EM_LINEINDEX: return OnLineIndex(static_cast<std::intptr_t>(wParam));
  case EM_LINEFROMCHAR: return OnLineFromChar(static_cast<std::intptr_t>(wParam));
  case EM_LINELENGTH: return OnLineLength(static_cast<std::intptr_t>(wParam));
  case EM_GETLINE: return OnGetLine(wParam, reinterpret_cast<char*>(lParam));
  case EM_SETSEL: return OnSetSel(static_cast<std::intptr_t>(wParam), lParam);
  case EM_SCROLLCARET: return OnScrollCaret();
  case WM_SETTEXT:
    return OnSetText(lParam == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(lParam)));
  case WM_SETTEXTBYTES: return OnSetText(*reinterpret_cast<const std::string_view*>(lParam));
  case WM_GETTEXTLENGTH: return OnGetTextLength();
  case WM_GETTEXT: return OnGetText(wParam, reinterpret_cast<char*>(lParam));
  default: return HWND__::DefProc(message, wParam, lParam);
  }
}

LRESULT EditWindow::OnGetLineCount() { return std::max(1, Edit()->document()->blockCount()); }

// -1 is the line of the caret.
LRESULT EditWindow::OnLineIndex(std::intptr_t requested) {
  const Converted& text = Convert();
  const auto line = requested == -1 ? static_cast<std::size_t>(Edit()->textCursor().blockNumber())
                                    : static_cast<std::size_t>(requested);
  if (requested < -1 || line >= text.line_starts.size()) return -1;
  return static_cast<LRESULT>(LineStart(text, line));
}

// A negative offset is the line of the caret.
std::size_t EditWindow::LineOfOffset(std::intptr_t byte_offset) {
  const Converted& text = Convert();
  return byte_offset < 0 ? static_cast<std::size_t>(Edit()->textCursor().blockNumber())
                         : LineOfByte(text, static_cast<std::size_t>(byte_offset));
}

LRESULT EditWindow::OnLineFromChar(std::intptr_t byte_offset) {
  return static_cast<LRESULT>(LineOfOffset(byte_offset));
}

LRESULT EditWindow::OnLineLength(std::intptr_t byte_offset) {
  const std::size_t line = LineOfOffset(byte_offset);
  return static_cast<LRESULT>(LineLength(Convert(), line));
}

// The buffer's first 16-bit word holds its size in bytes; the line is
// copied without a terminating NUL.
LRESULT EditWindow::OnGetLine(WPARAM line, char* buffer) {
  if (buffer == nullptr) return 0;
  WORD capacity = 0;
  std::memcpy(&capacity, buffer, sizeof capacity);
  const Converted& text = Convert();
  if (line >= text.line_starts.size()) return 0;
  const std::size_t copied = std::min<std::size_t>(capacity, LineLength(text, line));
  std::memcpy(buffer, text.bytes.constData() + text.line_starts[line], copied);
  return static_cast<LRESULT>(copied);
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

LRESULT EditWindow::OnGetTextLength() { return static_cast<LRESULT>(TextLength(Convert())); }

// At most `capacity - 1` bytes and a NUL, CR LF between lines.
LRESULT EditWindow::OnGetText(WPARAM capacity, char* buffer) {
  if (capacity == 0 || buffer == nullptr) return 0;
  const Converted& text = Convert();
  const std::size_t room = capacity - 1;
  std::size_t copied = 0;
  for (std::size_t line = 0; line < text.line_starts.size() && copied < room; ++line) {
    if (line > 0) {
      const std::size_t crlf = std::min<std::size_t>(2, room - copied);
      std::memcpy(buffer + copied, "\r\n", crlf);
      copied += crlf;
    }
    const std::size_t length = std::min(LineLength(text, line), room - copied);
    std::memcpy(buffer + copied, text.bytes.constData() + text.line_starts[line], length);
    copied += length;
  }
  buffer[copied] = '\0';
  return static_cast<LRESULT>(copied);
}

void ReplaceSelectionFromBytes(HWND edit, std::string_view bytes, bool can_undo) {
  auto* box = dynamic_cast<EditWindow*>(edit);
  if (box == nullptr) return;
  box->ReplaceSelection(DecodeFromCodePage(bytes, box->IncomingCodePage()), can_undo);
}

UINT EditTextCodePage(HWND edit) {
  auto* box = dynamic_cast<EditWindow*>(edit);
  return box == nullptr || box->widget == nullptr ? GetACP() : box->CodePage();
}

}  // namespace platform::detail
