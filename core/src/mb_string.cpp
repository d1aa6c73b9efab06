/*
 * Implements a byte string that owns one heap buffer and keeps a NUL after its last byte; the
 * capacity does not count that NUL. Construction and copying go through Append or Assign, growth
 * ends in Grow, and moves take over the buffer and leave the source empty. A string may have no
 * buffer at all, hence the tests for null or zero length. Offsets and counts are in bytes.
 */
#include "core/mb_string.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "core/memory.h"

namespace orvane {

MbString::MbString(std::string_view bytes) { Append(bytes); }

MbString::MbString(const MbString& other) { Append(other.view()); }

MbString::MbString(MbString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), byte_length_(std::exchange(other.byte_length_, 0)),
      byte_capacity_(std::exchange(other.byte_capacity_, 0)) {}

MbString& MbString::operator=(const MbString& other) {
  if (this != &other) Assign(other.view());
  return *this;
}

MbString& MbString::operator=(MbString&& other) noexcept {
  // Without this test a self-move would free the buffer and then go on pointing at it.
  if (this != &other) {
    FreeBytes(data_);
    data_ = std::exchange(other.data_, nullptr);
    byte_length_ = std::exchange(other.byte_length_, 0);
    byte_capacity_ = std::exchange(other.byte_capacity_, 0);
  }
  return *this;
}

MbString::~MbString() { FreeBytes(data_); }

void MbString::Grow(std::size_t minimum_capacity) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max() / 2;
  if (minimum_capacity >= kMax) throw OutOfMemory();
  // At least doubles the capacity: with a capacity of 15 and 20 wanted it becomes 30, and 31 bytes
  // are allocated.
  std::size_t capacity = std::max<std::size_t>({minimum_capacity, byte_capacity_ * 2, 15});
  // May throw, so it runs before any member changes and a failure leaves the string as it was.
  char* bytes = AllocateBytes(capacity + 1);
  if (byte_length_ > 0) std::memcpy(bytes, data_, byte_length_);
  bytes[byte_length_] = '\0';
  FreeBytes(data_);
  data_ = bytes;
  byte_capacity_ = capacity;
}

void MbString::Reserve(std::size_t byte_capacity) {
  // The null test makes even Reserve(0) allocate, so a terminated buffer exists afterwards.
  if (byte_capacity > byte_capacity_ || data_ == nullptr) Grow(byte_capacity);
}

// Append's path for bytes that do not fit, or for none.
void MbString::AppendGrowing(const char* bytes, std::size_t byte_length) {
  if (byte_length == 0) return;
  if (byte_length > std::numeric_limits<std::size_t>::max() / 2 - byte_length_) throw OutOfMemory();
  // `bytes` may point into this string: copy before the old buffer goes.
  if (bytes >= data_ && bytes < data_ + byte_length_) {
    MbString joined;
    joined.Reserve(byte_length_ + byte_length);
    joined.Append(view());
    joined.Append(bytes, byte_length);
    *this = std::move(joined);
    return;
  }
  Grow(byte_length_ + byte_length);
  std::memmove(data_ + byte_length_, bytes, byte_length);
  byte_length_ += byte_length;
  data_[byte_length_] = '\0';
}

void MbString::Clear() noexcept {
  byte_length_ = 0;
  if (data_ != nullptr) data_[0] = '\0';
}

void MbString::Assign(std::string_view bytes) {
  if (bytes.size() <= byte_capacity_ && data_ != nullptr) {
    // memmove, since `bytes` may be a view of this same buffer.
    std::memmove(data_, bytes.data(), bytes.size());
    byte_length_ = bytes.size();
    data_[byte_length_] = '\0';
    return;
  }
  MbString copy(bytes);
  *this = std::move(copy);
}

// A negative offset becomes 0 without shortening `count`: Delete(-2, 6) on ten bytes removes the
// first six and returns 4. ExtractByEditing can pass such an offset.
std::ptrdiff_t MbString::Delete(std::ptrdiff_t byte_offset, std::ptrdiff_t count) noexcept {
  const auto length = static_cast<std::ptrdiff_t>(byte_length_);
  byte_offset = std::max<std::ptrdiff_t>(byte_offset, 0);
  count = std::max<std::ptrdiff_t>(count, 0);
  if (byte_offset >= length) return length;
  count = std::min(count, length - byte_offset);
  if (count > 0) {
    const auto offset = static_cast<std::size_t>(byte_offset);
    const auto removed = static_cast<std::size_t>(count);
    // The NUL moves along with the tail.
    std::memmove(data_ + offset, data_ + offset + removed, byte_length_ - offset - removed + 1);
    byte_length_ -= removed;
  }
  return static_cast<std::ptrdiff_t>(byte_length_);
}

void MbString::TrimLeft() noexcept {
  const std::size_t leading = byte_length_ - TrimLeftBytes(view()).size();
  if (leading > 0) Delete(0, static_cast<std::ptrdiff_t>(leading));
}

// A negative count gives an empty string; the cut may fall inside a character.
MbString MbString::Left(std::ptrdiff_t count) const {
  const auto n = static_cast<std::size_t>(std::max<std::ptrdiff_t>(count, 0));
  return MbString(view().substr(0, n));
}

// Matches do not overlap, and inserted text is not searched again: replacing "aa" by "b" in "aaa"
// gives "ba" and returns 1. No view passed in may point into `out`, whose buffer can move.
std::ptrdiff_t AppendReplaced(MbString& out, std::string_view text, std::string_view old_text,
                              std::string_view new_text, const CodePage& code_page, std::ptrdiff_t* first_offset) {
  std::ptrdiff_t count = 0;
  if (first_offset != nullptr) *first_offset = -1;
  if (!old_text.empty()) {
    for (;;) {
      const std::ptrdiff_t hit = FindBytes(text, old_text, code_page);
      if (hit < 0) break;
      // Later hits are measured from the shortened `text`, so only the first is an offset into the
      // original.
      if (count == 0 && first_offset != nullptr) *first_offset = hit;
      out.Append(text.substr(0, static_cast<std::size_t>(hit)));
      out.Append(new_text);
      // The rest of the text is walked afresh from just past the occurrence.
      text.remove_prefix(static_cast<std::size_t>(hit) + old_text.size());
      ++count;
    }
  }
  out.Append(text);
  return count;
}

std::ptrdiff_t MbString::Replace(std::string_view old_text, std::string_view new_text, const CodePage& code_page) {
  if (old_text.empty()) return 0;
  const std::ptrdiff_t first = Find(old_text, code_page);
  if (first < 0) return 0;
  // Built apart and swapped in, so a failure leaves this string untouched and
  // `old_text` or `new_text` may point into it.
  MbString replaced;
  replaced.Reserve(byte_length_);
  const auto head = static_cast<std::size_t>(first);
  replaced.Append(view().substr(0, head));
  replaced.Append(new_text);
  // The first hit is already counted: for "-" in "a-b-c" the rest is "b-c", so the sum is 1 + 1.
  const std::ptrdiff_t count =
      1 + AppendReplaced(replaced, view().substr(head + old_text.size()), old_text, new_text, code_page);
  *this = std::move(replaced);
  return count;
}

}  // namespace orvane
