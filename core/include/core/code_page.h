// The code page that byte strings are walked in: which bytes open a
// double-byte character, and the names the code pages go by. Nothing here
// converts bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  [[nodiscard]] bool IsLeadByte(char byte) const noexcept { return is_lead_[static_cast<unsigned char>(byte)]; }
  [[nodiscard]] bool is_single_byte() const noexcept { return single_byte_; }
  [[nodiscard]] unsigned number() const noexcept { return number_; }

private:
  explicit CodePage(unsigned number) noexcept;

  std::array<bool, 256> is_lead_{};
  unsigned number_ = 0;
  bool single_byte_ = true;
};

/// A code page this program knows, with the names it goes by.
struct KnownEncoding {
  unsigned code_page;
  std::string_view name;            // how messages spell it: "cp932"
  std::string_view converter_name;  // what text converters (ICU, iconv) call it: "windows-31j"
  std::string_view listed_as;       // its entry in the list of names: "iso-8859-1..16"
};

/// Every known code page, in the order the list of names gives them.
[[nodiscard]] std::span<const KnownEncoding> KnownEncodings() noexcept;

/// The entry of `code_page`, or null when it is not known.
[[nodiscard]] const KnownEncoding* FindKnownEncoding(unsigned code_page) noexcept;

/// The known code page a name stands for: a name a user typed ("utf-8",
/// "Shift_JIS", "cp932", "windows-1252", "latin1", "iso-8859-15") or a
/// locale's codeset as nl_langinfo(CODESET) spells it ("UTF-8", "SJIS",
/// "ANSI_X3.4-1968", "EUC-KR"). Case and the separators '-', '_', '.', ' '
/// are ignored. "cpNNN" and "windows-NNN" stand for page NNN when it is
/// known. Unknown names, unknown numbers and the empty name give nullopt.
[[nodiscard]] std::optional<unsigned> CodePageForName(std::string_view name) noexcept;

/// The entries of the list of names, in order, each once ("utf-8",
/// "cp932 (shift_jis)", "iso-8859-1..16", ...): what every list of names
/// shown to users is made of, messages, --help and the manual pages alike.
[[nodiscard]] std::vector<std::string_view> ListedEncodings();

/// The known names, one line, for messages: "utf-8, cp932 (shift_jis), ...".
[[nodiscard]] std::string KnownEncodingList();

}  // namespace orvane
