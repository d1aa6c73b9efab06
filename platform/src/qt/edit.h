// The standard edit control, multi-line, on a QPlainTextEdit.
#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"

namespace platform::detail {

class EditWidget;

/// The edit control's window. Its messages count in bytes of the box's code
/// page (EditCodePage), with CR LF between lines. The box's text in that
/// code page and the start of every line in it are kept from one change of
/// the text to the next, so reading all lines one by one costs one
/// conversion of the text.
struct EditWindow final : HWND__ {
  using HWND__::HWND__;

  [[nodiscard]] QWidget* CreateWidget(QWidget* parent_widget);
  LRESULT DefProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  [[nodiscard]] QString Text() const override;
  void SetText(const QString& text) override;

  /// The code page of the box's bytes now.
  [[nodiscard]] UINT CodePage() { return Convert().code_page(); }
  /// The box's text in that code page, LF between lines.
  [[nodiscard]] std::string_view Bytes() { return Convert().bytes(); }
  /// The code page text put into the box is read in.
  [[nodiscard]] UINT IncomingCodePage() const;
  /// `text` in place of the selection, as one step of the box's Undo when
  /// `can_undo`; otherwise the box forgets what it could undo.
  void ReplaceSelection(const QString& text, bool can_undo);
  /// The same with `bytes` in the incoming code page; throws
  /// TextConversionError, leaving the box alone, when they are not whole
  /// characters of it.
  void ReplaceSelection(std::string_view bytes, bool can_undo);
  /// The box's Undo (Ctrl+Z, its menu): the document's own steps first;
  /// then a replacement of the whole text, which swaps the texts back and
  /// forth, as the system's edit box does with its one step, until the
  /// user's first edit hands Undo back to the document (OnRecordedEdit).
  void Undo();
  [[nodiscard]] bool CanUndo() const;
  /// An edit the document records as a step of its own Undo hands Undo
  /// back to it: the text a whole replacement took the place of is let go.
  void OnRecordedEdit() noexcept { replaced_.reset(); }
  /// Forgets the converted text; the box changed.
  void Invalidate() noexcept {
    converted_valid_ = false;
    converted_.Forget();
  }

private:
  // The text a replacement of the whole text took the place of, kept as
  // bytes once: the document would keep a step for every line it removed
  // and every line it inserted, many times the text.
  struct ReplacedText {
    std::string bytes;
    UINT code_page = 0;
  };
  // The text with LF between lines; the messages count a CR before each LF,
  // so line k starts at line_starts[k] + k in their terms.
  [[nodiscard]] EditTextIndex& Convert();
  [[nodiscard]] EditWidget* Edit() const;
  [[nodiscard]] int PositionOfByte(std::size_t byte_offset);

  LRESULT OnSetSel(std::intptr_t start, LPARAM end);
  LRESULT OnScrollCaret();
  LRESULT OnSetText(std::string_view bytes);
  // The whole text set anew from `bytes` (in `code_page`), as SetText does,
  // but converted a piece at a time: no copy of the whole text in Unicode
  // is made besides the document's own.
  void SetWholeText(std::string_view bytes, UINT code_page);
  // What the text now is in bytes, for ReplacedText; none when no code
  // page holds it.
  [[nodiscard]] std::optional<ReplacedText> ReleaseText();

  std::optional<ReplacedText> replaced_;

  EditTextIndex converted_;
  bool converted_valid_ = false;
  UINT converted_system_code_page_ = 0;
  EditCodePage code_page_;
};

/// The widget: no wrapping when the style scrolls sideways, Enter inserts a
/// line break when the style wants it, copying gives plain text only, Tab
/// into it selects its text, and its selection shows only while it has the
/// focus.
class EditWidget final : public QPlainTextEdit {
public:
  EditWidget(EditWindow* handle, QWidget* parent);

protected:
  QMimeData* createMimeDataFromSelection() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void ShowSelection(bool shown);

  EditWindow* handle_;
};

}  // namespace platform::detail
