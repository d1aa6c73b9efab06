#include "cli/checks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/byte_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVANE_HAVE_SSSE3_UTF8 1
#endif

namespace orvane::cli {
namespace {

// The tags of a text in order. Each search restarts just past a ">", which
// is a character of its own, so every walk starts on a boundary and every
// byte is looked at a bounded number of times.
class Tags {
public:
  Tags(std::string_view text, const CodePage& code_page) noexcept : text_(text), code_page_(code_page) {}

  /// The next tag, or an empty view when there is none.
  [[nodiscard]] std::string_view Next() noexcept {
    const std::ptrdiff_t open = FindCharByte(text_.substr(at_), '<', code_page_);
    if (open < 0) return Finish();
    const std::size_t start = at_ + static_cast<std::size_t>(open);
    const std::ptrdiff_t close = FindCharByte(text_.substr(start + 1), '>', code_page_);
    if (close < 0) return Finish();
    at_ = start + 1 + static_cast<std::size_t>(close) + 1;
    return text_.substr(start, at_ - start);
  }

private:
  std::string_view Finish() noexcept {
    at_ = text_.size();
    return {};
  }

  std::string_view text_;
  const CodePage& code_page_;
  std::size_t at_ = 0;
};

}  // namespace

bool TagsStand(std::string_view before, std::string_view after, const CodePage& code_page) {
  // Each tag of `after` is compared once at most: matching greedily in
  // order finds a place for every tag of `before` whenever there is one.
  Tags wanted(before, code_page);
  Tags present(after, code_page);
  for (std::string_view tag = wanted.Next(); !tag.empty(); tag = wanted.Next()) {
    for (;;) {
      const std::string_view candidate = present.Next();
      if (candidate.empty()) return false;
      if (candidate == tag) break;
    }
  }
  return true;
}

bool MarkupStands(const MergeEvent& event, const CodePage& code_page) {
  const MergeOutcome& outcome = event.outcome;
  // A "<" in the translation would open a tag that runs on into the tags
  // after it, so only a translation without brackets answers early.
  if (outcome.replacements == 1 && !HoldsAngleBracket(event.translation)) {
    if (outcome.whole_element &&
        (code_page.is_single_byte() || IsCharBoundary(event.translation, event.translation.size(), code_page))) {
      return true;
    }
    // Every tag of the line lies wholly before or wholly after the replaced
    // text when that text holds no "<" or ">" and does not stand inside a
    // tag. The tags then stand in the merged line, provided the walk goes on
    // in step after the replacement: the old text ended on a character
    // boundary and the new one does not end with a lone lead byte.
    const std::string_view before = event.original;
    const auto offset = static_cast<std::size_t>(outcome.first_offset);
    const std::string_view untranslated = outcome.untranslated;
    const bool clear_of_tags = !HoldsAngleBracket(untranslated) && [&] {
      const std::string_view head = before.substr(0, offset);
      const std::ptrdiff_t open = ReverseFindCharByte(head, '<', code_page);
      return open < 0 || FindCharByte(head.substr(static_cast<std::size_t>(open) + 1), '>', code_page) >= 0;
    }();
    const bool in_step =
        code_page.is_single_byte() || (IsCharBoundary(before, offset + untranslated.size(), code_page) &&
                                       IsCharBoundary(event.translation, event.translation.size(), code_page));
    if (clear_of_tags && in_step) return true;
  }
  return TagsStand(event.original, outcome.merged, code_page);
}

bool IsCopiedEnglish(std::string_view replaced, std::string_view translation) noexcept {
  if (translation != replaced) return false;
  const auto is_small = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto is_letter = [&](char c) { return is_small(c) || (c >= 'A' && c <= 'Z'); };
  for (std::size_t at = 0; at < translation.size();) {
    if (!is_letter(translation[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    bool small = true;
    for (; at < translation.size() && is_letter(translation[at]); ++at) small = small && is_small(translation[at]);
    const bool alone = (start == 0 || static_cast<unsigned char>(translation[start - 1]) < 0x80) &&
                       (at == translation.size() || static_cast<unsigned char>(translation[at]) < 0x80);
    if (small && alone && at - start >= 2) return true;
  }
  return false;
}

bool DropsLinesWrittenInside(std::string_view replaced, std::string_view block) noexcept {
  if (block.empty() || block.size() >= replaced.size()) return false;
  // The next line of `text` from `at`, without its break; `at` moves past it.
  const auto next = [](std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    at = end + 1;
    return line;
  };
  std::size_t block_at = 0;
  std::size_t replaced_at = 0;
  bool skipped = false;
  while (block_at <= block.size()) {
    const std::string_view wanted = next(block, block_at);
    for (;;) {
      if (replaced_at > replaced.size()) return false;
      if (next(replaced, replaced_at) == wanted) break;
      skipped = true;
    }
  }
  return skipped || replaced_at <= replaced.size();
}

bool HoldsBareAmpersand(std::string_view text) noexcept {
  const auto digit_value = [](char c, bool hex) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // XML's Char production.
  const auto allowed = [](std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  };
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const std::string_view rest = text.substr(at + 1);
    bool known = false;
    if (rest.starts_with('#')) {
      const bool hex = rest.size() > 1 && rest[1] == 'x';
      std::size_t end = hex ? 2 : 1;
      const std::size_t first = end;
      std::uint32_t value = 0;
      for (int digit = 0; end < rest.size() && (digit = digit_value(rest[end], hex)) >= 0; ++end) {
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
      }
      known = end > first && end < rest.size() && rest[end] == ';' && allowed(value);
    } else {
      for (const std::string_view entity : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        known = known || rest.starts_with(entity);
    }
    if (!known) return true;
  }
  return false;
}

bool HasClosingTag(const MergeEvent& event, const CodePage& code_page) {
  if (event.outcome.whole_element) return true;
  const std::string_view line = event.original;
  const std::ptrdiff_t tag = FindBytes(line, "<text>", code_page);
  return tag >= 0 && FindCharByte(line.substr(static_cast<std::size_t>(tag) + 6), '<', code_page) >= 0;
}

namespace {

constexpr bool IsAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsKeyNameChar(char c) noexcept {
  return IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Length of the printf conversion at text[0] == '%', or 0 when there is none.
std::size_t PrintfConversionLength(std::string_view text) noexcept {
  std::size_t at = 1;
  const auto skip_digits = [&] {
    while (at < text.size() && IsAsciiDigit(text[at])) ++at;
  };
  if (at < text.size() && text[at] == '%') return 2;
  // A position ("%1$s") is digits before a "$"; otherwise they were the width.
  const std::size_t digits_start = at;
  skip_digits();
  if (at > digits_start && at < text.size() && text[at] == '$') {
    ++at;
  } else {
    at = digits_start;
  }
  while (at < text.size() && std::string_view("-+#0").find(text[at]) != std::string_view::npos) ++at;
  skip_digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    skip_digits();
  }
  if (at < text.size() && std::string_view("hlzjtL").find(text[at]) != std::string_view::npos) {
    const char length = text[at++];
    if ((length == 'h' || length == 'l') && at < text.size() && text[at] == length) ++at;
  }
  if (at < text.size() && std::string_view("diouxXeEfFgGaAcsp").find(text[at]) != std::string_view::npos) {
    return at + 1;
  }
  return 0;
}

// Length of the variable at text[0] == '$' ("$location", "$target2"), or
// 0 when there is none or it is a colour prefix ("$clr_1").
std::size_t VariableLength(std::string_view text) noexcept {
  const auto is_name_char = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
  std::size_t at = 1;
  while (at < text.size() && is_name_char(text[at])) ++at;
  if (at == 1) return 0;
  const std::size_t name_end = at;
  while (at < text.size() && IsAsciiDigit(text[at])) ++at;
  if (text.substr(1, name_end - 1) == "clr_" && at > name_end) return 0;
  return at;
}

// Length of the code that begins at text[0], or 0 when none does there.
std::size_t GameCodeLength(std::string_view text, const CodePage& code_page) {
  switch (text.front()) {
  case '%': {
    if (text.substr(0, 3) == "%c[") {
      const std::ptrdiff_t close = FindCharByte(text.substr(3), ']', code_page);
      return close < 0 ? 3 : 3 + static_cast<std::size_t>(close) + 1;
    }
    return PrintfConversionLength(text);
  }
  case '\\': return text.size() >= 2 && text[1] == 'n' ? 2 : 0;
  case '$': {
    if (text.size() >= 2 && text[1] != '$') return VariableLength(text);
    if (text.size() < 5) return 0;
    std::size_t at = 2;
    while (at < text.size() && IsKeyNameChar(text[at])) ++at;
    return at > 2 && text.substr(at, 2) == "$$" ? at + 2 : 0;
  }
  default: return 0;
  }
}

// The first byte from `at` on with which a code may begin ("%", backslash or
// "$"), or the size of `text`, sixteen bytes at a compare: "$" (0x24) and
// "%" (0x25) differ in the low bit only, so one compare takes both and one
// more the backslash. The last block overlaps the one before it rather than
// leaving a tail.
std::size_t NextCodeByte(std::string_view text, std::size_t at) noexcept {
#if defined(__SSE2__)
  if (text.size() >= 16) {
    const auto code_bytes = [&](std::size_t from) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
      const __m128i dollar_or_percent = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x01)), _mm_set1_epi8('%'));
      const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(dollar_or_percent, backslash)));
    };
    for (; text.size() - at > 16; at += 16) {
      if (const unsigned mask = code_bytes(at); mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    const std::size_t last = text.size() - 16;
    // Only the bytes from `at` on are new.
    const unsigned mask = code_bytes(last) >> (at - last);
    return mask != 0 ? at + static_cast<std::size_t>(__builtin_ctz(mask)) : text.size();
  }
#endif
  for (; at < text.size(); ++at) {
    if ((text[at] | 0x01) == '%' || text[at] == '\\') return at;
  }
  return text.size();
}

// The codes of a text, one at a time, from one code byte to the next.
class CodeWalk {
public:
  CodeWalk(std::string_view text, const CodePage& code_page) noexcept : text_(text), code_page_(code_page) {}

  /// The next code, or an empty view when there is none.
  [[nodiscard]] std::string_view Next() {
    while (at_ < text_.size()) {
      const std::size_t next = NextCodeByte(text_, at_);
      if (!code_page_.is_single_byte() && next < text_.size()) {
        // From a character's start, lead bytes pair up with the bytes after
        // them: after an odd run of lead bytes, the byte is the second of a
        // character, and no code. The run ends at `at_` or at a byte that is
        // no lead byte, which ends a character either way.
        std::size_t leads = 0;
        for (std::size_t k = next; k > at_ && code_page_.IsLeadByte(text_[k - 1]); --k) ++leads;
        if (leads % 2 != 0) {
          at_ = next + 1;
          continue;
        }
      }
      at_ = next;
      if (at_ >= text_.size()) break;
      if (const std::size_t length = GameCodeLength(text_.substr(at_), code_page_); length > 0) {
        const std::string_view code = text_.substr(at_, length);
        at_ += length;
        return code;
      }
      ++at_;  // a code byte is a character of its own
    }
    return {};
  }

private:
  std::string_view text_;
  const CodePage& code_page_;
  std::size_t at_ = 0;
};

// Lists CompareGameCodes reuses from one pair of texts to the next, so that
// it allocates only while texts hold more codes than before.
struct CodeLists {
  std::vector<std::string_view> before;
  std::vector<std::string_view> after;
  std::vector<std::string_view> sorted_before;
  std::vector<std::string_view> sorted_after;
  std::vector<std::pair<std::string_view, std::size_t>> excess;
};

void CollectCodes(std::string_view text, const CodePage& code_page, std::vector<std::string_view>& codes) {
  codes.clear();
  CodeWalk walk(text, code_page);
  for (std::string_view code = walk.Next(); !code.empty(); code = walk.Next()) codes.push_back(code);
}

// The codes of `codes` beyond those of `others`, as multisets, in the order
// they stand in `codes`; `excess` is room to work in.
std::vector<std::string_view> CodesBeyond(const std::vector<std::string_view>& codes,
                                          const std::vector<std::string_view>& sorted_codes,
                                          const std::vector<std::string_view>& sorted_others,
                                          std::vector<std::pair<std::string_view, std::size_t>>& excess) {
  // Each distinct code with how many more of it `codes` has.
  excess.clear();
  auto other = sorted_others.begin();
  for (auto code = sorted_codes.begin(); code != sorted_codes.end();) {
    const auto run_end = std::upper_bound(code, sorted_codes.end(), *code);
    other = std::lower_bound(other, sorted_others.end(), *code);
    const auto other_end = std::upper_bound(other, sorted_others.end(), *code);
    const auto mine = static_cast<std::size_t>(run_end - code);
    const auto theirs = static_cast<std::size_t>(other_end - other);
    if (mine > theirs) excess.emplace_back(*code, mine - theirs);
    code = run_end;
    other = other_end;
  }
  std::vector<std::string_view> beyond;
  if (excess.empty()) return beyond;
  // The last ones of each code in the text are the ones counted as beyond.
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    const auto entry = std::lower_bound(excess.begin(), excess.end(), *code,
                                        [](const auto& item, std::string_view key) { return item.first < key; });
    if (entry != excess.end() && entry->first == *code && entry->second > 0) {
      --entry->second;
      beyond.push_back(*code);
    }
  }
  std::reverse(beyond.begin(), beyond.end());
  return beyond;
}

}  // namespace

bool MayHoldGameCodes(std::string_view text) noexcept { return NextCodeByte(text, 0) < text.size(); }

std::vector<std::string_view> GameCodes(std::string_view text, const CodePage& code_page) {
  std::vector<std::string_view> codes;
  CollectCodes(text, code_page, codes);
  return codes;
}

namespace {

// A code's share of the fingerprint of a multiset of codes (FNV-1a, then
// mixed so that sums of shares keep the bits apart).
std::uint64_t CodeShare(std::string_view code) noexcept {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : code) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  return hash ^ (hash >> 33);
}

// The fingerprint of `first` and the codes of `walk` after it.
struct CodeSum {
  std::size_t count = 0;
  std::uint64_t shares = 0;
  bool operator==(const CodeSum&) const = default;
};

CodeSum SumOfCodes(std::string_view first, CodeWalk& walk) {
  CodeSum sum;
  for (std::string_view code = first; !code.empty(); code = walk.Next()) {
    ++sum.count;
    sum.shares += CodeShare(code);
  }
  return sum;
}

void SortedCodes(const std::vector<std::string_view>& codes, std::vector<std::string_view>& sorted) {
  sorted.assign(codes.begin(), codes.end());
  std::sort(sorted.begin(), sorted.end());
}

}  // namespace

bool GameCodesDiffer(std::string_view replaced, std::string_view translation, const CodePage& code_page) {
  // Most translations keep the codes in their order: side by side, such two
  // are done in one walk. Texts without a code byte end the walk at once.
  CodeWalk before_walk(replaced, code_page);
  CodeWalk after_walk(translation, code_page);
  std::string_view before_code;
  std::string_view after_code;
  for (;;) {
    before_code = before_walk.Next();
    after_code = after_walk.Next();
    if (before_code != after_code) break;
    if (before_code.empty()) return false;
  }
  // The codes that stood side by side cancel out; the rest are told apart by
  // their fingerprints as multisets, which differ only when the multisets do.
  // Most texts with codes on a real page lose or gain one, so that lists and
  // sorting are left to the few whose fingerprints agree: 2.5 M instructions
  // fewer on the 10 MB page built from the real tables (callgrind).
  if (SumOfCodes(before_code, before_walk) != SumOfCodes(after_code, after_walk)) return true;
  // The lists allocate only once they are longer than any before.
  thread_local CodeLists lists;
  CollectCodes(replaced, code_page, lists.before);
  CollectCodes(translation, code_page, lists.after);
  SortedCodes(lists.before, lists.sorted_before);
  SortedCodes(lists.after, lists.sorted_after);
  return lists.sorted_before != lists.sorted_after;
}

CodeDifference CompareGameCodes(std::string_view replaced, std::string_view translation, const CodePage& code_page) {
  CodeDifference difference;
  if (!GameCodesDiffer(replaced, translation, code_page)) return difference;
  CodeLists lists;
  CollectCodes(replaced, code_page, lists.before);
  CollectCodes(translation, code_page, lists.after);
  SortedCodes(lists.before, lists.sorted_before);
  SortedCodes(lists.after, lists.sorted_after);
  difference.missing = CodesBeyond(lists.before, lists.sorted_before, lists.sorted_after, lists.excess);
  difference.added = CodesBeyond(lists.after, lists.sorted_after, lists.sorted_before, lists.excess);
  return difference;
}

std::optional<std::size_t> FirstInvalidUtf8Scalar(std::string_view bytes) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* p = begin;
  const unsigned char* const end = begin + bytes.size();
  while (p < end) {
    const unsigned char lead = *p;
    const auto left = static_cast<std::size_t>(end - p);
    const auto bad = [&] { return std::optional<std::size_t>(static_cast<std::size_t>(p - begin)); };
    if (lead < 0x80) {
      ++p;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      if (left < 2 || (p[1] & 0xC0) != 0x80) return bad();
      p += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      // No overlong forms after E0, no surrogates after ED.
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      if (left < 3 || p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80) return bad();
      p += 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      // No overlong forms after F0, nothing past U+10FFFF after F4.
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      if (left < 4 || p[1] < low || p[1] > high || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return bad();
      p += 4;
    } else {
      return bad();
    }
  }
  return std::nullopt;
}

#if defined(ORVANE_HAVE_SSSE3_UTF8)
namespace {

// Sixteen bytes at a time by the lookup method of Keiser and Lemire
// ("Validating UTF-8 in less than one instruction per byte", 2021): three
// table lookups on the high and low nibbles of each byte and of the byte
// before it flag every error that two neighbouring bytes show, and a check
// of the bytes two and three back catches missing or extra continuation
// bytes. bench_core on the Japanese page, piece by piece: 12.8 GiB/s
// (Utf8CheckSsse3), against 4.0 GiB/s for Utf8CheckScalar; one byte at a
// time, the check would take a third of the time of the whole filter.
constexpr std::uint8_t kTooShort = 1 << 0;
constexpr std::uint8_t kTooLong = 1 << 1;
constexpr std::uint8_t kOverlong3 = 1 << 2;
constexpr std::uint8_t kTooLarge = 1 << 3;
constexpr std::uint8_t kSurrogate = 1 << 4;
constexpr std::uint8_t kOverlong2 = 1 << 5;
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;
constexpr std::uint8_t kTwoConts = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("ssse3"))) inline __m128i
Table(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5,
      std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9, std::uint8_t b10, std::uint8_t b11,
      std::uint8_t b12, std::uint8_t b13, std::uint8_t b14, std::uint8_t b15) {
  return _mm_setr_epi8(static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                       static_cast<char>(b4), static_cast<char>(b5), static_cast<char>(b6), static_cast<char>(b7),
                       static_cast<char>(b8), static_cast<char>(b9), static_cast<char>(b10), static_cast<char>(b11),
                       static_cast<char>(b12), static_cast<char>(b13), static_cast<char>(b14), static_cast<char>(b15));
}

// The block's bytes with the last `n` bytes of the previous block before them.
template <int n>
__attribute__((target("ssse3"))) inline __m128i Previous(__m128i block, __m128i previous) {
  return _mm_alignr_epi8(block, previous, 16 - n);
}

__attribute__((target("ssse3"))) inline __m128i HighNibbles(__m128i bytes) {
  return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
}

__attribute__((target("ssse3"))) inline __m128i ByteOneHighTable() {
  return Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts,
               kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
               kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
}

__attribute__((target("ssse3"))) inline __m128i ByteOneLowTable() {
  return Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
               kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
               kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
               kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
               kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
               kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
               kCarry | kTooLarge | kTooLarge1000);
}

__attribute__((target("ssse3"))) inline __m128i ByteTwoHighTable() {
  return Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
               kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
               kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
               kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
               kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort);
}

__attribute__((target("ssse3"))) __m128i BlockErrors(__m128i block, __m128i previous) {
  const __m128i byte_1_high_table = ByteOneHighTable();
  const __m128i byte_1_low_table = ByteOneLowTable();
  const __m128i byte_2_high_table = ByteTwoHighTable();
  const __m128i previous_1 = Previous<1>(block, previous);
  const __m128i byte_1_high = _mm_shuffle_epi8(byte_1_high_table, HighNibbles(previous_1));
  const __m128i byte_1_low = _mm_shuffle_epi8(byte_1_low_table, _mm_and_si128(previous_1, _mm_set1_epi8(0x0F)));
  const __m128i byte_2_high = _mm_shuffle_epi8(byte_2_high_table, HighNibbles(block));
  const __m128i special = _mm_and_si128(_mm_and_si128(byte_1_high, byte_1_low), byte_2_high);

  // A byte two after a three- or four-byte lead, or three after a four-byte
  // lead, must be a continuation; the lookups flag such pairs as two
  // continuations in a row, and the two must agree.
  const __m128i previous_2 = Previous<2>(block, previous);
  const __m128i previous_3 = Previous<3>(block, previous);
  const __m128i third = _mm_subs_epu8(previous_2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m128i fourth = _mm_subs_epu8(previous_3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m128i must_continue = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
  return _mm_xor_si128(must_continue, special);
}

// The scalar check, taking over after the vector check found the bytes
// before `good` well-formed: from the start of the first character that
// begins in the last three of them (it may run on past `good`), or from
// `good` itself.
std::optional<std::size_t> ScalarCheckFrom(std::string_view bytes, std::size_t good) noexcept {
  std::size_t start = good >= 3 ? good - 3 : 0;
  while (start < good && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) ++start;
  const std::optional<std::size_t> rest = FirstInvalidUtf8Scalar(bytes.substr(start));
  if (!rest) return std::nullopt;
  return start + *rest;
}

__attribute__((target("ssse3"))) std::optional<std::size_t> FirstInvalidUtf8Sixteen(std::string_view bytes) noexcept {
  const char* const begin = bytes.data();
  std::size_t at = 0;
  __m128i previous = _mm_setzero_si128();
  // Blocks are checked in groups of four; a group that shows an error, or
  // ends inside a character, is handed to the scalar check from the last
  // place known good.
  std::size_t good = 0;
  while (bytes.size() - at >= 64) {
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at + 16));
    const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at + 32));
    const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at + 48));
    const __m128i any = _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3));
    __m128i errors;
    if (_mm_movemask_epi8(any) == 0) {
      // All ASCII: only a character left open by the group before is wrong.
      errors = _mm_subs_epu8(previous, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                     static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                                     static_cast<char>(0xC0 - 1)));
    } else {
      errors = _mm_or_si128(_mm_or_si128(BlockErrors(b0, previous), BlockErrors(b1, b0)),
                            _mm_or_si128(BlockErrors(b2, b1), BlockErrors(b3, b2)));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF) {
      break;
    }
    previous = b3;
    at += 64;
    good = at;
  }
  return ScalarCheckFrom(bytes, good);
}

// The same lookups on thirty-two bytes at a time. The bytes before a block
// come from the two lanes of the block and the high lane of the one before.
// bench_core's Utf8CheckAvx2: 19.1 GiB/s, against 12.8 GiB/s for the
// sixteen-byte check (Utf8CheckSsse3).
__attribute__((target("avx2"))) inline __m256i Wide(__m128i table) { return _mm256_broadcastsi128_si256(table); }

template <int n>
__attribute__((target("avx2"))) inline __m256i Previous(__m256i block, __m256i previous) {
  return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(previous, block, 0x21), 16 - n);
}

__attribute__((target("avx2"))) inline __m256i HighNibbles(__m256i bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) inline __m256i BlockErrors(__m256i block, __m256i previous) {
  const __m256i previous_1 = Previous<1>(block, previous);
  const __m256i byte_1_high = _mm256_shuffle_epi8(Wide(ByteOneHighTable()), HighNibbles(previous_1));
  const __m256i byte_1_low =
      _mm256_shuffle_epi8(Wide(ByteOneLowTable()), _mm256_and_si256(previous_1, _mm256_set1_epi8(0x0F)));
  const __m256i byte_2_high = _mm256_shuffle_epi8(Wide(ByteTwoHighTable()), HighNibbles(block));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
  const __m256i previous_2 = Previous<2>(block, previous);
  const __m256i previous_3 = Previous<3>(block, previous);
  const __m256i third = _mm256_subs_epu8(previous_2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(previous_3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must_continue =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must_continue, special);
}

__attribute__((target("avx2"))) std::optional<std::size_t> FirstInvalidUtf8ThirtyTwo(std::string_view bytes) noexcept {
  const char* const begin = bytes.data();
  std::size_t at = 0;
  __m256i previous = _mm256_setzero_si256();
  // A character left open at the end of the block before: a lead byte among
  // its last three bytes that needs more bytes than are left after it.
  const __m256i open_limits = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                               static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  std::size_t good = 0;
  while (bytes.size() - at >= 64) {
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(begin + at));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(begin + at + 32));
    __m256i errors;
    if (_mm256_movemask_epi8(_mm256_or_si256(b0, b1)) == 0) {
      errors = _mm256_subs_epu8(previous, open_limits);
    } else {
      errors = _mm256_or_si256(BlockErrors(b0, previous), BlockErrors(b1, b0));
    }
    if (!_mm256_testz_si256(errors, errors)) break;
    previous = b1;
    at += 64;
    good = at;
  }
  return ScalarCheckFrom(bytes, good);
}

// The same lookups on sixty-four bytes at a time, where the processor has
// AVX-512 (BW). The bytes before a block come from its four lanes and the
// last lane of the block before, lined up by one lane first. bench_core on a
// block of 64 KiB in cache, as the filter checks its pieces: 48.3 GiB/s
// (Utf8CheckInCache), against 29.1 GiB/s with AVX2 (Utf8CheckAvx2InCache).
#define ORVANE_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

// The masked forms, all lanes kept: GCC 12's plain forms warn of an
// uninitialized operand they never use.
ORVANE_TARGET_AVX512 inline __m512i Wide512(__m128i table) {
  return _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(0xFFFF), table);
}

template <int n>
ORVANE_TARGET_AVX512 inline __m512i Previous(__m512i block, __m512i previous) {
  // Lane i of `lanes` is lane i - 1 of the block; lane 0 is the last lane of `previous`.
  const __m512i lanes = _mm512_maskz_alignr_epi64(static_cast<__mmask8>(0xFF), block, previous, 6);
  return _mm512_alignr_epi8(block, lanes, 16 - n);
}

ORVANE_TARGET_AVX512 inline __m512i HighNibbles(__m512i bytes) {
  return _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F));
}

ORVANE_TARGET_AVX512 inline __m512i BlockErrors(__m512i block, __m512i previous) {
  const __m512i previous_1 = Previous<1>(block, previous);
  const __m512i byte_1_high = _mm512_shuffle_epi8(Wide512(ByteOneHighTable()), HighNibbles(previous_1));
  const __m512i byte_1_low =
      _mm512_shuffle_epi8(Wide512(ByteOneLowTable()), _mm512_and_si512(previous_1, _mm512_set1_epi8(0x0F)));
  const __m512i byte_2_high = _mm512_shuffle_epi8(Wide512(ByteTwoHighTable()), HighNibbles(block));
  const __m512i special = _mm512_and_si512(_mm512_and_si512(byte_1_high, byte_1_low), byte_2_high);
  const __m512i previous_2 = Previous<2>(block, previous);
  const __m512i previous_3 = Previous<3>(block, previous);
  const __m512i third = _mm512_subs_epu8(previous_2, _mm512_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m512i fourth = _mm512_subs_epu8(previous_3, _mm512_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m512i must_continue =
      _mm512_and_si512(_mm512_or_si512(third, fourth), _mm512_set1_epi8(static_cast<char>(0x80)));
  return _mm512_xor_si512(must_continue, special);
}

ORVANE_TARGET_AVX512 std::optional<std::size_t> FirstInvalidUtf8SixtyFour(std::string_view bytes) noexcept {
  const char* const begin = bytes.data();
  std::size_t at = 0;
  __m512i previous = _mm512_setzero_si512();
  // A character left open at the end of the block before, as above.
  alignas(64) static constexpr unsigned char kOpenLimits[64] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};
  const __m512i open_limits = _mm512_load_si512(kOpenLimits);
  std::size_t good = 0;
  while (bytes.size() - at >= 128) {
    const __m512i b0 = _mm512_loadu_si512(begin + at);
    const __m512i b1 = _mm512_loadu_si512(begin + at + 64);
    __m512i errors;
    if (_mm512_movepi8_mask(_mm512_or_si512(b0, b1)) == 0) {
      errors = _mm512_subs_epu8(previous, open_limits);
    } else {
      errors = _mm512_or_si512(BlockErrors(b0, previous), BlockErrors(b1, b0));
    }
    if (_mm512_test_epi8_mask(errors, errors) != 0) break;
    previous = b1;
    at += 128;
    good = at;
  }
  return ScalarCheckFrom(bytes, good);
}

}  // namespace
#endif

std::optional<std::size_t> FirstInvalidUtf8Ssse3(std::string_view bytes) noexcept {
#if defined(ORVANE_HAVE_SSSE3_UTF8)
  static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
  if (has_ssse3) return FirstInvalidUtf8Sixteen(bytes);
#endif
  return FirstInvalidUtf8Scalar(bytes);
}

std::optional<std::size_t> FirstInvalidUtf8Avx2(std::string_view bytes) noexcept {
#if defined(ORVANE_HAVE_SSSE3_UTF8)
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  if (has_avx2) return FirstInvalidUtf8ThirtyTwo(bytes);
#endif
  return FirstInvalidUtf8Ssse3(bytes);
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept {
#if defined(ORVANE_HAVE_SSSE3_UTF8)
  static const bool has_avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  if (has_avx512) return FirstInvalidUtf8SixtyFour(bytes);
#endif
  return FirstInvalidUtf8Avx2(bytes);
}

EncodingGuess GuessEncoding(std::string_view start, bool start_is_whole, unsigned fallback_code_page) noexcept {
  const auto begins_with = [start](std::string_view mark) { return start.substr(0, mark.size()) == mark; };
  if (begins_with("\xEF\xBB\xBF")) return {65001, EncodingEvidence::kUtf8ByteOrderMark};
  if (begins_with("\xFF\xFE") || begins_with("\xFE\xFF")) return {65001, EncodingEvidence::kUtf16ByteOrderMark};
  const std::optional<std::size_t> bad = FirstInvalidUtf8(start);
  if (!bad) {
    const bool ascii =
        std::all_of(start.begin(), start.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return {65001, ascii ? EncodingEvidence::kAsciiOnly : EncodingEvidence::kUtf8};
  }
  if (!start_is_whole) {
    // A lead byte and the continuation bytes after it, fewer than it needs.
    const std::string_view tail = start.substr(*bad);
    const auto lead = static_cast<unsigned char>(tail.front());
    const std::size_t needed = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    const bool cut_short = tail.size() < needed && std::all_of(tail.begin() + 1, tail.end(), [](char c) {
                             return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                           });
    if (cut_short) return {65001, EncodingEvidence::kUtf8};
  }
  return {fallback_code_page, EncodingEvidence::kNotUtf8};
}

}  // namespace orvane::cli
