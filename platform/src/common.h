// What the backends share with the layer's own part (platform/src/*.cpp):
// the edit box's code-page rule, the sentences the layer says, and the few
// things each backend supplies for them.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/classlib.h"
#include "platform/win_types.h"

namespace platform::detail {

inline constexpr UINT kUtf8CodePage = 65001;

/// A text that cannot cross between the box and the code page of its bytes.
class TextConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// One box's whole text, as its backend converts it to bytes.
class EditTextEncoder {
public:
  /// Converts the text to `code_page` and keeps the bytes; false when the
  /// code page cannot hold one of its characters.
  virtual bool Encode(UINT code_page) = 0;
  /// Throws, through RefuseCharacter, for the first character that
  /// `code_page` cannot hold.
  virtual void Refuse(UINT code_page) = 0;

protected:
  ~EditTextEncoder() = default;
};

/// The code page one box's bytes cross the edit messages in. Kept with the
/// box from one change of its text to the next.
class EditCodePage {
public:
  /// Converts the box's text for the messages that hand it over and returns
  /// the code page the bytes are in: the system's when it holds every
  /// character, else UTF-8.
  UINT HandOver(UINT system_code_page, EditTextEncoder& text);
  /// The code page text put into the box is read in: the one it last
  /// handed its text over in, the system's before that.
  [[nodiscard]] UINT Incoming(UINT system_code_page) const noexcept {
    return in_utf8_ ? kUtf8CodePage : system_code_page;
  }

private:
  bool in_utf8_ = false;
};

/// An edit box's text as the edit messages count it: bytes of one code page
/// with CR LF between lines, whatever separator the backend's own bytes
/// use. Lookups remember where the last one ended: the merge reads the
/// lines in order. Where each line starts is found at the first lookup:
/// the text in one piece (bytes) needs none.
class EditTextIndex {
public:
  EditTextIndex() = default;
  /// `bytes` in `code_page`, lines separated by `separator` ("\r\n" or
  /// "\n"; no multi-byte character of the code pages in use holds one).
  EditTextIndex(std::string bytes, UINT code_page, std::string_view separator);

  [[nodiscard]] UINT code_page() const noexcept { return code_page_; }
  /// The bytes as the backend gave them, its own separators between lines.
  [[nodiscard]] const std::string& bytes() const noexcept { return bytes_; }
  /// Hands the bytes over, leaving an index of no text.
  [[nodiscard]] std::string ReleaseBytes() noexcept {
    std::string bytes = std::move(bytes_);
    *this = EditTextIndex();
    return bytes;
  }
  /// Lets go of the text and of the memory that held it. An empty index
  /// assigned over this one would keep the buffer: a string moved from an
  /// empty one keeps its own.
  void Forget() noexcept { (void)ReleaseBytes(); }
  [[nodiscard]] std::size_t LineCount() const { return Starts().size(); }
  /// Where line `line` starts, CR LF counted between lines.
  [[nodiscard]] std::size_t LineStart(std::size_t line) const;
  /// Line `line` without its line break.
  [[nodiscard]] std::string_view Line(std::size_t line) const;
  /// The length of the whole text, CR LF counted between lines.
  [[nodiscard]] std::size_t TextLength() const;
  /// The line that holds `offset` (CR LF counted); the last line for an
  /// offset past the end.
  [[nodiscard]] std::size_t LineOfOffset(std::size_t offset);
  /// Copies at most `capacity - 1` bytes of the text and a NUL, CR LF between
  /// lines; returns the bytes copied, NUL not counted.
  std::size_t CopyText(char* buffer, std::size_t capacity) const;

private:
  [[nodiscard]] const std::vector<std::size_t>& Starts() const;

  std::string bytes_;
  mutable std::vector<std::size_t> starts_{0};  // of each line in `bytes_`
  mutable bool indexed_ = true;                 // whether starts_ holds them yet
  UINT code_page_ = 0;
  std::string separator_ = "\r\n";
  std::size_t separator_length_ = 2;
  std::size_t last_line_ = 0;  // where the last lookup ended
};

/// Whether AnswerEditTextMessage answers `message`.
[[nodiscard]] bool IsEditTextMessage(UINT message) noexcept;
/// Answers the edit messages that only read the box's text (EM_GETLINECOUNT,
/// EM_LINEINDEX, EM_LINEFROMCHAR, EM_LINELENGTH, EM_GETLINE,
/// WM_GETTEXTLENGTH, WM_GETTEXT) from `text`, as the system's edit control
/// answers them in bytes; `caret_line` gives the caret's line for the forms
/// that ask for it. False, leaving `result` alone, for any other message.
bool AnswerEditTextMessage(EditTextIndex& text, UINT message, WPARAM wParam, LPARAM lParam,
                           const std::function<std::size_t()>& caret_line, LRESULT& result);

// The refusals of a text, in the user's language. Each throws
// TextConversionError.

/// `character_utf8` (U+`code_point`) on line `line` has no bytes in `code_page`.
[[noreturn]] void RefuseCharacter(std::size_t line, std::string_view character_utf8, char32_t code_point,
                                  UINT code_page);
/// The text does not fit `code_page`, and no one character can be named.
[[noreturn]] void RefuseText(UINT code_page);
/// New text for the box ends with the first bytes of a character.
[[noreturn]] void RefuseCutCharacter(UINT code_page);
/// New text for the box holds bytes that no character of `code_page` has.
[[noreturn]] void RefuseInvalidBytes(UINT code_page);
/// Line `line` of new text holds a NUL, which the system's edit box cannot hold.
[[noreturn]] void RefuseNul(std::size_t line);
/// The system has no converter for `code_page`.
[[noreturn]] void RefuseMissingConverter(UINT code_page);

/// What the user is told of `error` (UTF-8): "Out of memory." in their
/// language for a failed allocation, else the error's own text.
[[nodiscard]] std::string ErrorText(const std::exception& error);

/// Shows `error` as the class library reports handler failures: through the
/// application object when there is one, else in a message box of its own.
void ReportException(const std::exception& error, const MSG* msg);

/// What tests put in place of the message box (platform/testing.h): it gets
/// the texts in UTF-8 and answers the button pressed. Empty when nothing is
/// replaced.
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
[[nodiscard]] MessageBoxHook& MessageBoxReplacement();

/// Marks `wnd` as handling a message for the life of the object, innermost
/// last: CWnd::Default hands the window's innermost one to its window class.
class CurrentMessage {
public:
  CurrentMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
  CurrentMessage(const CurrentMessage&) = delete;
  CurrentMessage& operator=(const CurrentMessage&) = delete;
  ~CurrentMessage();
};

/// The program's name from the path it was started by: no folders, no
/// extension ("C:\\bin\\orvane-converter.exe", "./orvane-converter" give
/// "orvane-converter").
[[nodiscard]] std::string ProgramNameFromPath(std::string_view path);

/// What tests put in place of the system's code page (platform/testing.h),
/// 0 when nothing is replaced; and what they ask of the layer afterwards.
struct TestHooks {
  UINT code_page = 0;
  std::size_t wait_cursors_shown = 0;                          // CWaitCursor objects shown so far
  std::optional<std::chrono::milliseconds> wait_cursor_delay;  // in place of every CWaitCursor's delay
};
[[nodiscard]] TestHooks& Hooks();

/// The system's code page as the layer takes it: the one a test put in its
/// place, else the system's own (GetACP).
[[nodiscard]] UINT SystemCodePage();

// Supplied by each backend.

/// The wait cursor over the application's windows, drawn now although the
/// handler that shows it goes on running; RestoreCursor puts back the one
/// before it. Calls nest.
void ShowWaitCursor();
void RestoreCursor() noexcept;

/// The running executable's path (UTF-8), for a start without argv[0]; empty
/// where the system gives none.
[[nodiscard]] std::string ExecutablePathUtf8();

/// A modal message box over the application (texts in UTF-8); returns the
/// button pressed. MessageBoxReplacement, when set, answers instead.
int MessageBoxUtf8(const std::string& text, const std::string& caption, UINT type);

/// The application's name, for message box captions (UTF-8).
[[nodiscard]] std::string ApplicationNameUtf8();

/// The code page of the box's bytes now (EditCodePage::HandOver); the
/// system's for a window that is no edit box.
[[nodiscard]] UINT EditTextCodePage(HWND edit);
/// The edit box's bytes (EditTextIndex::bytes) and the break between its
/// lines in them; empty for a window that is no edit box.
[[nodiscard]] std::string_view EditTextBytes(HWND edit, std::string_view& line_break);
/// Puts `bytes` in place of the edit box's selection, read in the code page
/// the box last handed its text over in; with `can_undo` the box's Undo
/// brings back what was selected. Throws TextConversionError, leaving the
/// box alone, for bytes that are not whole characters of that code page.
void ReplaceSelectionFromBytes(HWND edit, std::string_view bytes, bool can_undo);

}  // namespace platform::detail
