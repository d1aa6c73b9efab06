// The Windows backend's part of platform/testing.h: input is posted to the
// system's queue and delivered as the modal loop delivers it.

#include "platform/testing.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "internal.h"

namespace platform::testing {

struct LoopCall::Pending {
  UINT_PTR timer = 0;
  std::function<void()> call;
};

namespace {

std::map<UINT_PTR, LoopCall::Pending*>& PendingCalls() {
  static std::map<UINT_PTR, LoopCall::Pending*> calls;
  return calls;
}

void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  const auto found = PendingCalls().find(id);
  if (found == PendingCalls().end()) return;
  LoopCall::Pending* pending = found->second;
  PendingCalls().erase(found);
  pending->timer = 0;
  pending->call();
}

// The top-level window a message is for: its modal loop would take it.
HWND RootOf(HWND window) { return window == nullptr ? nullptr : ::GetAncestor(window, GA_ROOT); }

}  // namespace

LoopCall::LoopCall(std::function<void()> call) : pending_(std::make_unique<Pending>()) {
  pending_->call = std::move(call);
  pending_->timer = ::SetTimer(nullptr, 0, 10, Fire);
  if (pending_->timer != 0) PendingCalls()[pending_->timer] = pending_.get();
}

LoopCall::~LoopCall() {
  if (pending_->timer == 0) return;
  ::KillTimer(nullptr, pending_->timer);
  PendingCalls().erase(pending_->timer);
}

bool WaitUntilActive(HWND window) {
  // Without a window manager the system may never make it active: shown
  // is enough once it has had a while.
  for (int i = 0; i < 50; ++i) {
    if (::IsWindowVisible(window) && ::GetActiveWindow() == window) return true;
    DeliverQueuedInput();
    ::Sleep(10);
  }
  return ::IsWindowVisible(window) != FALSE;
}

bool IsShown(HWND window) { return window != nullptr && ::IsWindowVisible(window); }

std::string TextUtf8(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return detail::Utf8FromWide(text);
}

void SetTextUtf8(HWND window, std::string_view utf8) { ::SetWindowTextW(window, detail::WideFromUtf8(utf8).c_str()); }

std::u16string TextUtf16(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return {text.begin(), text.end()};
}

void SetTextUtf16(HWND window, std::u16string_view utf16) {
  const std::wstring text(utf16.begin(), utf16.end());
  ::SetWindowTextW(window, text.c_str());
}

HWND FocusedWindow() { return ::GetFocus(); }

void SetFocusTo(HWND window) { ::SetFocus(window); }

namespace {

// Runs `deliver` with the modifier keys down in the keyboard state, as
// GetKeyState and TranslateMessage see it.
template <typename Deliver>
void WithModifiers(unsigned modifiers, Deliver deliver) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  BYTE held[256];
  std::copy(std::begin(keys), std::end(keys), std::begin(held));
  if ((modifiers & kShift) != 0) held[VK_SHIFT] = 0x80;
  if ((modifiers & kControl) != 0) held[VK_CONTROL] = 0x80;
  if ((modifiers & kAlt) != 0) held[VK_MENU] = 0x80;
  ::SetKeyboardState(held);
  deliver();
  ::SetKeyboardState(keys);
}

void PostKey(HWND window, UINT virtual_key, bool alt) {
  ::PostMessageW(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtual_key, alt ? 0x20000001 : 1);
  ::PostMessageW(window, alt ? WM_SYSKEYUP : WM_KEYUP, virtual_key,
                 static_cast<LPARAM>(alt ? 0xE0000001u : 0xC0000001u));
}

LPARAM MiddleOf(HWND window) {
  RECT area{};
  ::GetClientRect(window, &area);
  return MAKELPARAM((area.right - area.left) / 2, (area.bottom - area.top) / 2);
}

}  // namespace

void PressKey(UINT virtual_key, unsigned modifiers) {
  HWND focus = ::GetFocus();
  if (focus == nullptr) return;
  // F10 is the menu's key, as Alt is without Ctrl (Ctrl+Alt is AltGr).
  const bool system = ((modifiers & kAlt) != 0 && (modifiers & kControl) == 0) || virtual_key == VK_F10;
  WithModifiers(modifiers, [&] {
    PostKey(focus, virtual_key, system);
    DeliverQueuedInput();
  });
}

void Click(HWND window) { ::SendMessageW(window, BM_CLICK, 0, 0); }

void ClickCloseBox(HWND window) {
  ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  DeliverQueuedInput();
}

void QueueKey(HWND window, UINT virtual_key) { PostKey(window, virtual_key, false); }

void QueueClick(HWND window, bool double_click) {
  const LPARAM at = MiddleOf(window);
  ::PostMessageW(window, double_click ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void DeliverQueuedInput() {
  MSG msg;
  // Painting asks again until it is done; a bound keeps a window that
  // never finishes from holding the test.
  for (int i = 0; i < 200 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    detail::DeliverInDialog(RootOf(msg.hwnd), msg);
  }
}

std::size_t WaitCursorsShown() { return detail::Hooks().wait_cursors_shown; }

bool IsWaitCursorShown() { return ::GetCursor() == ::LoadCursor(nullptr, IDC_WAIT); }

Selection EditSelection(HWND edit) {
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

}  // namespace platform::testing
