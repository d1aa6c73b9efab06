#include "cli/checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/byte_walk.h"

namespace orvane::cli {

bool TagsStand(std::string_view before, std::string_view after, const CodePage& code_page) {
  // Both searches restart at offsets that are boundaries: just past a "<" or
  // a ">", or just past a whole tag matched at a boundary.
  std::size_t before_at = 0;
  std::size_t after_at = 0;
  for (;;) {
    const std::ptrdiff_t open = FindCharByte(before.substr(before_at), '<', code_page);
    if (open < 0) return true;
    const std::size_t tag_start = before_at + static_cast<std::size_t>(open);
    const std::ptrdiff_t close = FindCharByte(before.substr(tag_start + 1), '>', code_page);
    if (close < 0) return true;
    const std::size_t tag_end = tag_start + 1 + static_cast<std::size_t>(close) + 1;
    const std::string_view tag = before.substr(tag_start, tag_end - tag_start);
    const std::ptrdiff_t found = FindBytes(after.substr(after_at), tag, code_page);
    if (found < 0) return false;
    after_at += static_cast<std::size_t>(found) + tag.size();
    before_at = tag_end;
  }
}

bool TagsStandAfterOneReplacement(std::string_view before, std::size_t offset, std::string_view untranslated,
                                  std::string_view translation, std::string_view after, const CodePage& code_page) {
  // Every tag of `before` lies wholly before or wholly after the replaced
  // text when that text holds no "<" or ">" and does not stand inside a tag.
  // The tags then stand in `after` unchanged, provided the walk goes on in
  // step after the replacement: the old text ended on a character boundary
  // and the new one does not end with a lone lead byte.
  const auto holds = [untranslated](char c) {
    return std::memchr(untranslated.data(), c, untranslated.size()) != nullptr;
  };
  const bool clear_of_tags = !holds('<') && !holds('>') && [&] {
    const std::string_view head = before.substr(0, offset);
    const std::ptrdiff_t open = ReverseFindCharByte(head, '<', code_page);
    return open < 0 || FindCharByte(head.substr(static_cast<std::size_t>(open) + 1), '>', code_page) >= 0;
  }();
  const bool in_step = code_page.is_single_byte() ||
                       (IsCharBoundary(before, offset + untranslated.size(), code_page) &&
                        IsCharBoundary(translation, translation.size(), code_page));
  if (clear_of_tags && in_step) return true;
  return TagsStand(before, after, code_page);
}

namespace {

// A shift-based DFA over UTF-8: row[byte] holds, for every state, the next
// state's bit offset in six bits, so one step is a load and a shift.
enum Utf8State : unsigned {
  kAccept = 0,
  kReject = 6,
  kTail1 = 12,   // one continuation byte to go
  kTail2 = 18,
  kTail3 = 24,
  kAfterE0 = 30, // A0-BF, so that no form is overlong
  kAfterED = 36, // 80-9F, so that no surrogate is encoded
  kAfterF0 = 42, // 90-BF
  kAfterF4 = 48, // 80-8F, nothing past U+10FFFF
};

constexpr std::uint64_t Edge(unsigned from, unsigned to) { return std::uint64_t{to} << from; }

constexpr std::array<std::uint64_t, 256> MakeUtf8Rows() {
  std::array<std::uint64_t, 256> rows{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint64_t row = Edge(kReject, kReject);
    // From the start of a character.
    if (b < 0x80) row |= Edge(kAccept, kAccept);
    else if (b >= 0xC2 && b <= 0xDF) row |= Edge(kAccept, kTail1);
    else if (b == 0xE0) row |= Edge(kAccept, kAfterE0);
    else if (b == 0xED) row |= Edge(kAccept, kAfterED);
    else if (b >= 0xE1 && b <= 0xEF) row |= Edge(kAccept, kTail2);
    else if (b == 0xF0) row |= Edge(kAccept, kAfterF0);
    else if (b >= 0xF1 && b <= 0xF3) row |= Edge(kAccept, kTail3);
    else if (b == 0xF4) row |= Edge(kAccept, kAfterF4);
    else row |= Edge(kAccept, kReject);
    // Inside one.
    const bool continuation = b >= 0x80 && b <= 0xBF;
    row |= Edge(kTail1, continuation ? kAccept : kReject);
    row |= Edge(kTail2, continuation ? kTail1 : kReject);
    row |= Edge(kTail3, continuation ? kTail2 : kReject);
    row |= Edge(kAfterE0, b >= 0xA0 && b <= 0xBF ? kTail1 : kReject);
    row |= Edge(kAfterED, b >= 0x80 && b <= 0x9F ? kTail1 : kReject);
    row |= Edge(kAfterF0, b >= 0x90 && b <= 0xBF ? kTail2 : kReject);
    row |= Edge(kAfterF4, b >= 0x80 && b <= 0x8F ? kTail2 : kReject);
    rows[b] = row;
  }
  return rows;
}

constexpr std::array<std::uint64_t, 256> kUtf8Rows = MakeUtf8Rows();

inline unsigned Step(unsigned state, unsigned char byte) noexcept {
  return static_cast<unsigned>(kUtf8Rows[byte] >> state) & 63U;
}

// The offset of the first byte of the sequence that fails, walking
// [from, end) from a character boundary.
std::size_t LocateInvalid(const unsigned char* begin, const unsigned char* from, const unsigned char* end) {
  unsigned state = kAccept;
  const unsigned char* sequence = from;
  for (const unsigned char* p = from; p < end; ++p) {
    if (state == kAccept) sequence = p;
    state = Step(state, *p);
    if (state == kReject) return static_cast<std::size_t>(sequence - begin);
  }
  return static_cast<std::size_t>(sequence - begin);  // cut short by the end
}

} // namespace

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = begin + bytes.size();
  const unsigned char* p = begin;
  constexpr std::size_t kBlock = 64;
  while (p < end) {
    // Blocks start at character boundaries; an ASCII block needs no DFA.
    const std::size_t size = std::min<std::size_t>(kBlock, static_cast<std::size_t>(end - p));
    std::uint64_t high_bits = 0;
    std::size_t k = 0;
    for (; k + 8 <= size; k += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + k, 8);
      high_bits |= word;
    }
    for (; k < size; ++k) high_bits |= p[k];
    if ((high_bits & 0x8080808080808080ULL) == 0) {
      p += size;
      continue;
    }
    // Run the DFA to the end of the block and on until a character ends.
    const unsigned char* const block_start = p;
    unsigned state = kAccept;
    const unsigned char* const block_end = p + size;
    while (p < block_end) state = Step(state, *p++);
    while (state != kAccept && state != kReject && p < end) state = Step(state, *p++);
    if (state != kAccept) return LocateInvalid(begin, block_start, end);
  }
  return std::nullopt;
}

} // namespace orvane::cli
