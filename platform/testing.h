// Seams for tests: they replace what would wait for a person or depend on
// the machine's locale.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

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

/// Makes GetACP answer `code_page` from now on; 0 goes back to the locale's.
/// Text already converted by an edit box is converted again on next use.
void SetActiveCodePage(UINT code_page);

} // namespace platform::testing
