// The codes the game interprets in a text (colours, line breaks, key names,
// variables, printf conversions), and how two texts' codes differ.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/code_page.h"

namespace orvane::cli {

/// The codes the game interprets in `text`, in order, as views into it:
///  - colour codes, "%c[" up to the next "]" ("%c[ui_gray_2]"); a "%c["
///    with no "]" after it is the broken code "%c[";
///  - the two-character line-break escape \n (backslash, n);
///  - key names, "$$" then letters, digits and "_", then "$$" ("$$ACTION_USE$$");
///  - variables the game fills in, "$" then small letters and "_", then
///    digits ("$location", "$target2"); the colour prefixes "$clr_1",
///    "$clr_2" ("$clr_" and digits) are no code, as translations drop them
///    on purpose, while "$clr_" with no digits is the variable "$clr_";
///  - printf conversions: "%", an optional position "N$", flags from "-+#0",
///    width, ".precision", a length from "hh h l ll z j t L", then one of
///    "diouxXeEfFgGaAcsp"; and "%%". A space is not a flag, so prose such
///    as "50% of" holds no code.
/// Everything is matched at character boundaries of `code_page`.
[[nodiscard]] std::vector<std::string_view> GameCodes(std::string_view text, const CodePage& code_page);

/// Whether `text` may hold a game code at all: it holds a "%", a backslash or a
/// "$". Texts without any (most of them) need no closer look.
[[nodiscard]] bool MayHoldGameCodes(std::string_view text) noexcept;

/// The codes one text has that another lacks, counted with their
/// multiplicity, each list in the order the codes stand in its text.
struct CodeDifference {
  std::vector<std::string_view> missing;  // in the replaced text, not in the translation
  std::vector<std::string_view> added;    // in the translation, not in the replaced text
  [[nodiscard]] bool empty() const noexcept { return missing.empty() && added.empty(); }
};

/// How the game codes of `translation` differ from those of `replaced`,
/// as multisets. Cheap when neither text may hold a code.
[[nodiscard]] CodeDifference CompareGameCodes(std::string_view replaced, std::string_view translation,
                                              const CodePage& code_page);

/// Whether CompareGameCodes would find a difference, without naming it:
/// what judging a merge needs, with no list built when the codes stand in
/// the same order and none allocated once earlier texts held as many codes.
[[nodiscard]] bool GameCodesDiffer(std::string_view replaced, std::string_view translation, const CodePage& code_page);

}  // namespace orvane::cli
