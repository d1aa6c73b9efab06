// Seams for tests of the layer and of programs written against it: they
// replace what would wait for a person or depend on the machine's locale,
// and reach the widgets behind handles. Part of orvane::platform_testing,
// which programs do not link.
#pragma once

#include <functional>
#include <span>
#include <string>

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

#ifndef _WIN32
// The Qt backend's own seams; on Windows GetACP, the windows and the
// resources are the system's, reached by its own functions.

/// Makes GetACP answer `code_page` from now on; 0 goes back to the locale's.
/// Text already converted by an edit box is converted again on next use.
void SetActiveCodePage(UINT code_page);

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
