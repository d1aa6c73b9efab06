// UTF-8 and UTF-16, as the Windows API takes text (wchar_t there is a UTF-16
// unit). Whatever cannot be converted becomes U+FFFD, never an error: each
// broken UTF-8 sequence (a byte that starts no character, a character cut
// short, an overlong or surrogate form) and each lone surrogate.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

[[nodiscard]] std::u16string Utf16FromUtf8(std::string_view utf8);
[[nodiscard]] std::string Utf8FromUtf16(std::u16string_view utf16);

#ifdef _WIN32
[[nodiscard]] inline std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string utf16 = Utf16FromUtf8(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}
[[nodiscard]] inline std::string Utf8FromWide(std::wstring_view wide) {
  return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}
#endif

}  // namespace orvane
