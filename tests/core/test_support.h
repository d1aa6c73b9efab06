// Small helpers shared by the core suites.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/mb_string.h"
#include "core/merge.h"

namespace orvane::test {

// Shift_JIS bytes used throughout. 0x83 0x74 is one katakana character whose
// second byte has the value of the ASCII letter 't'.
inline constexpr std::string_view kKatakanaT = "\x83\x74";
inline constexpr std::string_view kIdeographicSpace = "\x81\x40";
// "テスト" and "こんにちは" in Shift_JIS.
inline constexpr std::string_view kTesutoSjis = "\x83\x65\x83\x58\x83\x67";
inline constexpr std::string_view kKonnichiwaSjis = "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd";

// Bytes shown as a C string literal, so a failing row names its bytes.
inline std::string Escaped(std::string_view bytes) {
  std::string shown = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      shown.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown + "\"";
}

// The string holds exactly `expected`, followed by the NUL that ends it.
inline ::testing::AssertionResult HoldsExactly(const MbString& s, std::string_view expected) {
  if (s.view() != expected) {
    return ::testing::AssertionFailure() << "holds " << Escaped(s.view()) << ", expected " << Escaped(expected);
  }
  if (s.byte_length() != expected.size()) {
    return ::testing::AssertionFailure() << "byte_length " << s.byte_length() << ", expected " << expected.size();
  }
  if (s.c_str() == nullptr || s.c_str()[s.byte_length()] != '\0') {
    return ::testing::AssertionFailure() << "no NUL after the " << s.byte_length() << " counted bytes";
  }
  return ::testing::AssertionSuccess();
}

// A page held as lines. Fetching a line outside 0..count-1 is a fault of the
// pass, reported as a test failure.
class VectorLineSource : public LineSource {
public:
  explicit VectorLineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(lines_.size()); }
  MbString Line(std::ptrdiff_t index) override {
    if (index < 0 || index >= LineCount()) {
      ADD_FAILURE() << "line " << index << " fetched from a source of " << lines_.size() << " lines";
      return MbString();
    }
    ++fetches_;
    return MbString(lines_[static_cast<std::size_t>(index)]);
  }
  [[nodiscard]] std::size_t fetches() const noexcept { return fetches_; }

private:
  std::vector<std::string> lines_;
  std::size_t fetches_ = 0;
};

}  // namespace orvane::test
