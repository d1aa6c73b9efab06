// Converting whole texts between the code pages this program knows, for
// orvane-page, whose tables and page may each be in a page of their own.
// The merge never converts: it walks the bytes as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::cli {

struct Transcoded {
  std::string text;
  // The line (from 0) of the first byte that is not a character of the
  // source page, or of the first character the target page lacks; `text`
  // is then incomplete.
  std::optional<std::size_t> bad_line_index;
};

/// `bytes`, in code page `from_code_page`, in code page `to_code_page`.
/// Nothing is approximated: a character without an exact counterpart fails.
[[nodiscard]] Transcoded Transcode(std::string_view bytes, unsigned from_code_page, unsigned to_code_page);

}  // namespace orvane::cli
