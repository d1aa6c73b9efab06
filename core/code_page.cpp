/*
 * Turns encoding names into code page numbers and builds the lead-byte table for a given number.
 * Both name lookups fold the spelling first, compare it with fixed names, then parse the digits
 * left after a known prefix. They part ways when nothing matches: the codeset lookup settles on
 * 1252, the other gives nullopt so that its caller can tell.
 */
#include "core/code_page.h"

#include <string>

namespace orvane {
namespace {

struct ByteRange {
  unsigned char first;
  unsigned char last;
};

// Keeps letters and digits, lower-cased: "Shift_JIS" and "shift-jis" meet.
std::string Fold(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      folded.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      folded.push_back(c);
    }
  }
  return folded;
}

std::optional<unsigned> ParseNumber(std::string_view digits) {
  // Five digits at most keep the value within 99999, so the sum below cannot overflow. Refusing a
  // leading zero also means 0 is never returned.
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps the length, so a text shorter than the prefix compares unequal instead of
  // throwing.
  return text.substr(0, prefix.size()) == prefix;
}

} // namespace

CodePage::CodePage(unsigned number) noexcept : number_(number) {
  auto mark = [this](std::initializer_list<ByteRange> ranges) {
    for (ByteRange range : ranges) {
      // The counter is wider than a byte, so even a range ending at 0xFF would terminate.
      for (unsigned byte = range.first; byte <= range.last; ++byte) is_lead_[byte] = true;
    }
    single_byte_ = false;
  };
  switch (number) {
  case 932: mark({{0x81, 0x9F}, {0xE0, 0xFC}}); break;
  case 936:
  case 949:
  case 950: mark({{0x81, 0xFE}}); break;
  case 1361: mark({{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}); break;
  default: break;
  }
}

unsigned CodePageNumberForCodeset(std::string_view codeset) noexcept {
  try {
    const std::string name = Fold(codeset);
    if (name == "utf8") return 65001;
    if (name == "shiftjis" || name == "sjis" || name == "cp932" || name == "windows31j") return 932;
    if (name == "gbk" || name == "cp936") return 936;
    if (name == "euckr" || name == "cp949") return 949;
    if (name == "big5" || name == "cp950") return 950;
    if (name == "ansix341968" || name == "ascii" || name == "usascii") return 20127;
    if (StartsWith(name, "iso8859")) {
      // "ISO-8859-2" folds to "iso88592" and gives 28592; part 15 is out of range here and ends at
      // 1252.
      if (auto part = ParseNumber(std::string_view(name).substr(7)); part && *part >= 1 && *part <= 9) {
        return 28590 + *part;
      }
    }
  } catch (...) {
    // Folding a codeset name cannot fail in practice; fall through to the default.
  }
  return 1252;
}

std::optional<unsigned> CodePageNumberForName(std::string_view name) noexcept {
  try {
    const std::string folded = Fold(name);
    struct Alias {
      std::string_view name;
      unsigned number;
    };
    static constexpr Alias kAliases[] = {
        {"utf8", 65001},     {"shiftjis", 932},   {"sjis", 932},     {"windows31j", 932},
        {"ms932", 932},      {"mskanji", 932},    {"gbk", 936},      {"gb2312", 936},
        {"euckr", 949},      {"uhc", 949},        {"big5", 950},     {"johab", 1361},
        {"latin1", 28591},   {"l1", 28591},       {"ascii", 20127},  {"usascii", 20127},
        {"ansix341968", 20127},
    };
    // Aliases go before the prefixes: "windows31j" would otherwise be cut to "31j", which does not
    // parse.
    for (const Alias& alias : kAliases) {
      if (folded == alias.name) return alias.number;
    }
    const std::string_view view = folded;
    for (std::string_view prefix : {"windows", "cp"}) {
      if (StartsWith(view, prefix)) return ParseNumber(view.substr(prefix.size()));
    }
    if (StartsWith(view, "iso8859")) {
      if (auto part = ParseNumber(view.substr(7)); part && *part >= 1 && *part <= 16) return 28590 + *part;
      return std::nullopt;
    }
    if (StartsWith(view, "latin")) {
      static constexpr unsigned kLatin[] = {28591, 28592, 28593, 28594, 28599, 28600, 28603, 28604, 28605, 28606};
      // Latin numbers are not ISO part numbers, hence the table: "latin5" reads index 4 and gives
      // 28599, which is part 9.
      if (auto part = ParseNumber(view.substr(5)); part && *part >= 1 && *part <= 10) return kLatin[*part - 1];
    }
  } catch (...) {
  }
  return std::nullopt;
}

} // namespace orvane
