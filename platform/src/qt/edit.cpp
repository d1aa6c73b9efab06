#include "edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <vector>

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
  connect(document(), &QTextDocument::undoCommandAdded, this, [this] { handle_->OnRecordedEdit(); });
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
  if (event->matches(QKeySequence::Undo)) {
    handle_->Undo();
    return;
  }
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

// The menu's Undo is the box's, which may undo more than the document can.
void EditWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  for (QAction* action : menu->actions()) {
    if (action->objectName() != QLatin1String("edit-undo")) continue;
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, [this] { handle_->Undo(); });
    action->setEnabled(handle_->CanUndo());
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

QWidget* EditWindow::CreateWidget(QWidget* parent_widget) { return new EditWidget(this, parent_widget); }

EditWidget* EditWindow::Edit() const { return static_cast<EditWidget*>(widget.data()); }

QString EditWindow::Text() const {
  if (widget == nullptr) return {};
  return Edit()->toPlainText();
}

void EditWindow::SetText(const QString& text) {
  if (widget == nullptr) return;
  replaced_.reset();
  Edit()->setPlainText(text);
}

namespace {

// Pieces of the document's text converted at a time, in UTF-16 units.
constexpr qsizetype kPieceCharacters = 1 << 20;

// The document's text in `code_page`; false, leaving `bytes` empty, when the
// code page cannot hold one of its characters. Blocks are separated by
// U+2029 in the document; they become '\n' here (same length). The copy of
// the text in Unicode is converted from its end a piece at a time and
// shortened as it goes, so the two copies never stand whole side by side.
bool EncodeDocument(const QTextDocument& document, UINT code_page, std::string& bytes) {
  bytes.clear();
  QString text = document.toRawText();
  std::vector<QByteArray> pieces;  // from the last
  std::size_t byte_length = 0;
  while (!text.isEmpty()) {
    qsizetype start = std::max<qsizetype>(0, text.size() - kPieceCharacters);
    if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate()) --start;
    QString piece = text.sliced(start);
    text.truncate(start);
    text.squeeze();
    piece.replace(QChar::ParagraphSeparator, u'\n');
    QByteArray encoded;
    if (!TryEncodeToCodePage(piece, code_page, encoded)) return false;
    byte_length += static_cast<std::size_t>(encoded.size());
    pieces.push_back(std::move(encoded));
  }
  bytes.reserve(byte_length);
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    bytes.append(piece->constData(), static_cast<std::size_t>(piece->size()));
    *piece = QByteArray();
  }
  return true;
}

}  // namespace

EditTextIndex& EditWindow::Convert() {
  const UINT system_code_page = GetACP();
  if (converted_valid_ && converted_system_code_page_ == system_code_page) return converted_;
  struct Encoder final : EditTextEncoder {
    QTextDocument* document = nullptr;
    std::string bytes;
    bool Encode(UINT code_page) override { return EncodeDocument(*document, code_page, bytes); }
    void Refuse(UINT code_page) override {
      QString text = document->toRawText();
      text.replace(QChar::ParagraphSeparator, u'\n');
      RefuseUnrepresentable(text, code_page);
    }
  } encoder;
  encoder.document = Edit()->document();
  const UINT code_page = code_page_.HandOver(system_code_page, encoder);
  converted_ = EditTextIndex(std::move(encoder.bytes), code_page, "\n");
  converted_valid_ = true;
  converted_system_code_page_ = system_code_page;
  return converted_;
}

int EditWindow::PositionOfByte(std::size_t byte_offset) {
  // The start needs no conversion: the caret put there after a new text.
  if (byte_offset == 0) return 0;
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
  replaced_.reset();
  SetWholeText(bytes, IncomingCodePage());
  return TRUE;
}

namespace {

// Pieces of about this size end at a line feed, which no multi-byte
// character of the code pages in use holds: each is whole characters, and
// a CR LF is never cut in two.
constexpr std::size_t kPieceBytes = 1u << 20;

template <class Take>
void ForEachPiece(std::string_view bytes, Take take) {
  while (!bytes.empty()) {
    const std::size_t line_feed = bytes.size() <= kPieceBytes ? std::string_view::npos : bytes.find('\n', kPieceBytes);
    const std::size_t length = line_feed == std::string_view::npos ? bytes.size() : line_feed + 1;
    take(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
}

}  // namespace

void EditWindow::SetWholeText(std::string_view bytes, UINT code_page) {
  if (widget == nullptr) return;
  // Every piece is read once before the box is touched: bytes that are not
  // characters leave it as it was.
  ForEachPiece(bytes, [&](std::string_view piece) { (void)DecodeFromCodePage(piece, code_page); });
  EditWidget* edit = Edit();
  edit->clear();
  QTextDocument* document = edit->document();
  const bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  ForEachPiece(bytes, [&](std::string_view piece) { cursor.insertText(DecodeFromCodePage(piece, code_page)); });
  cursor.endEditBlock();
  document->setUndoRedoEnabled(undo);
  edit->moveCursor(QTextCursor::Start);
}

// One edit block: a single Undo takes back the removal and the insertion.
// The whole text is set anew instead, at the cost of setting a text, and
// what it replaced is kept for the Undo (ReplacedText).
void EditWindow::ReplaceSelection(const QString& text, bool can_undo) {
  if (widget == nullptr) return;
  EditWidget* edit = Edit();
  QTextCursor cursor = edit->textCursor();
  cursor.insertText(text);
  edit->setTextCursor(cursor);
  if (!can_undo) {
    edit->document()->clearUndoRedoStacks();
    replaced_.reset();
  }
}

void EditWindow::ReplaceSelection(std::string_view bytes, bool can_undo) {
  if (widget == nullptr) return;
  const QTextCursor cursor = Edit()->textCursor();
  const bool whole = cursor.selectionStart() == 0 && cursor.selectionEnd() == Edit()->document()->characterCount() - 1;
  const UINT code_page = IncomingCodePage();
  if (whole && can_undo) {
    // Kept once the new text was found good: a refusal leaves the box, and
    // what it could undo, as they were.
    if (std::optional<ReplacedText> kept = ReleaseText()) {
      SetWholeText(bytes, code_page);
      replaced_ = std::move(kept);
      Edit()->moveCursor(QTextCursor::End);
      return;
    }
  }
  ReplaceSelection(DecodeFromCodePage(bytes, code_page), can_undo);
}

std::optional<EditWindow::ReplacedText> EditWindow::ReleaseText() {
  std::optional<ReplacedText> text;
  try {
    EditTextIndex& now = Convert();
    const UINT code_page = now.code_page();
    text = ReplacedText{now.ReleaseBytes(), code_page};
  } catch (const TextConversionError&) {
    // No code page holds the text (a lone surrogate): it cannot be kept.
  }
  Invalidate();
  return text;
}

bool EditWindow::CanUndo() const {
  return widget != nullptr && (Edit()->document()->isUndoAvailable() || replaced_.has_value());
}

// The text now goes where the replaced one was kept, for the next Undo.
void EditWindow::Undo() {
  if (widget == nullptr) return;
  EditWidget* edit = Edit();
  if (edit->document()->isUndoAvailable() || !replaced_) {
    edit->undo();
    return;
  }
  const ReplacedText back = std::move(*replaced_);
  std::optional<ReplacedText> now = ReleaseText();
  SetWholeText(back.bytes, back.code_page);
  replaced_ = std::move(now);
  edit->moveCursor(QTextCursor::End);
}

// The box reads the bytes while it takes them, piece by piece: they are
// held to the end.
void ReplaceSelectionFromBytes(HWND edit, std::string_view bytes, bool can_undo) {
  auto* box = dynamic_cast<EditWindow*>(edit);
  if (box == nullptr) return;
  box->ReplaceSelection(bytes, can_undo);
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
