// The code page that byte strings are walked in: which bytes open a
// double-byte character. Nothing here converts bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

/// Lead-byte table of one code page, fixed when it is built.
///
/// 932 (Shift_JIS): 0x81-0x9F and 0xE0-0xFC. 936, 949, 950: 0x81-0xFE.
/// 1361 (Johab): 0x84-0xD3, 0xD8-0xDE, 0xE0-0xF9. Every other number,
/// 65001 (UTF-8) included, is single-byte: it has no lead bytes.
class CodePage {
public:
  /// A single-byte page (1252).
  CodePage() noexcept : CodePage(1252) {}

  [[nodiscard]] static CodePage FromNumber(unsigned number) noexcept { return CodePage(number); }

  [[nodiscard]] bool IsLeadByte(unsigned char byte) const noexcept { return is_lead_[byte]; }
  [[nodiscard]] bool IsLeadByte(char byte) const noexcept {
    return is_lead_[static_cast<unsigned char>(byte)];
  }
  [[nodiscard]] bool is_single_byte() const noexcept { return single_byte_; }
  [[nodiscard]] unsigned number() const noexcept { return number_; }

private:
  explicit CodePage(unsigned number) noexcept;

  std::array<bool, 256> is_lead_{};
  unsigned number_ = 0;
  bool single_byte_ = true;
};

/// The code page a locale's codeset names (what nl_langinfo(CODESET) gives).
///
/// UTF-8 gives 65001; SHIFT_JIS, SJIS, CP932 and WINDOWS-31J give 932; GBK
/// 936; EUC-KR and CP949 949; BIG5 950; anything else a single-byte page
/// (20127 for ASCII, 28591-28599 for ISO-8859-1..9, 1252 otherwise).
/// Case and the separators '-', '_' are ignored.
[[nodiscard]] unsigned CodePageNumberForCodeset(std::string_view codeset) noexcept;

/// The code page of an encoding name given by a user, such as "utf-8",
/// "cp932", "shift_jis", "gbk", "big5", "latin1", "cp1252" or "windows-1252".
/// Case and the separators '-', '_' are ignored. Unknown names give nullopt.
[[nodiscard]] std::optional<unsigned> CodePageNumberForName(std::string_view name) noexcept;

} // namespace orvane
