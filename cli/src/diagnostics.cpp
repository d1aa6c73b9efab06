/*
 * Decides which warnings a merge deserves and later turns them into translated text. JudgeMerge
 * sorts out translations that replaced nothing and passes the rest to JudgeReplacement, which runs
 * them through the rule table and adds what applies to a WarningList. The list holds line indexes
 * and offsets rather than finished messages; for differing game codes it also keeps copies of both
 * texts, which WarningText compares again when the message is written. A list must therefore be
 * printed before clear() is called on it. QuoteName stands apart and makes names with control
 * characters printable on one line.
 */
#include "cli/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/copied_english.h"
#include "cli/game_codes.h"
#include "cli/markup_checks.h"
#include "cli/review_mark.h"
#include "i18n/messages.h"

namespace orvane::cli {

using i18n::Format;
using i18n::Translate;
using i18n::TranslatePlural;

namespace {

// An empty list gives an empty string, which WarningText uses to tell whether codes are missing,
// added or both.
std::string JoinCodes(const std::vector<std::string_view>& codes) {
  std::string joined;
  for (std::string_view code : codes) {
    if (!joined.empty()) joined += ", ";
    joined += code;
  }
  return joined;
}

// Room for the texts of a few hundred code warnings at a time.
constexpr std::size_t kTextBlockBytes = std::size_t{16} << 10;
// Past this, the room goes back once the warnings are printed.
constexpr std::size_t kKeptTextBytes = std::size_t{1} << 20;

}  // namespace

// Copies the text into the last block and returns a view of the copy, which holds until clear(). A
// full block is never enlarged, since that would move texts that earlier views point to; a new
// block is started instead. With 10000 of 16384 bytes used, a text of 7000 does not fit in the
// 6384 left and opens a new block, while a text of 20000 gets a block of exactly that size.
std::string_view WarningList::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (blocks_.empty() || block_size_ - block_used_ < text.size()) {
    const std::size_t size = std::max(kTextBlockBytes, text.size());
    blocks_.push_back(std::unique_ptr<char[]>(new char[size]));  // not zeroed: written before read
    block_size_ = size;
    block_bytes_ += size;
    // block_size_ and block_used_ describe the last block only, while block_bytes_ sums up all of
    // them for clear().
    block_used_ = 0;
  }
  char* const at = blocks_.back().get() + block_used_;
  std::memcpy(at, text.data(), text.size());
  block_used_ += text.size();
  return {at, text.size()};
}

void WarningList::AddCodesDiffer(std::size_t line_index, std::string_view replaced, std::string_view translation,
                                 const CodePage& code_page, std::size_t translation_offset) {
  // Room for the warning first, so that the texts are not kept for a
  // warning that cannot be added; grown as push_back grows it, since room
  // for one more at a time copies the whole list on every warning.
  if (warnings_.size() == warnings_.capacity()) warnings_.reserve(std::max<std::size_t>(16, 2 * warnings_.size()));
  // The caller's texts may be gone by the time the warning is printed, so the warning points to
  // the list's own copies. The code page is stored as its number, from which WarningText finds it
  // again.
  const std::string_view kept_replaced = Keep(replaced);
  const std::string_view kept_translation = Keep(translation);
  warnings_.push_back(
      {WarningKind::kCodesDiffer, line_index, translation_offset, kept_replaced, kept_translation, code_page.number()});
}

// Ends the life of the texts handed out by Keep, as their room is used again or freed. A single
// block stays and is refilled from its start; several are exchanged for one of their total size,
// so three blocks of 16 KiB become one of 48 KiB.
void WarningList::clear() noexcept {
  warnings_.clear();
  block_used_ = 0;
  if (blocks_.size() <= 1) return;
  // One block as large as all of them serves the next run, unless they
  // held a long line's texts.
  const std::size_t total = block_bytes_;
  // The old blocks are freed before the new one is requested, so both are not held at once. The
  // total had to be read before this point.
  blocks_.clear();
  block_size_ = 0;
  block_bytes_ = 0;
  if (total <= kKeptTextBytes) {
    // This function is noexcept, so a failed request must not throw. The list is then left without
    // a block, and the next Keep allocates one.
    blocks_.push_back(std::unique_ptr<char[]>(new (std::nothrow) char[total]));
    if (blocks_.back() == nullptr) {
      blocks_.clear();
    } else {
      block_size_ = total;
      block_bytes_ = total;
    }
  }
}

// Returns whether the translation replaced anything. With no replacement, one warning is added and
// the rules are not consulted; an empty untranslated text means there was nothing to replace, any
// other that it was not found.
bool JudgeMerge(const MergeEvent& event, const CodePage& code_page, WarningList& warnings) {
  const auto line_index = static_cast<std::size_t>(event.line_index);
  if (event.outcome.replacements == 0) {
    warnings.Add(event.outcome.untranslated.empty() ? WarningKind::kNothingToReplace : WarningKind::kNotFound,
                 line_index);
    return false;
  }
  // A block or an empty translation counts as having a closing tag without the line being looked
  // at. The offset is the distance from the entry down to its translation: an entry at index 10
  // with its translation at 14 gives 4, and an index that is not below the entry gives 1.
  JudgeReplacement({.line_index = line_index,
                    .replaced = event.outcome.untranslated,
                    .translation = event.translation,
                    .has_closing_tag = event.block || event.translation.empty() || HasClosingTag(event, code_page),
                    .markup_stands = MarkupStands(event, code_page),
                    .block = event.block,
                    .translation_offset = event.translation_index > event.line_index
                                              ? static_cast<std::size_t>(event.translation_index - event.line_index)
                                              : 1},
                   code_page, warnings);
  return true;
}

// The offset is 0 because the warning concerns the opening line itself, not a translation below
// it.
void JudgeBlockNotClosed(std::size_t open_index, WarningList& warnings) {
  warnings.Add(WarningKind::kBlockNotClosed, open_index, 0);
}

// A negative open_index means that no block is open, and is stored as distance 0, which
// WarningText reads as a spaced "<<<". Otherwise a mark at index 12 with the block opened at 9
// stores 3, and WarningText subtracts it to name the opening line.
void JudgeSpacedBlockMark(std::size_t mark_index, std::ptrdiff_t open_index, WarningList& warnings) {
  warnings.AddSpacedBlockMark(mark_index, open_index < 0 ? 0 : mark_index - static_cast<std::size_t>(open_index));
}

// One replacement can earn several warnings, added in the order of the table. The possible test
// comes first and needs no code page; deserved is asked only when it passes.
void JudgeReplacement(const Replacement& replacement, const CodePage& code_page, WarningList& warnings) {
  const std::size_t line_index = replacement.line_index;
  const std::size_t below = replacement.translation_offset;
  for (const ReplacementRule& rule : kReplacementRules) {
    if (!rule.possible(replacement) || !rule.deserved(replacement, code_page)) continue;
    // This kind alone needs both texts again at printing, so it goes through the call that copies
    // them.
    if (rule.kind == WarningKind::kCodesDiffer) {
      warnings.AddCodesDiffer(line_index, replacement.replaced, replacement.translation, code_page, below);
    } else {
      warnings.Add(rule.kind, line_index, below);
    }
  }
}

const char* WarningSummaryEnglish(WarningKind kind) noexcept {
  using i18n::TranslateLater;
  switch (kind) {
  case WarningKind::kNothingToReplace:
    return TranslateLater("a translation below a line with no text between its tags");
  case WarningKind::kNotFound: return TranslateLater("a translation whose text to replace occurs nowhere in its line");
  case WarningKind::kBlankTranslation: return TranslateLater("a blank line taken as an empty translation");
  case WarningKind::kNoClosingTag:
    return TranslateLater("a merge into a line that has no closing tag (an entry written over several lines)");
  case WarningKind::kMarkupChanged: return TranslateLater("a merge that changed the markup of its line");
  case WarningKind::kCodesDiffer:
    return TranslateLater("a translation that does not keep the game codes of the text it replaces (colour codes "
                          "%c[...], the \\n escape, $$KEY$$ names, printf conversions such as %s, variables "
                          "such as $location; the colour prefixes $clr_1, $clr_2 may be left out), naming those "
                          "missing and added");
  case WarningKind::kBareAmpersand:
    return TranslateLater("a translation holding a bare & (one that begins no entity or character reference, "
                          "which XML tools refuse)");
  case WarningKind::kCopiedEnglish:
    return TranslateLater("a translation line that is the English prose it replaces, copied unchanged (names and "
                          "model numbers are not taken for copies)");
  case WarningKind::kWrittenInside:
    return TranslateLater("a block that holds only lines of its entry, fewer of them: lines written inside the "
                          "entry that the block replaced");
  case WarningKind::kBlockNotClosed: return TranslateLater("a <<< that no >>> closes before the next <<<");
  case WarningKind::kSpacedBlockMark:
    return TranslateLater("a <<< or >>> line with white space after it (spaces, tabs, full-width or no-break "
                          "spaces), which marks no block");
  case WarningKind::kMarkedForReview: return TranslateLater("a translation marked (fuzzy) for review by orvane-page");
  }
  // The switch has no default, so a compiler that checks switches over enumerations can point out
  // a new kind without a summary. This line serves values outside the cases.
  return "";
}

const char* Utf8WarningSummaryEnglish() noexcept { return i18n::TranslateLater("UTF-8 input that is not valid UTF-8"); }

// The three counts are put into words separately, since one plural lookup can choose its form for
// one number only. In English, 1200, 1 and 0 give "1200 lines read, 1 translation merged, 0 not
// applied".
std::string SummaryText(std::size_t lines, std::size_t merged, std::size_t not_applied) {
  // The narrower type serves only to choose the plural form; the digits shown come from the full
  // count.
  const auto form = [](std::size_t n) { return static_cast<unsigned long>(n); };
  return Format(
      Translate("%1, %2, %3"),
      {Format(TranslatePlural("%1 line read", "%1 lines read", form(lines)), {std::to_string(lines)}),
       Format(TranslatePlural("%1 translation merged", "%1 translations merged", form(merged)),
              {std::to_string(merged)}),
       Format(TranslatePlural("%1 not applied", "%1 not applied", form(not_applied)), {std::to_string(not_applied)})});
}

std::string WarningText(std::size_t line_number, const Warning& warning) {
  const std::string line = std::to_string(line_number + warning.translation_offset);
  const char* pattern = "";
  switch (warning.kind) {
  case WarningKind::kNothingToReplace:
    pattern = Translate("translation on line %1 was not applied: this line has no text to replace");
    break;
  case WarningKind::kNotFound:
    pattern = Translate("translation on line %1 was not applied: the text to replace could not be located in this "
                        "line (markup before \"<text>\" or after its closing tag?)");
    break;
  case WarningKind::kBlankTranslation:
    pattern =
        Translate("line %1 is blank, so it was taken as an empty translation and the text of this line was removed");
    break;
  case WarningKind::kNoClosingTag:
    pattern = Translate("this line has no closing tag, so line %1 replaced everything after \"<text>\" (does the "
                        "entry go on over several lines?)");
    break;
  case WarningKind::kMarkupChanged: pattern = Translate("merging line %1 changed the markup of this line"); break;
  case WarningKind::kBareAmpersand:
    pattern = Translate("line %1 holds a bare \"&\" (one that begins none of XML's entities &amp; &lt; &gt; &quot; "
                        "&apos; and no character reference such as &#38;), which XML tools refuse in the table; write "
                        "it as &amp;");
    break;
  case WarningKind::kCopiedEnglish:
    pattern = Translate("line %1 is the English text it replaces, copied unchanged: is it still to be translated?");
    break;
  case WarningKind::kWrittenInside:
    pattern = Translate("the block from line %1 holds only lines of this entry, which has more: the lines written "
                        "inside the entry were replaced by it (does the translation belong in the block?)");
    break;
  case WarningKind::kBlockNotClosed:
    return Format(
        Translate(
            "no \">>>\" line closes this \"<<<\" before the next \"<<<\" and within %1 MiB of the "
            "entry above it, so it was kept as an ordinary line and the entry was merged as if it were not there"),
        {std::to_string(kBlockBytes >> 20)});
  case WarningKind::kSpacedBlockMark:
    if (warning.open_above == 0) {
      return Translate("this line is \"<<<\" with white space after it, so it opens no block: it and the lines "
                       "below it are kept as ordinary lines (remove the white space after \"<<<\")");
    }
    return Format(Translate("this line is \">>>\" with white space after it, so it does not close the block that "
                            "line %1 opens (remove the white space after \">>>\")"),
                  {std::to_string(line_number - warning.open_above)});
  case WarningKind::kMarkedForReview:
    return Format(Translate("line %1 is marked %2 for review: the English text changed after it was translated; "
                            "check the translation and remove the mark"),
                  {line, std::string(kReviewMark)});
  case WarningKind::kCodesDiffer: {
    // The lists of codes are not stored in the warning but worked out here from the kept texts, so
    // the WarningList must not have been cleared yet.
    const CodeDifference difference =
        CompareGameCodes(warning.replaced, warning.translation, CodePage::FromNumber(warning.code_page));
    const std::string missing = JoinCodes(difference.missing);
    const std::string added = JoinCodes(difference.added);
    if (added.empty()) {
      pattern = Translate("line %1 does not keep the game codes of the text it replaced: missing %2");
    } else if (missing.empty()) {
      pattern = Translate("line %1 does not keep the game codes of the text it replaced: added %3");
    } else {
      pattern = Translate("line %1 does not keep the game codes of the text it replaced: missing %2, added %3");
    }
    // All three values are passed whichever pattern was chosen, so %3 keeps its meaning in the
    // pattern that has no %2.
    return Format(pattern, {line, missing, added});
  }
  }
  return Format(pattern, {line});
}

std::string FormatWarning(std::string_view file_name, std::size_t line_number, const Warning& warning) {
  const std::string text = WarningText(line_number, warning);
  // "FILE:LINE: warning: " stays as it is in every language: editors and
  // scripts read it.
  std::string message(file_name);
  message += ':';
  message += std::to_string(line_number);
  message += ": warning: ";
  message += text;
  message += '\n';
  return message;
}

std::string FormatUtf8Warning(std::string_view file_name, std::size_t line_number, std::size_t column,
                              unsigned char byte, std::string_view guessed_over) {
  // "0x", two digits and the closing zero take 5 of the 8 bytes, as a byte never needs more than
  // two hexadecimal digits.
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(byte));
  // An empty guessed_over selects the general advice to name the encoding; otherwise it is the
  // encoding suggested, which the pattern uses twice.
  const std::string text =
      guessed_over.empty()
          ? Format(Translate("the input is not valid UTF-8 (byte %1 at column %2); name its encoding with --encoding, "
                             "for instance --encoding=cp932 for Shift_JIS"),
                   {hex, std::to_string(column)})
          : Format(Translate("the input was read as UTF-8, as its start is, but byte %1 at column %2 is not UTF-8; "
                             "if the text is in %3, give --encoding=%3"),
                   {hex, std::to_string(column), guessed_over});
  return std::string(file_name) + ":" + std::to_string(line_number) + ": warning: " + text + "\n";
}

// Returns a name without control characters unchanged, even if it holds spaces or quotes. Any
// other is written in shell quoting, with control characters as $'...' escapes: an a, a newline
// and a b become 'a'$'\n''b', which stays on one line.
std::string QuoteName(std::string_view name) {
  const auto is_control = [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, so names
    // in UTF-8 would be taken for control characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  };
  bool plain = true;
  for (char c : name) plain = plain && !is_control(c);
  if (plain) return std::string(name);

  std::string quoted = "'";
  for (char c : name) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so this closes them, adds an escaped
      // quote and opens them again.
      quoted += "'\\''";
    } else if (!is_control(c)) {
      quoted += c;
    } else {
      quoted += "'$'\\";
      switch (c) {
      case '\a': quoted += 'a'; break;
      case '\b': quoted += 'b'; break;
      case '\t': quoted += 't'; break;
      case '\n': quoted += 'n'; break;
      case '\v': quoted += 'v'; break;
      case '\f': quoted += 'f'; break;
      case '\r': quoted += 'r'; break;
      default: {
        // Three octal digits and the closing zero fill the buffer exactly; byte 0x1B becomes 033
        // and 0x7F becomes 177.
        char octal[4];
        std::snprintf(octal, sizeof octal, "%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
        quoted += octal;
        break;
      }
      }
      // The first quote ends the $'...' part and the second reopens plain quoting for what
      // follows. After a control character at the end of the name this leaves an empty pair, which
      // adds nothing to the name.
      quoted += "''";
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace orvane::cli
