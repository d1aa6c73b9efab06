// The mark of a translation to be reviewed: orvane-page writes it, the
// filter warns of it.
#pragma once

#include <string_view>

namespace orvane::cli {

/// What orvane-page writes before an old translation whose English text has
/// changed since: ASCII, so every code page holds it, and no "<", so the
/// merge still takes the line as a translation and warns about it.
inline constexpr std::string_view kReviewMark = "(fuzzy)";

/// Whether a translation, its leading white space gone, carries kReviewMark.
[[nodiscard]] constexpr bool IsMarkedForReview(std::string_view translation) noexcept {
  return translation.starts_with(kReviewMark);
}

}  // namespace orvane::cli
