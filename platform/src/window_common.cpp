// What windows and the application object do the same on every window
// system: the current-message stack behind CWnd::Default, and the names
// taken from the executable, and when the wait cursor shows.
#include <vector>

#include "common.h"
#include "platform/win_api.h"

namespace platform::detail {
namespace {

// Keeps one entry for each message being handled, so that a handler can pass its own message on
// through Default without naming it. CurrentMessage pushes and pops the entries; nested messages
// pile up above the ones they interrupt.
struct Handling {
  CWnd* wnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Handling>& Stack() {
  static std::vector<Handling> stack;
  return stack;
}

}  // namespace

CurrentMessage::CurrentMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Stack().push_back({wnd, message, wParam, lParam});
}

// Pops the top entry without checking whose it is, so these objects must end in reverse order of
// their making, as scoped locals do even when a handler throws.
CurrentMessage::~CurrentMessage() { Stack().pop_back(); }

TestHooks& Hooks() {
  static TestHooks hooks;
  return hooks;
}

UINT SystemCodePage() {
  const UINT replaced = Hooks().code_page;
  return replaced != 0 ? replaced : ::GetACP();
}

std::string ProgramNameFromPath(std::string_view path) {
#ifdef _WIN32
  constexpr std::string_view kSeparators = "\\/";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  if (const std::size_t slash = path.find_last_of(kSeparators); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  // The folder is cut first, so a dot in its name does no harm. Only the last extension goes:
  // "a.b.exe" gives "a.b", while ".tool" stays whole.
  if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return std::string(path);
}

}  // namespace platform::detail

LRESULT CWnd::Default() {
  const auto& stack = platform::detail::Stack();
  // Newest first: when messages to this window nest, the innermost is the one its handler is in.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->wnd == this) return DefWindowProc(it->message, it->wParam, it->lParam);
  }
  return 0;
}

void CWnd::OnPaint() { Default(); }

HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

void CWinApp::SetNamesFromExecutable(const char* argv0) {
  if (m_pszAppName != nullptr) return;
  const std::string path =
      argv0 == nullptr || *argv0 == '\0' ? platform::detail::ExecutablePathUtf8() : std::string(argv0);
  m_appName = platform::detail::ProgramNameFromPath(path);
  // Points into m_appName, which must not change afterwards.
  m_pszAppName = m_appName.c_str();
}

// --- Waiting -----------------------------------------------------------------

CWaitCursor::CWaitCursor() : m_start(std::chrono::steady_clock::now()), m_delay() { Show(); }

CWaitCursor::CWaitCursor(std::chrono::milliseconds delay)
    : m_start(std::chrono::steady_clock::now()), m_delay(platform::detail::Hooks().wait_cursor_delay.value_or(delay)) {
  // A delay of zero shows the cursor at once.
  Check();
}

void CWaitCursor::Check(unsigned ahead) {
  if (m_shown) return;
  const auto ran = std::chrono::steady_clock::now() - m_start;
  // Counts `ahead` further stretches as long as the time so far: 100 ms run with 4 ahead meets a
  // delay of 500 ms.
  if (ran * (1 + static_cast<long long>(ahead)) >= m_delay) Show();
}

void CWaitCursor::Show() {
  m_shown = true;
  ++platform::detail::Hooks().wait_cursors_shown;
  platform::detail::ShowWaitCursor();
}

CWaitCursor::~CWaitCursor() {
  if (m_shown) platform::detail::RestoreCursor();
}
