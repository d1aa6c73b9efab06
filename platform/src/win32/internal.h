// The pieces of the Windows backend that its sources share.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/classlib.h"

namespace platform::detail {

/// A text that cannot cross between the box and the active code page.
class TextConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// What tests put in place of the message box (platform/testing.h).
struct TestHooks {
  std::function<int(const std::string& text_utf8, const std::string& caption_utf8, UINT type)> message_box;
};
[[nodiscard]] TestHooks& Hooks();

[[nodiscard]] std::wstring WideFromUtf8(std::string_view utf8);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view wide);

/// Shows `error` as the class library reports handler failures.
void ReportException(const std::exception& error, const MSG* msg);
/// A message box over the application, texts in UTF-8; returns the button.
int ShowMessageBox(const std::string& text, const std::string& caption, UINT type);
[[nodiscard]] std::string ApplicationName();

/// Whether `hWnd` is a system edit control.
[[nodiscard]] bool IsEditControl(HWND hWnd);
/// The edit control's messages in bytes of the active code page (the
/// system's own count characters of the wide text, and wine's ANSI ones
/// do too); sets `handled` when `message` is one of them.
LRESULT EditByteMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
/// The edit control's text in the active code page; throws
/// TextConversionError when the code page cannot hold a character of it.
[[nodiscard]] const std::string& EditBytes(HWND edit);
/// Puts `bytes` (active code page) into a window as its text; throws
/// TextConversionError when they are not whole characters of the code page.
void SetTextFromBytes(HWND hWnd, std::string_view bytes);
/// Forgets what was converted of the edit control's text: it changed.
void ForgetEditText(HWND edit) noexcept;

}  // namespace platform::detail
