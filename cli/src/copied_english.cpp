// English copied where a translation was wanted: the same bytes, with a
// word of small letters in them.
#include "cli/copied_english.h"

#include <cstddef>

namespace orvane::cli {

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

}  // namespace orvane::cli
