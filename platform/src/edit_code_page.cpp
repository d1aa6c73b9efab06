// The code page the edit box's bytes cross in, and what the box says when a
// text cannot cross: the same on every window system. The backends do the
// conversions.
#include <cstdio>
#include <string>

#include "common.h"
#include "i18n/messages.h"
#include "platform/classlib.h"

namespace platform::detail {

using orvane::i18n::Format;
using orvane::i18n::Translate;

UINT EditCodePage::HandOver(UINT system_code_page, EditTextEncoder& text) {
  in_utf8_ = false;
  // The system's code page whenever the text fits it: the merge counts
  // bytes, and a text it has always merged must come out as it always has.
  if (text.Encode(system_code_page)) return system_code_page;
  // The box holds Unicode and its bytes go nowhere but back into it, so a
  // text the code page cannot hold crosses in UTF-8 instead of being refused.
  if (system_code_page != kUtf8CodePage && text.Encode(kUtf8CodePage)) {
    in_utf8_ = true;
    return kUtf8CodePage;
  }
  text.Refuse(kUtf8CodePage);
  RefuseText(kUtf8CodePage);
}

void RefuseCharacter(std::size_t line, std::string_view character_utf8, char32_t code_point, UINT code_page) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code_point));
  const char* sentence = Translate("Line %1 holds the character \"%2\" (U+%3), which code page %4 cannot represent, "
                                   "so the text cannot be read in it. Nothing was changed.");
  throw TextConversionError(Format(sentence, {std::to_string(line), character_utf8, hex, std::to_string(code_page)}));
}

void RefuseText(UINT code_page) {
  throw TextConversionError(
      Format(Translate("The text cannot be read in code page %1. Nothing was changed."), {std::to_string(code_page)}));
}

void RefuseCutCharacter(UINT code_page) {
  throw TextConversionError(Format(Translate("The new text ends in the middle of a character of code page %1, so it "
                                             "was not put in the box. Nothing was changed."),
                                   {std::to_string(code_page)}));
}

void RefuseInvalidBytes(UINT code_page) {
  throw TextConversionError(Format(Translate("The new text holds bytes that are not valid in code page %1, so it was "
                                             "not put in the box. Nothing was changed."),
                                   {std::to_string(code_page)}));
}

void RefuseNul(std::size_t line) {
  throw TextConversionError(Format(Translate("Line %1 of the new text holds a NUL character, which a Windows edit box "
                                             "cannot hold, so the text was not put in the box. Nothing was changed."),
                                   {std::to_string(line)}));
}

void RefuseMissingConverter(UINT code_page) {
  throw TextConversionError(
      Format(Translate("Code page %1 has no converter on this system, so the text cannot be handed over in it."),
             {std::to_string(code_page)}));
}

}  // namespace platform::detail

UINT CEdit::GetTextCodePage() const { return platform::detail::EditTextCodePage(m_hWnd); }

std::string_view CEdit::GetTextBytes(std::string_view& lineBreak) const {
  return platform::detail::EditTextBytes(m_hWnd, lineBreak);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<LPARAM>(nStartChar)), nEndChar);
  if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::ReplaceSel(LPCTSTR text, std::size_t byteLength, BOOL bCanUndo) {
  platform::detail::ReplaceSelectionFromBytes(m_hWnd, std::string_view(text == nullptr ? "" : text, byteLength),
                                              bCanUndo != FALSE);
}
