// The window system's functions that the converter calls directly.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

#ifdef _WIN32
// The system's functions themselves, and one the class library adds:
/// The window's text is the `byteLength` bytes at `text`, NUL bytes
/// included, in the active code page.
BOOL SetWindowText(HWND hWnd, LPCTSTR text, std::size_t byteLength);
#else
/// Delivers a message to a window's procedure and returns its answer. A null
/// window answers 0. When this call is the outermost dispatch (nothing else is
/// being dispatched), an exception that a handler throws ends the message
/// and is reported in a message box with the error's own text; deeper calls
/// let it pass to that outermost one.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

BOOL SetWindowText(HWND hWnd, LPCTSTR text);
/// The window's text is the `byteLength` bytes at `text`, NUL bytes
/// included: a text that may hold NULs needs this form.
BOOL SetWindowText(HWND hWnd, LPCTSTR text, std::size_t byteLength);
/// Copies at most `maxCount - 1` bytes and a NUL; returns the bytes copied.
int GetWindowText(HWND hWnd, LPTSTR buffer, int maxCount);
int GetWindowTextLength(HWND hWnd);

/// High bit set while the key was down when the message being handled was
/// posted (for keyboard messages: at that key press).
[[nodiscard]] SHORT GetKeyState(int virtualKey);
[[nodiscard]] BOOL IsIconic(HWND hWnd);
[[nodiscard]] int GetSystemMetrics(int index);
BOOL GetClientRect(HWND hWnd, LPRECT rect);
[[nodiscard]] HWND GetDlgItem(HWND dialog, int id);

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
/// Icon resource `name` (MAKEINTRESOURCE(id)) of the module; icons are shared
/// and live as long as the program. Null when there is no such icon.
[[nodiscard]] HICON LoadIcon(HINSTANCE instance, LPCTSTR name);

/// The common controls are part of the widget toolkit: nothing to register.
void InitCommonControls();

/// The code page of the user's locale, fixed at the first call: 65001 for a
/// UTF-8 codeset, 932 for Shift_JIS and its aliases, 936, 949, 950 for GBK,
/// EUC-KR/CP949 and BIG5, otherwise a single-byte page.
[[nodiscard]] UINT GetACP();
#endif  // _WIN32
