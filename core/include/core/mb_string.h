// An owned byte string in the active code page, with character-aware
// searches and clamped edits.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/byte_walk.h"
#include "core/code_page.h"

namespace orvane {

/// Bytes with their length, always followed by a NUL that is not counted.
/// A value: copies are independent. Every allocation that fails throws
/// OutOfMemory (core/memory.h) and leaves the string as it was.
///
/// Searches walk the string in the code page they are given; positions,
/// lengths and counts are in bytes, and -1 means "not found".
class MbString {
public:
  MbString() noexcept = default;
  explicit MbString(std::string_view bytes);
  MbString(const char* bytes, std::size_t byte_length) : MbString(std::string_view(bytes, byte_length)) {}

  MbString(const MbString& other);
  MbString(MbString&& other) noexcept;
  MbString& operator=(const MbString& other);
  MbString& operator=(MbString&& other) noexcept;
  ~MbString();

  [[nodiscard]] std::size_t byte_length() const noexcept { return byte_length_; }
  [[nodiscard]] bool empty() const noexcept { return byte_length_ == 0; }
  /// NUL-terminated.
  [[nodiscard]] const char* c_str() const noexcept { return data_ == nullptr ? "" : data_; }
  [[nodiscard]] std::string_view view() const noexcept { return {c_str(), byte_length_}; }
  [[nodiscard]] char operator[](std::size_t byte_offset) const noexcept { return c_str()[byte_offset]; }
  friend bool operator==(const MbString& a, const MbString& b) noexcept { return a.view() == b.view(); }

  /// First occurrence of a non-empty pattern that begins at a character boundary.
  [[nodiscard]] std::ptrdiff_t Find(std::string_view pattern, const CodePage& code_page) const {
    return FindBytes(view(), pattern, code_page);
  }
  /// First single-byte character equal to `c` (below 0x80); a double-byte
  /// character never matches.
  [[nodiscard]] std::ptrdiff_t FindChar(char c, const CodePage& code_page) const noexcept {
    return FindCharByte(view(), c, code_page);
  }
  /// Last single-byte character equal to `c`.
  [[nodiscard]] std::ptrdiff_t ReverseFind(char c, const CodePage& code_page) const noexcept {
    return ReverseFindCharByte(view(), c, code_page);
  }

  /// Removes `count` bytes from `byte_offset`. A negative offset or count
  /// counts as 0; the count is cut to what remains after the offset; an
  /// offset at or past the end removes nothing. Returns the new length.
  std::ptrdiff_t Delete(std::ptrdiff_t byte_offset, std::ptrdiff_t count = 1) noexcept;

  /// Removes the leading white space (IsWhiteSpace), in place.
  void TrimLeft() noexcept;

  /// The first `count` bytes as a new string; a negative count counts as 0,
  /// a count past the end copies the whole string. May split a character.
  [[nodiscard]] MbString Left(std::ptrdiff_t count) const;

  /// Replaces every occurrence of `old_text`, non-overlapping, left to right,
  /// each search going on just past the previous occurrence (taken as a
  /// boundary), so inserted text is never searched again. An empty
  /// `old_text` changes nothing. Returns the number of replacements.
  std::ptrdiff_t Replace(std::string_view old_text, std::string_view new_text, const CodePage& code_page);

  /// Appends `byte_length` bytes. The buffer grows geometrically.
  void Append(const char* bytes, std::size_t byte_length) {
    // Room to spare is the usual case, kept inline: a call to grow costs as
    // much as the copy of a short text. `byte_length - 1` wraps around for
    // an empty append, which so goes out of line, where nothing is done:
    // the inline copy would write the NUL through a null buffer. Any other
    // length fits when it is at most the room left (the NUL has its byte
    // beyond byte_capacity_).
    if (byte_length - 1 < byte_capacity_ - byte_length_) [[likely]] {
      std::memmove(data_ + byte_length_, bytes, byte_length);
      byte_length_ += byte_length;
      data_[byte_length_] = '\0';
      return;
    }
    AppendGrowing(bytes, byte_length);
  }
  void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }

  /// Makes room for `byte_capacity` bytes without changing the text.
  void Reserve(std::size_t byte_capacity);
  /// Empties the string and keeps its buffer for reuse.
  void Clear() noexcept;
  /// Replaces the text by `bytes`, reusing the buffer when it is large enough.
  void Assign(std::string_view bytes);

private:
  void Grow(std::size_t minimum_capacity);
  void AppendGrowing(const char* bytes, std::size_t byte_length);

  char* data_ = nullptr;  // null while nothing was ever allocated
  std::size_t byte_length_ = 0;
  std::size_t byte_capacity_ = 0;  // bytes usable before the NUL
};

/// Appends `text` to `out` with every occurrence of `old_text` replaced,
/// following the rules of MbString::Replace; returns the count. On an empty
/// `old_text` it appends `text` unchanged and returns 0. `first_offset`, when
/// given, receives the offset in `text` of the first occurrence, or -1.
std::ptrdiff_t AppendReplaced(MbString& out, std::string_view text, std::string_view old_text,
                              std::string_view new_text, const CodePage& code_page,
                              std::ptrdiff_t* first_offset = nullptr);

}  // namespace orvane
