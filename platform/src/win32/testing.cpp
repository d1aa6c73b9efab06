/*
 * Lets a test answer message boxes itself: its handler is wrapped and stored in the shared hooks,
 * which ShowMessageBox consults before showing a real box.
 */
#include "platform/testing.h"

#include "internal.h"

namespace platform::testing {

void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler) {
  // An empty handler brings the real box back. Wrapped, it would look installed and throw when
  // called.
  if (!handler) {
    detail::Hooks().message_box = nullptr;
    return;
  }
  detail::Hooks().message_box = [handler = std::move(handler)](const std::string& text, const std::string& caption,
                                                               UINT type) {
    return handler(MessageBoxCall{text, caption, type});
  };
}

}  // namespace platform::testing
