#include "core/byte_walk.h"

#include <cstring>
#include <memory>

#include "core/memory.h"

namespace orvane {
namespace {

// Answers "is this offset a character boundary?" for offsets asked in
// increasing order, without walking from byte 0 each time.
//
// The byte after any non-lead byte is a boundary: either that byte was a
// character of its own or it was the second half of one. From the nearest
// such boundary r, every byte up to `offset` is a lead byte, so the walk
// steps by two and `offset` is a boundary exactly when offset - r is even.
// Each byte is looked at once over all calls, since `known_` only grows.
class BoundaryTracker {
public:
  BoundaryTracker(std::string_view text, const CodePage& code_page) noexcept
      : text_(text), code_page_(code_page) {}

  [[nodiscard]] bool IsBoundary(std::size_t offset) noexcept {
    std::size_t run_start = offset;
    while (run_start > known_ && code_page_.IsLeadByte(text_[run_start - 1])) --run_start;
    const bool boundary = (offset - run_start) % 2 == 0;
    // When `offset` is the second half of a character, the next one starts after it.
    known_ = boundary ? offset : offset + 1;
    return boundary;
  }

private:
  std::string_view text_;
  const CodePage& code_page_;
  std::size_t known_ = 0;
};

// Boundary test for one offset, looking back only to the nearest non-lead byte.
bool IsBoundaryFromStart(std::string_view text, std::size_t offset, const CodePage& code_page) noexcept {
  std::size_t run_start = offset;
  while (run_start > 0 && code_page.IsLeadByte(text[run_start - 1])) --run_start;
  return (offset - run_start) % 2 == 0;
}

const char* FindRaw(const char* from, const char* end, std::string_view pattern) noexcept {
  if (static_cast<std::size_t>(end - from) < pattern.size()) return nullptr;
  if (pattern.size() == 1) {
    return static_cast<const char*>(std::memchr(from, pattern[0], static_cast<std::size_t>(end - from)));
  }
  return static_cast<const char*>(
      memmem(from, static_cast<std::size_t>(end - from), pattern.data(), pattern.size()));
}

// Knuth-Morris-Pratt over text[from, end): reports every byte occurrence in
// increasing order in linear time, so rejecting occurrences that start inside
// a character never makes the search quadratic.
std::ptrdiff_t FindByKmp(std::string_view text, std::size_t from, std::string_view pattern,
                         BoundaryTracker& tracker) {
  const std::size_t m = pattern.size();
  struct Free {
    void operator()(char* bytes) const noexcept { FreeBytes(bytes); }
  };
  std::unique_ptr<char, Free> storage(AllocateBytes(m * sizeof(std::size_t)));
  auto* failure = reinterpret_cast<std::size_t*>(storage.get());
  failure[0] = 0;
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = failure[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    failure[i] = k;
  }
  for (std::size_t i = from, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != pattern[k]) k = failure[k - 1];
    if (text[i] == pattern[k]) ++k;
    if (k == m) {
      const std::size_t start = i + 1 - m;
      if (tracker.IsBoundary(start)) return static_cast<std::ptrdiff_t>(start);
      k = failure[k - 1];
    }
  }
  return -1;
}

// Longer patterns switch to KMP after this many occurrences were rejected:
// restarting memmem past each one would cost the pattern's length every time.
constexpr std::size_t kShortPattern = 64;

} // namespace

std::ptrdiff_t FindBytes(std::string_view text, std::string_view pattern, const CodePage& code_page) {
  if (pattern.empty()) return 0;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  if (code_page.is_single_byte()) {
    const char* hit = FindRaw(begin, end, pattern);
    return hit == nullptr ? -1 : hit - begin;
  }
  BoundaryTracker tracker(text, code_page);
  const char* from = begin;
  while (const char* hit = FindRaw(from, end, pattern)) {
    const auto offset = static_cast<std::size_t>(hit - begin);
    if (tracker.IsBoundary(offset)) return static_cast<std::ptrdiff_t>(offset);
    if (pattern.size() > kShortPattern) return FindByKmp(text, offset + 1, pattern, tracker);
    from = hit + 1;
  }
  return -1;
}

std::ptrdiff_t FindCharByte(std::string_view text, char c, const CodePage& code_page) noexcept {
  if (code_page.IsLeadByte(c)) return -1;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  if (code_page.is_single_byte()) {
    const char* hit = FindRaw(begin, end, std::string_view(&c, 1));
    return hit == nullptr ? -1 : hit - begin;
  }
  BoundaryTracker tracker(text, code_page);
  for (const char* from = begin;;) {
    const char* hit = FindRaw(from, end, std::string_view(&c, 1));
    if (hit == nullptr) return -1;
    if (tracker.IsBoundary(static_cast<std::size_t>(hit - begin))) return hit - begin;
    from = hit + 1;
  }
}

std::ptrdiff_t ReverseFindCharByte(std::string_view text, char c, const CodePage& code_page) noexcept {
  if (code_page.IsLeadByte(c)) return -1;
  // A candidate is not a lead byte, so each look-back stops at the candidate
  // before it: every byte is looked at a bounded number of times.
  for (std::size_t length = text.size(); length > 0;) {
    const void* hit = memrchr(text.data(), c, length);
    if (hit == nullptr) return -1;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (IsBoundaryFromStart(text, offset, code_page)) return static_cast<std::ptrdiff_t>(offset);
    length = offset;
  }
  return -1;
}

} // namespace orvane
