// The seams of platform/testing.h that are the same on every window system.
#include "platform/testing.h"

#include <utility>

#include "common.h"

namespace platform::testing {

// Each setter overwrites state held in detail, so a setting outlasts the call that made it.
void SetActiveCodePage(UINT code_page) { detail::Hooks().code_page = code_page; }

void SetWaitCursorDelay(std::optional<std::chrono::milliseconds> delay) { detail::Hooks().wait_cursor_delay = delay; }

void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler) {
  if (!handler) {
    // Null, not a wrapped empty handler: MessageBoxUtf8 tests the replacement for truth, and a
    // lambda would pass that test, then throw when called.
    detail::MessageBoxReplacement() = nullptr;
    return;
  }
  detail::MessageBoxReplacement() = [handler = std::move(handler)](const std::string& text, const std::string& caption,
                                                                   UINT type) {
    return handler(MessageBoxCall{text, caption, type});
  };
}

}  // namespace platform::testing
