// The edit control as the program sees it: bytes of the box's code page
// (EditCodePage), CR LF between lines. The wide text is converted once per
// change of the box, and the start of every line is kept with it, so a pass
// that reads every line costs one conversion.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"

namespace platform::detail {
namespace {

struct EditState {
  EditCodePage code_page_rule;  // outlives each conversion
  bool valid = false;
  UINT system_code_page = 0;  // GetACP() when converted
  EditTextIndex text;
};

std::map<HWND, EditState>& Edits() {
  static std::map<HWND, EditState> edits;
  return edits;
}

// UTF-8 holds every character but a lone surrogate, which it flags only
// when asked to; the best-fit flag is refused for it.
DWORD EncodeFlags(UINT code_page) { return code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS; }

// The bytes `wide` takes in `code_page`, or -1 when one of its characters
// has none there.
int EncodedLength(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return 0;
  BOOL used_default = FALSE;
  const int length =
      ::WideCharToMultiByte(code_page, EncodeFlags(code_page), wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                            nullptr, code_page == CP_UTF8 ? nullptr : &used_default);
  return length == 0 || used_default ? -1 : length;
}

bool TryToCodePage(std::wstring_view text, UINT code_page, std::string& bytes) {
  const int length = EncodedLength(text, code_page);
  if (length < 0) return false;
  bytes.assign(static_cast<std::size_t>(length), '\0');
  if (length > 0) {
    ::WideCharToMultiByte(code_page, EncodeFlags(code_page), text.data(), static_cast<int>(text.size()), bytes.data(),
                          length, nullptr, nullptr);
  }
  return true;
}

// Says which character of which line the code page cannot hold: the line
// first, then the character in it, a handful of conversions rather than
// one per character.
[[noreturn]] void RefuseUnrepresentable(std::wstring_view text, UINT code_page) {
  std::size_t line_number = 1;
  std::wstring_view line = text;
  for (std::size_t start = 0;;) {
    const std::size_t newline = text.find(L'\n', start);
    line = text.substr(start, newline == std::wstring_view::npos ? std::wstring_view::npos : newline - start);
    if (newline == std::wstring_view::npos || EncodedLength(line, code_page) < 0) break;
    start = newline + 1;
    ++line_number;
  }
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t width =
        IS_HIGH_SURROGATE(line[i]) && i + 1 < line.size() && IS_LOW_SURROGATE(line[i + 1]) ? 2 : 1;
    const std::wstring_view character = line.substr(i, width);
    if (EncodedLength(character, code_page) < 0) {
      const char32_t code_point = width == 2 ? 0x10000 + ((static_cast<char32_t>(line[i]) - 0xD800) << 10) +
                                                   (static_cast<char32_t>(line[i + 1]) - 0xDC00)
                                             : static_cast<char32_t>(line[i]);
      RefuseCharacter(line_number, Utf8FromWide(character), code_point, code_page);
    }
    i += width;
  }
  RefuseText(code_page);
}

std::wstring WindowTextOf(HWND hWnd) {
  const int length = ::GetWindowTextLengthW(hWnd);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  const int got = ::GetWindowTextW(hWnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

EditTextIndex& Convert(HWND edit) {
  EditState& state = Edits()[edit];
  const UINT system_code_page = SystemCodePage();
  if (state.valid && state.system_code_page == system_code_page) return state.text;
  struct Encoder final : EditTextEncoder {
    std::wstring text;
    std::string bytes;
    bool Encode(UINT code_page) override { return TryToCodePage(text, code_page, bytes); }
    void Refuse(UINT code_page) override { RefuseUnrepresentable(text, code_page); }
  } encoder;
  encoder.text = WindowTextOf(edit);
  const UINT code_page = state.code_page_rule.HandOver(system_code_page, encoder);
  state.text = EditTextIndex(std::move(encoder.bytes), code_page, "\r\n");
  state.system_code_page = system_code_page;
  state.valid = true;
  return state.text;
}

// Whether `bytes` are whole UTF-8 characters but for the first bytes of
// one at their end.
bool Utf8EndsInsideACharacter(std::string_view bytes) {
  std::size_t lead = bytes.size();
  std::size_t continuation = 0;
  while (lead > 0 && continuation < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0u) == 0x80u) {
    --lead;
    ++continuation;
  }
  if (lead == 0) return false;
  --lead;
  const auto first = static_cast<unsigned char>(bytes[lead]);
  const std::size_t length = first < 0xC2 ? 0 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF5 ? 4 : 0;
  if (length == 0 || continuation + 1 >= length) return false;
  if (continuation > 0) {
    // The second byte's range narrows after these leads (no overlong forms,
    // surrogates or code points past U+10FFFF).
    const auto second = static_cast<unsigned char>(bytes[lead + 1]);
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second > 0x9F) || (first == 0xF0 && second < 0x90) ||
        (first == 0xF4 && second > 0x8F)) {
      return false;
    }
  }
  return lead == 0 ||
         ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(lead), nullptr, 0) != 0;
}

// Whether `bytes` are whole characters of `code_page` but for the first
// bytes of one at their end: the refusal says which it was.
bool EndsInsideACharacter(std::string_view bytes, UINT code_page) {
  if (code_page == CP_UTF8) return Utf8EndsInsideACharacter(bytes);
  return ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes.back())) != 0 &&
         (bytes.size() == 1 || ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                                     static_cast<int>(bytes.size() - 1), nullptr, 0) != 0);
}

std::wstring WideFromBytes(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) return {};
  const int length =
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length == 0) {
    if (EndsInsideACharacter(bytes, code_page)) RefuseCutCharacter(code_page);
    RefuseInvalidBytes(code_page);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  // The system's window text ends at its first NUL: rather than lose what
  // follows, the box keeps what it had.
  if (const std::size_t nul = wide.find(L'\0'); nul != std::wstring::npos) {
    RefuseNul(
        1 + static_cast<std::size_t>(std::count(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(nul), L'\n')));
  }
  return wide;
}

// Text put into the box is read in the code page it last handed its text
// over in: the text given back is what came of it.
UINT IncomingCodePage(HWND hWnd) {
  if (!IsEditControl(hWnd)) return SystemCodePage();
  const auto found = Edits().find(hWnd);
  return found == Edits().end() ? SystemCodePage() : found->second.code_page_rule.Incoming(SystemCodePage());
}

// Positions cross between the wide text and the bytes through the prefix
// before them.
std::size_t WideToByte(HWND edit, const EditTextIndex& text, std::size_t wide_offset) {
  if (wide_offset == 0) return 0;
  const std::wstring wide = WindowTextOf(edit);
  wide_offset = std::min(wide_offset, wide.size());
  const int bytes = ::WideCharToMultiByte(text.code_page(), 0, wide.data(), static_cast<int>(wide_offset), nullptr, 0,
                                          nullptr, nullptr);
  return static_cast<std::size_t>(std::max(bytes, 0));
}

// The bytes are CR LF between lines, as the messages count.
LPARAM ByteToWide(const EditTextIndex& text, LPARAM byte_offset) {
  if (byte_offset <= 0) return byte_offset;
  const std::size_t offset = std::min(static_cast<std::size_t>(byte_offset), text.bytes().size());
  return ::MultiByteToWideChar(text.code_page(), 0, text.bytes().data(), static_cast<int>(offset), nullptr, 0);
}

std::size_t CaretByte(HWND edit, const EditTextIndex& text) {
  DWORD start = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return WideToByte(edit, text, start);
}

}  // namespace

bool IsEditControl(HWND hWnd) {
  wchar_t name[16] = {};
  return hWnd != nullptr && ::GetClassNameW(hWnd, name, 16) > 0 && ::lstrcmpiW(name, L"Edit") == 0;
}

void ForgetEditText(HWND edit) noexcept {
  const auto found = Edits().find(edit);
  if (found == Edits().end()) return;
  EditState& state = found->second;
  state.valid = false;
  state.text = EditTextIndex();
}

void ForgetEdit(HWND edit) noexcept { Edits().erase(edit); }

UINT EditTextCodePage(HWND edit) { return IsEditControl(edit) ? Convert(edit).code_page() : SystemCodePage(); }

const std::string& EditBytes(HWND edit) { return Convert(edit).bytes(); }

std::string_view EditTextBytes(HWND edit, std::string_view& line_break) {
  line_break = "\r\n";
  return IsEditControl(edit) ? std::string_view(EditBytes(edit)) : std::string_view();
}

LRESULT EditByteMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  if (IsEditTextMessage(message)) {
    EditTextIndex& text = Convert(edit);
    LRESULT result = 0;
    (void)AnswerEditTextMessage(
        text, message, wParam, lParam, [&] { return text.LineOfOffset(CaretByte(edit, text)); }, result);
    return result;
  }
  switch (message) {
  case EM_SETSEL: {
    // 0 and -1 are the same in bytes and in characters: selecting the whole
    // box must work when the code page cannot hold its text.
    if (static_cast<LPARAM>(wParam) <= 0 && lParam <= 0) return ::SendMessageW(edit, EM_SETSEL, wParam, lParam);
    const EditTextIndex& text = Convert(edit);
    return ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(ByteToWide(text, static_cast<LPARAM>(wParam))),
                          ByteToWide(text, lParam));
  }
  case EM_GETSEL: {
    const EditTextIndex& text = Convert(edit);
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto byte_start = static_cast<DWORD>(WideToByte(edit, text, start));
    const auto byte_end = static_cast<DWORD>(WideToByte(edit, text, end));
    if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = byte_start;
    if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = byte_end;
    return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(byte_start, 0xFFFF), std::min<DWORD>(byte_end, 0xFFFF)));
  }
  default: handled = false; return 0;
  }
}

void SetTextFromBytes(HWND hWnd, std::string_view bytes) {
  const std::wstring wide = WideFromBytes(bytes, IncomingCodePage(hWnd));
  ForgetEditText(hWnd);
  ::SetWindowTextW(hWnd, wide.c_str());
  ForgetEditText(hWnd);
}

}  // namespace platform::detail

namespace platform::detail {

// The control makes its own copies of the text it takes, and of what it
// replaces for its Undo: the bytes need not be held beside them.
void ReplaceSelectionFromBytes(HWND edit, std::string_view bytes, bool can_undo, std::string* let_go) {
  if (!IsEditControl(edit)) return;
  const std::wstring wide = WideFromBytes(bytes, IncomingCodePage(edit));
  if (let_go != nullptr) std::string().swap(*let_go);
  ForgetEditText(edit);
  ::SendMessageW(edit, EM_REPLACESEL, can_undo ? TRUE : FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  ForgetEditText(edit);
}

}  // namespace platform::detail
