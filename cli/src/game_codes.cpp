// The game's codes in a text, found from one code byte to the next, and
// compared between a replaced text and its translation as multisets.
#include "cli/game_codes.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/byte_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::cli {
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
  // sorting are left to the few whose fingerprints agree.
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

}  // namespace orvane::cli
