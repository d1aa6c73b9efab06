// Seams for tests of the layer and of programs written against it: they
// replace what would wait for a person or depend on the machine's locale,
// and reach the widgets behind handles. Part of orvane::platform_testing,
// which programs do not link.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/resources.h"
#include "platform/win_types.h"

#ifndef _WIN32
class QIcon;
class QWidget;
#endif

namespace platform::testing {

/// One message box as it would have been shown. Texts are UTF-8.
struct MessageBoxCall {
  std::string text;
  std::string caption;
  UINT type = 0;
};

/// Every message box goes to `handler` instead of the screen, and the
/// handler's answer is returned as the button pressed. An empty handler
/// brings the real message box back.
void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler);

/// Makes the layer take `code_page` for the system's code page from now on
/// (on Qt, GetACP answers it too); 0 goes back to the system's own. Text
/// already converted by an edit box is converted again on next use.
void SetActiveCodePage(UINT code_page);

// Driving windows as a user would, the same on every window system: tests
// written in these terms run on each backend unchanged.

/// Calls `call` once from the next message loop that runs (a dialog's
/// modal loop); when the object goes first, the call is never made.
class LoopCall {
public:
  explicit LoopCall(std::function<void()> call);
  LoopCall(const LoopCall&) = delete;
  LoopCall& operator=(const LoopCall&) = delete;
  ~LoopCall();

  struct Pending;

private:
  std::unique_ptr<Pending> pending_;
};

/// Waits until `window` is shown and active; false when it never is.
[[nodiscard]] bool WaitUntilActive(HWND window);
[[nodiscard]] bool IsShown(HWND window);

/// The window's text in UTF-8, CR LF between the lines of an edit box.
[[nodiscard]] std::string TextUtf8(HWND window);
/// Sets the window's text from UTF-8 with CR LF between lines, as pasting
/// a whole new text would (the box forgets what it could undo).
void SetTextUtf8(HWND window, std::string_view utf8);
/// The same in UTF-16, for text that UTF-8 cannot carry (a lone surrogate).
[[nodiscard]] std::u16string TextUtf16(HWND window);
void SetTextUtf16(HWND window, std::u16string_view utf16);

[[nodiscard]] HWND FocusedWindow();
void SetFocusTo(HWND window);

/// Keys held with a key press.
enum Modifiers : unsigned { kNoModifier = 0, kShift = 1, kControl = 2, kAlt = 4 };

/// Presses and releases `virtual_key` ('A' to 'Z', '0' to '9', VK_RETURN,
/// VK_TAB, VK_ESCAPE, VK_F1 to VK_F12) on the window with the focus, as
/// the keyboard would: through PreTranslateMessage, typing the character
/// when nothing takes the key. Returns once the press is handled.
void PressKey(UINT virtual_key, unsigned modifiers = kNoModifier);
/// Clicks the middle of `window` with the left button, and returns once
/// the click is handled.
void Click(HWND window);

/// Closes `window` with its close box (the system menu's Close).
void ClickCloseBox(HWND window);

/// Puts a press and release of `virtual_key` (as PressKey takes it, or
/// VK_SPACE; no modifier held) on `window` in the input queue, to be
/// delivered by the next message loop.
void QueueKey(HWND window, UINT virtual_key);
/// Puts a left click (or the second click of a double click) on the middle
/// of `window` in the input queue.
void QueueClick(HWND window, bool double_click);
/// Delivers what the input queue holds, as the modal loop would.
void DeliverQueuedInput();

/// How many times a wait cursor (CWaitCursor) was shown so far.
[[nodiscard]] std::size_t WaitCursorsShown();
/// Puts `delay` in place of the delay of every wait cursor made from now on
/// (CWaitCursor's own when nullopt): a test's page runs as long as the
/// delay it is given.
void SetWaitCursorDelay(std::optional<std::chrono::milliseconds> delay);
/// Whether the wait cursor is shown now.
[[nodiscard]] bool IsWaitCursorShown();

/// An edit box's selection in UTF-16 units, CR LF counted as two.
struct Selection {
  std::size_t start = 0;
  std::size_t end = 0;
};
[[nodiscard]] Selection EditSelection(HWND edit);

#ifndef _WIN32
// The Qt backend's own seams; on Windows the windows and the resources are
// the system's, reached by its own functions.

/// The widget behind a window, or null.
[[nodiscard]] QWidget* WidgetOf(HWND hWnd);

/// The images of an icon.
[[nodiscard]] QIcon IconOf(HICON hIcon);

/// Dialog units to pixels, with the base units of the dialog's font.
void MapDialogRect(HWND dialog, RECT& rect);

/// What the program's resource scripts compiled to, as the layer finds it.
[[nodiscard]] const DialogTemplate* FindDialogTemplate(unsigned id);
/// The version block of the first script that has one, or null.
[[nodiscard]] const VersionInfo* FindVersionInfo();
/// The value of `key` in that version block's first string block, or null.
[[nodiscard]] const char* FindVersionString(const char* key);
/// Every compiled script, in the order the program registered them.
[[nodiscard]] std::span<const ResourceModule* const> ResourceModules();
#endif

}  // namespace platform::testing
