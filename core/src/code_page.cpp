/*
 * Resolves encoding names to code page numbers and marks which bytes open a two-byte character in
 * the double-byte pages. The name lookups and listings all draw on one constexpr table, whose
 * encodings are copied into a static array, so the spans and pointers handed out stay valid
 * throughout the run. A name is folded first, then held against the names and aliases, and only
 * after that read as a prefix with a number. The CodePage constructor does not consult the table:
 * a number without a case there marks no lead bytes.
 */
#include "core/code_page.h"

#include <cstddef>

namespace orvane {
namespace {

struct ByteRange {
  unsigned char first;
  unsigned char last;
};

// The one table of names. `aliases` are folded (see Fold) and separated by
// spaces; "cpNNN" and "windowsNNN" need no alias of their own.
struct Entry {
  KnownEncoding encoding;
  std::string_view aliases;
};

// Aliases are compared as they stand, so each must already be in folded form: lower case, no
// separators. Rows with the same listing text must stay next to each other, or ListedEncodings
// names them twice.
constexpr Entry kEntries[] = {
    {{65001, "utf-8", "UTF-8", "utf-8"}, "utf8"},
    {{932, "cp932", "windows-31j", "cp932 (shift_jis)"}, "shiftjis sjis windows31j ms932 mskanji csshiftjis"},
    {{936, "cp936", "GBK", "cp936 (gbk)"}, "gbk gb2312 euccn"},
    {{949, "cp949", "windows-949", "cp949 (euc-kr)"}, "euckr uhc ksc56011987"},
    {{950, "cp950", "Big5", "cp950 (big5)"}, "big5"},
    {{1361, "johab", "johab", "johab"}, ""},
    {{20127, "us-ascii", "US-ASCII", "us-ascii"}, "ascii usascii ansix341968 iso646us"},
    {{28591, "iso-8859-1", "ISO-8859-1", "iso-8859-1..16"}, "latin1 l1"},
    {{28592, "iso-8859-2", "ISO-8859-2", "iso-8859-1..16"}, "latin2 l2"},
    {{28593, "iso-8859-3", "ISO-8859-3", "iso-8859-1..16"}, "latin3 l3"},
    {{28594, "iso-8859-4", "ISO-8859-4", "iso-8859-1..16"}, "latin4 l4"},
    {{28595, "iso-8859-5", "ISO-8859-5", "iso-8859-1..16"}, "cyrillic"},
    {{28596, "iso-8859-6", "ISO-8859-6", "iso-8859-1..16"}, "arabic"},
    {{28597, "iso-8859-7", "ISO-8859-7", "iso-8859-1..16"}, "greek"},
    {{28598, "iso-8859-8", "ISO-8859-8", "iso-8859-1..16"}, "hebrew"},
    {{28599, "iso-8859-9", "ISO-8859-9", "iso-8859-1..16"}, "latin5 l5"},
    {{28600, "iso-8859-10", "ISO-8859-10", "iso-8859-1..16"}, "latin6 l6"},
    {{28601, "iso-8859-11", "ISO-8859-11", "iso-8859-1..16"}, ""},
    {{28603, "iso-8859-13", "ISO-8859-13", "iso-8859-1..16"}, "latin7 l7"},
    {{28604, "iso-8859-14", "ISO-8859-14", "iso-8859-1..16"}, "latin8 l8"},
    {{28605, "iso-8859-15", "ISO-8859-15", "iso-8859-1..16"}, "latin9 l9"},
    {{28606, "iso-8859-16", "ISO-8859-16", "iso-8859-1..16"}, "latin10 l10"},
    {{874, "windows-874", "windows-874", "windows-874"}, "tis620"},
    {{1250, "windows-1250", "windows-1250", "windows-1250..1258"}, ""},
    {{1251, "windows-1251", "windows-1251", "windows-1250..1258"}, ""},
    {{1252, "windows-1252", "windows-1252", "windows-1250..1258"}, ""},
    {{1253, "windows-1253", "windows-1253", "windows-1250..1258"}, ""},
    {{1254, "windows-1254", "windows-1254", "windows-1250..1258"}, ""},
    {{1255, "windows-1255", "windows-1255", "windows-1250..1258"}, ""},
    {{1256, "windows-1256", "windows-1256", "windows-1250..1258"}, ""},
    {{1257, "windows-1257", "windows-1257", "windows-1250..1258"}, ""},
    {{1258, "windows-1258", "windows-1258", "windows-1250..1258"}, ""},
    {{20866, "koi8-r", "KOI8-R", "koi8-r"}, "koi8r"},
    {{21866, "koi8-u", "KOI8-U", "koi8-u"}, "koi8u"},
};

constexpr std::array<KnownEncoding, std::size(kEntries)> kEncodings = [] {
  std::array<KnownEncoding, std::size(kEntries)> encodings{};
  for (std::size_t k = 0; k < std::size(kEntries); ++k) encodings[k] = kEntries[k].encoding;
  return encodings;
}();

// Keeps letters and digits, lower-cased, so that "Shift_JIS" and "shift-jis"
// meet; '-', '_', '.' and ' ' are dropped. Anything else, or a name longer
// than any known one, gives an empty result.
std::string_view Fold(std::string_view name, std::array<char, 32>& storage) noexcept {
  // The result is a view into `storage` and is good only as long as the caller keeps that array.
  // "Shift_JIS" comes back as "shiftjis", length 8.
  std::size_t length = 0;
  for (char c : name) {
    if (c == '-' || c == '_' || c == '.' || c == ' ') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The length is tested only for characters that are kept, so separators do not count towards
    // the 32.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) || length == storage.size()) return {};
    storage[length++] = c;
  }
  return {storage.data(), length};
}

bool HasAlias(std::string_view aliases, std::string_view folded) noexcept {
  while (!aliases.empty()) {
    const std::size_t space = aliases.find(' ');
    // Whole words are compared, so "latin1" does not match inside "latin10". For the last alias
    // `space` is npos, and substr then takes all that is left.
    if (aliases.substr(0, space) == folded) return true;
    if (space == std::string_view::npos) break;
    aliases.remove_prefix(space + 1);
  }
  return false;
}

// Digits without a leading zero, at most five of them.
std::optional<unsigned> ParseNumber(std::string_view digits) noexcept {
  // Five digits give at most 99999, so the sum below cannot overflow. A bare "cp" arrives here
  // with no digits and is refused.
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

CodePage::CodePage(unsigned number) noexcept : number_(number) {
  auto mark = [this](std::initializer_list<ByteRange> ranges) {
    for (ByteRange range : ranges) {
      // The ranges include their last byte. The counter is wider than a byte, so that a range
      // ending at 0xFF would still end the loop.
      for (unsigned byte = range.first; byte <= range.last; ++byte) is_lead_[byte] = true;
    }
    single_byte_ = false;
  };
  switch (number) {
  // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana, which must not be taken
  // for lead bytes.
  case 932: mark({{0x81, 0x9F}, {0xE0, 0xFC}}); break;
  case 936:
  case 949:
  case 950: mark({{0x81, 0xFE}}); break;
  case 1361: mark({{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}); break;
  default: break;
  }
}

std::span<const KnownEncoding> KnownEncodings() noexcept { return kEncodings; }

// Null means the number is not in the table; CodePageForName relies on this to refuse numbers that
// are well formed but unknown.
const KnownEncoding* FindKnownEncoding(unsigned code_page) noexcept {
  for (const KnownEncoding& encoding : kEncodings) {
    if (encoding.code_page == code_page) return &encoding;
  }
  return nullptr;
}

std::optional<unsigned> CodePageForName(std::string_view name) noexcept {
  std::array<char, 32> storage{};
  const std::string_view folded = Fold(name, storage);
  // Also catches names made of separators alone, such as "--".
  if (folded.empty()) return std::nullopt;
  for (const Entry& entry : kEntries) {
    // Table names carry hyphens and so are folded too, in an array of their own because `folded`
    // still points into `storage`.
    std::array<char, 32> own{};
    if (Fold(entry.encoding.name, own) == folded || HasAlias(entry.aliases, folded)) {
      return entry.encoding.code_page;
    }
  }
  // "cp1252" matches no name or alias; it loses its "cp" here and 1252 is found in the table.
  // "cp437" parses as well but has no row, so it gives no result.
  for (std::string_view prefix : {"windows", "cp"}) {
    if (folded.substr(0, prefix.size()) != prefix) continue;
    const std::optional<unsigned> number = ParseNumber(folded.substr(prefix.size()));
    if (number && FindKnownEncoding(*number) != nullptr) return number;
  }
  return std::nullopt;
}

std::vector<std::string_view> ListedEncodings() {
  std::vector<std::string_view> listed;
  for (const KnownEncoding& encoding : kEncodings) {
    // Looking at the last entry alone is enough while equal texts are adjacent: the iso-8859 rows
    // shrink to one "iso-8859-1..16".
    if (listed.empty() || encoding.listed_as != listed.back()) listed.push_back(encoding.listed_as);
  }
  return listed;
}

std::string KnownEncodingList() {
  std::string list;
  for (const std::string_view entry : ListedEncodings()) {
    if (!list.empty()) list += ", ";
    list += entry;
  }
  return list;
}

}  // namespace orvane
