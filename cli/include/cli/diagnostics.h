// The filter's warnings: what a merge deserves, and how it is worded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/copied_english.h"
#include "cli/game_codes.h"
#include "cli/markup_checks.h"
#include "cli/review_mark.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"

namespace orvane::cli {

enum class WarningKind {
  kNothingToReplace,  // the "<text>" line had no text between its tags
  kNotFound,          // the text to replace occurs nowhere in the line
  kBlankTranslation,  // a blank line was taken as an empty translation
  kNoClosingTag,      // the line has no closing tag: an entry over several lines?
  kMarkupChanged,     // the merge changed the line's tags
  kCodesDiffer,       // the translation does not keep the game codes of the text it replaced
  kMarkedForReview,   // the translation carries the review mark
  kBareAmpersand,     // the translation holds a "&" that starts no entity or character reference
  kCopiedEnglish,     // the translation line is the untranslated prose itself
  kBlockNotClosed,    // a "<<<" line below an entry that no ">>>" closes in time (line_index is the "<<<" line)
  kWrittenInside,     // the block holds only the element's own lines, fewer: lines written inside it are dropped
  kSpacedBlockMark,   // a "<<<" or ">>>" with white space after it, in a mark's place (line_index is its line)
};

/// Every kind of warning, in the order lists of them give them: --help and
/// the manual pages list WarningSummaryEnglish of each.
inline constexpr WarningKind kWarningKinds[] = {
    WarningKind::kNothingToReplace, WarningKind::kNotFound,        WarningKind::kBlankTranslation,
    WarningKind::kNoClosingTag,     WarningKind::kMarkupChanged,   WarningKind::kCodesDiffer,
    WarningKind::kBareAmpersand,    WarningKind::kCopiedEnglish,   WarningKind::kWrittenInside,
    WarningKind::kBlockNotClosed,   WarningKind::kSpacedBlockMark, WarningKind::kMarkedForReview,
};

/// What a kind of warning is about, in English, for the lists of them
/// ("a blank line taken as an empty translation"); empty for a value that is
/// no kind. Translate it to show it.
[[nodiscard]] const char* WarningSummaryEnglish(WarningKind kind) noexcept;

/// The warning about UTF-8 input, which is no WarningKind: it is said as soon
/// as the byte is read, in English as WarningSummaryEnglish.
[[nodiscard]] const char* Utf8WarningSummaryEnglish() noexcept;

/// A warning about the "<text>" line `line_index` (from 0, counted where the
/// merge pass counted it) and the translation line below it.
struct Warning {
  WarningKind kind;
  std::size_t line_index;
  // Lines from line_index down to the first line of the translation: 1, or
  // more for a block.
  std::size_t translation_offset = 1;
  // kCodesDiffer: the two texts compared, as the WarningList that holds the
  // warning keeps them, and their code page. Which codes differ is worked
  // out only when the warning is worded: most runs word few of them, or
  // none with --quiet.
  std::string_view replaced{};
  std::string_view translation{};
  unsigned code_page = 0;
  // kSpacedBlockMark on a ">>>" line: how far above it stands the "<<<"
  // whose block it did not close; 0 on a "<<<" line.
  std::size_t open_above = 0;
};

/// The warnings of a run of merges, in the order they are printed, with the
/// texts their code warnings name. The texts stay where they are until
/// clear(), and the room they take is kept for the next run, so that a run
/// allocates only while its warnings need more room than before.
class WarningList {
public:
  WarningList() = default;
  WarningList(const WarningList&) = delete;
  WarningList& operator=(const WarningList&) = delete;
  WarningList(WarningList&&) noexcept = default;
  WarningList& operator=(WarningList&&) noexcept = default;

  void Add(WarningKind kind, std::size_t line_index, std::size_t translation_offset = 1) {
    warnings_.push_back({kind, line_index, translation_offset});
  }
  /// A kSpacedBlockMark warning.
  void AddSpacedBlockMark(std::size_t line_index, std::size_t open_above) {
    warnings_.push_back({.kind = WarningKind::kSpacedBlockMark,
                         .line_index = line_index,
                         .translation_offset = 0,
                         .open_above = open_above});
  }
  /// A kCodesDiffer warning; keeps copies of the two texts.
  void AddCodesDiffer(std::size_t line_index, std::string_view replaced, std::string_view translation,
                      const CodePage& code_page, std::size_t translation_offset = 1);
  void clear() noexcept;

  [[nodiscard]] std::size_t size() const noexcept { return warnings_.size(); }
  [[nodiscard]] bool empty() const noexcept { return warnings_.empty(); }
  [[nodiscard]] const Warning& operator[](std::size_t k) const noexcept { return warnings_[k]; }
  [[nodiscard]] std::vector<Warning>::const_iterator begin() const noexcept { return warnings_.begin(); }
  [[nodiscard]] std::vector<Warning>::const_iterator end() const noexcept { return warnings_.end(); }

private:
  [[nodiscard]] std::string_view Keep(std::string_view text);

  std::vector<Warning> warnings_;
  // Blocks that never move, so the views of earlier warnings stay valid; a
  // text longer than a block gets one of its own.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_used_ = 0;   // of the last block
  std::size_t block_size_ = 0;   // of the last block
  std::size_t block_bytes_ = 0;  // of all blocks
};

/// A merge that replaced text, as the path that merged it saw it.
struct Replacement {
  std::size_t line_index = 0;          // the "<text>" line, from 0
  std::string_view replaced;           // the untranslated text, as the line holds it
  std::string_view translation;        // without its leading white space
  bool has_closing_tag = true;         // HasClosingTag; asked for only with a translation that is not blank
  bool markup_stands = true;           // MarkupStands
  bool code_bytes = true;              // false when neither text holds a byte a game code begins with
  bool block = false;                  // folded from a block, whose blank text is written on purpose
  std::size_t translation_offset = 1;  // from the "<text>" line to the translation's first line
};

/// One warning a replacement can deserve: `possible`, a glance at the
/// replacement that is false only where the warning cannot apply, and
/// `deserved`, the judgement itself.
struct ReplacementRule {
  WarningKind kind;
  bool (*possible)(const Replacement& replacement) noexcept;
  bool (*deserved)(const Replacement& replacement, const CodePage& code_page);
};

/// Every warning a replacement can deserve, in the order they are printed:
/// JudgeReplacement goes down this table, and the usual hit's shortcut asks
/// it too (MayDeserveWarning), so that a warning added here is seen by both.
inline constexpr ReplacementRule kReplacementRules[] = {
    // Both of these lose the line's own text without touching its tags; a
    // block says what it holds, blank or not.
    {WarningKind::kBlankTranslation, [](const Replacement& r) noexcept { return r.translation.empty(); },
     [](const Replacement& r, const CodePage&) { return r.translation.empty() && !r.block; }},
    {WarningKind::kNoClosingTag, [](const Replacement& r) noexcept { return !r.has_closing_tag; },
     [](const Replacement& r, const CodePage&) { return !r.translation.empty() && !r.has_closing_tag; }},
    {WarningKind::kMarkupChanged, [](const Replacement& r) noexcept { return !r.markup_stands; },
     [](const Replacement& r, const CodePage&) { return !r.markup_stands; }},
    {WarningKind::kBareAmpersand,
     [](const Replacement& r) noexcept { return r.translation.find('&') != std::string_view::npos; },
     // A translation that leaves the text as it was (a block of its English,
     // as orvane-page writes one still to translate) adds no "&" the table
     // did not hold.
     [](const Replacement& r, const CodePage&) {
       return r.translation != r.replaced && HoldsBareAmpersand(r.translation);
     }},
    // A block holding its English is how orvane-page writes an entry still
    // to translate; a translation line copied from it is a translator's slip.
    {WarningKind::kCopiedEnglish,
     [](const Replacement& r) noexcept { return r.translation.size() == r.replaced.size(); },
     [](const Replacement& r, const CodePage&) { return !r.block && IsCopiedEnglish(r.replaced, r.translation); }},
    {WarningKind::kWrittenInside, [](const Replacement& r) noexcept { return r.block; },
     [](const Replacement& r, const CodePage&) {
       return r.block && DropsLinesWrittenInside(r.replaced, r.translation);
     }},
    {WarningKind::kMarkedForReview,
     [](const Replacement& r) noexcept {
       return !r.translation.empty() && r.translation.front() == kReviewMark.front();
     },
     [](const Replacement& r, const CodePage&) { return IsMarkedForReview(r.translation); }},
    // A blank translation has lost every code, and its own warning says so.
    {WarningKind::kCodesDiffer, [](const Replacement& r) noexcept { return r.code_bytes; },
     [](const Replacement& r, const CodePage& code_page) {
       return (!r.translation.empty() || r.block) && GameCodesDiffer(r.replaced, r.translation, code_page);
     }},
};

namespace judge_internal {
// The glances one by one, each rule's known at compile time, so that each
// is inlined where it is asked; from the last rule up, so that the search
// for a "&" comes after the glances at flags and lengths.
template <std::size_t... k>
[[nodiscard]] constexpr bool AnyPossible(const Replacement& replacement, std::index_sequence<k...>) noexcept {
  constexpr std::size_t kLast = std::size(kReplacementRules) - 1;
  return (kReplacementRules[kLast - k].possible(replacement) || ...);
}
}  // namespace judge_internal

/// Whether any rule's glance lets `replacement` deserve a warning: when not,
/// JudgeReplacement would give it none.
[[nodiscard]] constexpr bool MayDeserveWarning(const Replacement& replacement) noexcept {
  return judge_internal::AnyPossible(replacement, std::make_index_sequence<std::size(kReplacementRules)>{});
}

/// The warnings a replacement deserves (kReplacementRules), in the order
/// they are printed. Every merge that replaced text is judged here,
/// whichever path merged it.
void JudgeReplacement(const Replacement& replacement, const CodePage& code_page, WarningList& warnings);

/// What one merge counts as, and the warnings it deserves, in the order
/// they are printed. Returns true when the translation replaced something.
bool JudgeMerge(const MergeEvent& event, const CodePage& code_page, WarningList& warnings);

/// JudgeMerge of the usual hit (ElementHit), from what the scan of its
/// lines found: its one replacement touched no tag and the line has its
/// closing tag. Always replaces. Inline, as most hits deserve no warning and
/// MayDeserveWarning tells them so at a glance.
inline void JudgeElementHit(const ElementHit& hit, std::size_t line_index, const CodePage& code_page,
                            WarningList& warnings) {
  const Replacement replacement{.line_index = line_index,
                                .replaced = hit.untranslated(),
                                .translation = hit.translation,
                                .code_bytes = hit.code_bytes};
  if (MayDeserveWarning(replacement)) JudgeReplacement(replacement, code_page, warnings);
}

/// The warning for a "<<<" line (from 0) that opens no block.
void JudgeBlockNotClosed(std::size_t open_index, WarningList& warnings);

/// The warning for a line (from 0) that is a "<<<" or ">>>" with white space
/// after it, where the mark would open a block (`open_index` -1) or close
/// the block of the "<<<" on line `open_index`, as the pass's sink hears.
void JudgeSpacedBlockMark(std::size_t mark_index, std::ptrdiff_t open_index, WarningList& warnings);

/// The TEXT of `warning` about line `line_number` (from 1), as FormatWarning
/// and the web page show it.
[[nodiscard]] std::string WarningText(std::size_t line_number, const Warning& warning);

/// "FILE:LINE: warning: TEXT\n" for `warning`; `line_number` counts from 1
/// and the translation line is the one after it.
[[nodiscard]] std::string FormatWarning(std::string_view file_name, std::size_t line_number, const Warning& warning);

/// The warning for the first byte that is not UTF-8. `guessed_over` names
/// the code page UTF-8 was guessed in place of, when it was guessed.
[[nodiscard]] std::string FormatUtf8Warning(std::string_view file_name, std::size_t line_number, std::size_t column,
                                            unsigned char byte, std::string_view guessed_over = {});

/// The summary of --verbose: "5 lines read, 1 translation merged, 0 not
/// applied", each count with the plural form its language gives it.
[[nodiscard]] std::string SummaryText(std::size_t lines, std::size_t merged, std::size_t not_applied);

/// A file name as messages show it: as it is, or, when it holds control
/// characters, quoted the way the shell reads it back ('a'$'\n''b'), so that
/// every message stays one line and no escape sequence reaches a terminal.
[[nodiscard]] std::string QuoteName(std::string_view name);

}  // namespace orvane::cli
