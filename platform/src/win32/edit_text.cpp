// The edit control as the program sees it: bytes of the active code page,
// CR LF between lines. The wide text is converted once per change of the
// box, and the start of every line is kept with it, so a pass that reads
// every line costs one conversion.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "internal.h"

namespace platform::detail {
namespace {

// One edit control's text as last converted. A converted text has at least one line start, even
// when it is empty, so an empty line_starts marks an entry that was never filled.
struct Converted {
  std::string bytes;
  std::vector<std::size_t> line_starts;  // byte offset of each line
  UINT code_page = 0;
  std::size_t last_line = 0;  // lines are mostly read in order
};

// Entries are keyed by window handle, filled by Convert and erased by ForgetEditText. A reference
// to one stays valid while other windows come and go, because map nodes do not move.
std::map<HWND, Converted>& Cache() {
  static std::map<HWND, Converted> cache;
  return cache;
}

std::string HexCodePoint(char32_t code_point) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(code_point));
  return digits;
}

// Says which character of which line the code page cannot hold.
[[noreturn]] void ThrowUnrepresentable(const std::wstring& text, UINT code_page) {
  std::size_t line = 1;
  // The whole text has already failed to convert, so it is tried again one character at a time
  // until the one at fault turns up.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n') ++line;
    // A surrogate pair is tested as one character, since neither half can be converted alone.
    const std::size_t width = (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size()) ? 2 : 1;
    BOOL used_default = FALSE;
    const int got = ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text.data() + i, static_cast<int>(width),
                                          nullptr, 0, nullptr, &used_default);
    if (got == 0 || used_default) {
      // For the pair D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t code_point =
          width == 2 ? 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00) : text[i];
      throw TextConversionError("Line " + std::to_string(line) + " holds the character \"" +
                                Utf8FromWide(std::wstring_view(text.data() + i, width)) + "\" (U+" +
                                HexCodePoint(code_point) + "), which code page " + std::to_string(code_page) +
                                " cannot represent, so the text cannot be read in it. Nothing was changed.");
    }
    // Skips the second half of a pair; the loop's own increment covers the first.
    i += width - 1;
  }
  // Reached when each character converts alone although the whole text did not.
  throw TextConversionError("The text cannot be read in code page " + std::to_string(code_page) +
                            ". Nothing was changed.");
}

std::string ToCodePage(const std::wstring& text, UINT code_page) {
  if (text.empty()) return {};
  // UTF-8 holds every character; the flags below are refused for it.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  // For UTF-8 the pointer must be null as well, so used_default stays FALSE there.
  BOOL* used = utf8 ? nullptr : &used_default;
  const int length =
      ::WideCharToMultiByte(code_page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, used);
  if (length == 0 || used_default) ThrowUnrepresentable(text, code_page);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(code_page, flags, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                        used);
  if (used_default) ThrowUnrepresentable(text, code_page);
  return bytes;
}

// Returns the cached text, converting it again only when the entry is new or forgotten, or the
// active code page has changed. It cannot notice an edit by itself, so whatever changes the text
// must call ForgetEditText.
Converted& Convert(HWND edit) {
  Converted& converted = Cache()[edit];
  const UINT code_page = ::GetACP();
  if (converted.code_page == code_page && !converted.line_starts.empty()) return converted;
  const int length = ::GetWindowTextLengthW(edit);
  // The extra unit makes room for the terminator; the resize below cuts the string to the
  // characters really copied.
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  const int got = ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  // This may throw. The entry's fields are assigned only after it succeeds, so a failure leaves
  // them as they were and the next call tries again.
  std::string bytes = ToCodePage(text, code_page);
  std::vector<std::size_t> starts{0};
  // CR LF never holds the second byte of a double-byte character in the
  // code pages Windows uses as ANSI ones, so a byte search finds the breaks.
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) {
    starts.push_back(at + 2);
  }
  converted.bytes = std::move(bytes);
  converted.line_starts = std::move(starts);
  converted.code_page = code_page;
  converted.last_line = 0;
  return converted;
}

std::size_t LineLength(const Converted& text, std::size_t line) {
  const std::size_t end = line + 1 < text.line_starts.size() ? text.line_starts[line + 1] - 2 : text.bytes.size();
  return end - text.line_starts[line];
}

// Tries the line found last time, then the one after it, and only then searches all starts, so
// reading in order stays cheap. The starts must not be empty.
std::size_t LineOfByte(Converted& text, std::size_t offset) {
  const auto& starts = text.line_starts;
  const auto holds = [&](std::size_t line) {
    return starts[line] <= offset && (line + 1 == starts.size() || offset < starts[line + 1]);
  };
  if (text.last_line < starts.size() && holds(text.last_line)) return text.last_line;
  if (text.last_line + 1 < starts.size() && holds(text.last_line + 1)) return ++text.last_line;
  text.last_line =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  return text.last_line;
}

// Positions cross between the wide text and the bytes through the prefix
// before them.
std::size_t WideToByte(HWND edit, const Converted& text, std::size_t wide_offset) {
  if (wide_offset == 0) return 0;
  const int length = ::GetWindowTextLengthW(edit);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  wide.resize(
      static_cast<std::size_t>(std::max(::GetWindowTextW(edit, wide.data(), static_cast<int>(wide.size())), 0)));
  wide_offset = std::min(wide_offset, wide.size());
  // Only the size of the converted prefix is wanted, so there is no output buffer. In UTF-8, wide
  // offset 1 in "éa" becomes byte offset 2.
  const int bytes = ::WideCharToMultiByte(text.code_page, 0, wide.data(), static_cast<int>(wide_offset), nullptr, 0,
                                          nullptr, nullptr);
  return static_cast<std::size_t>(std::max(bytes, 0));
}

LPARAM ByteToWide(const Converted& text, LPARAM byte_offset) {
  // Zero needs no conversion, and negative values pass through unchanged because EM_SETSEL gives
  // -1 a meaning of its own.
  if (byte_offset <= 0) return byte_offset;
  const std::size_t offset = std::min(static_cast<std::size_t>(byte_offset), text.bytes.size());
  return ::MultiByteToWideChar(text.code_page, 0, text.bytes.data(), static_cast<int>(offset), nullptr, 0);
}

std::size_t CaretByte(HWND edit, const Converted& text) {
  DWORD start = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  // The start of the selection stands for the caret.
  return WideToByte(edit, text, start);
}

}  // namespace

bool IsEditControl(HWND hWnd) {
  // A class name too long for the buffer is cut to 15 characters, so it still cannot compare equal
  // to "Edit".
  wchar_t name[16] = {};
  return hWnd != nullptr && ::GetClassNameW(hWnd, name, 16) > 0 && ::lstrcmpiW(name, L"Edit") == 0;
}

void ForgetEditText(HWND edit) noexcept { Cache().erase(edit); }

// The reference points into the cache, so it must not be used after ForgetEditText has run for
// this window.
const std::string& EditBytes(HWND edit) { return Convert(edit).bytes; }

// Answers the edit messages with lines and offsets counted in bytes of the converted text. For
// other messages it sets `handled` to false and the caller must pass them on; the 0 returned then
// means nothing. Messages that need the converted text can throw TextConversionError.
LRESULT EditByteMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  switch (message) {
  case EM_GETLINECOUNT: return static_cast<LRESULT>(Convert(edit).line_starts.size());
  case EM_LINEINDEX: {
    Converted& text = Convert(edit);
    const auto line = static_cast<std::intptr_t>(wParam);
    // Line -1 asks for the line that holds the caret.
    if (line == -1) return static_cast<LRESULT>(text.line_starts[LineOfByte(text, CaretByte(edit, text))]);
    if (line < 0 || static_cast<std::size_t>(line) >= text.line_starts.size()) return -1;
    return static_cast<LRESULT>(text.line_starts[static_cast<std::size_t>(line)]);
  }
  case EM_LINEFROMCHAR: {
    Converted& text = Convert(edit);
    const auto offset = static_cast<std::intptr_t>(wParam);
    return static_cast<LRESULT>(
        LineOfByte(text, offset < 0 ? CaretByte(edit, text) : static_cast<std::size_t>(offset)));
  }
  case EM_LINELENGTH: {
    Converted& text = Convert(edit);
    const auto offset = static_cast<std::intptr_t>(wParam);
    // An offset equal to the size is still valid: it is the position after the last byte, on the
    // last line.
    if (offset > static_cast<std::intptr_t>(text.bytes.size())) return 0;
    return static_cast<LRESULT>(
        LineLength(text, LineOfByte(text, offset < 0 ? CaretByte(edit, text) : static_cast<std::size_t>(offset))));
  }
  case EM_GETLINE: {
    Converted& text = Convert(edit);
    if (wParam >= text.line_starts.size() || lParam == 0) return 0;
    auto* buffer = reinterpret_cast<char*>(lParam);
    WORD capacity = 0;
    // The caller puts the buffer's capacity in its first WORD, which must be read before the text
    // overwrites it. No terminator is written, so the returned count is the only sign of where the
    // line ends.
    std::memcpy(&capacity, buffer, sizeof capacity);
    const std::size_t count = std::min<std::size_t>(capacity, LineLength(text, wParam));
    std::memcpy(buffer, text.bytes.data() + text.line_starts[wParam], count);
    return static_cast<LRESULT>(count);
  }
  case EM_SETSEL: {
    // 0 and -1 are the same in bytes and in characters: selecting the whole
    // box must work when the code page cannot hold its text.
    if (static_cast<LPARAM>(wParam) <= 0 && lParam <= 0) return ::SendMessageW(edit, EM_SETSEL, wParam, lParam);
    const Converted& text = Convert(edit);
    return ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(ByteToWide(text, static_cast<LPARAM>(wParam))),
                          ByteToWide(text, lParam));
  }
  case EM_GETSEL: {
    const Converted& text = Convert(edit);
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto byte_start = static_cast<DWORD>(WideToByte(edit, text, start));
    const auto byte_end = static_cast<DWORD>(WideToByte(edit, text, end));
    // Either pointer may be null when the caller wants only the other position or the packed
    // result.
    if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = byte_start;
    if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = byte_end;
    // Each half of the packed result stops at 65535; larger positions reach the caller only
    // through the pointers.
    return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(byte_start, 0xFFFF), std::min<DWORD>(byte_end, 0xFFFF)));
  }
  default: handled = false; return 0;
  }
}

// Converts and checks the bytes completely before touching the window, so a text that is refused
// leaves the box and its cached conversion alone.
void SetTextFromBytes(HWND hWnd, std::string_view bytes) {
  const UINT code_page = ::GetACP();
  std::wstring wide;
  if (!bytes.empty()) {
    const int length = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                             static_cast<int>(bytes.size()), nullptr, 0);
    if (length == 0) {
      // Told apart for the message: whole characters but the last?
      const bool cut_short = ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes.back())) != 0 &&
                             ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                                   static_cast<int>(bytes.size() - 1), nullptr, 0) != 0;
      throw TextConversionError(
          cut_short ? "The new text ends in the middle of a character of code page " + std::to_string(code_page) +
                          ", so it was not put in the box. Nothing was changed."
                    : "The new text holds bytes that are not valid in code page " + std::to_string(code_page) +
                          ", so it was not put in the box. Nothing was changed.");
    }
    wide.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  }
  // The system's window text ends at its first NUL: rather than lose what
  // follows, the box keeps what it had.
  if (const std::size_t nul = wide.find(L'\0'); nul != std::wstring::npos) {
    const auto line = 1 + std::count(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(nul), L'\n');
    throw TextConversionError("Line " + std::to_string(line) +
                              " of the new text holds a NUL character, which a Windows edit box cannot hold, so "
                              "the text was not put in the box. Nothing was changed.");
  }
  // Forgotten before the change so that a handler running during SetWindowTextW does not read the
  // old text, and again afterwards so that nothing converted during the call is kept.
  ForgetEditText(hWnd);
  ::SetWindowTextW(hWnd, wide.c_str());
  ForgetEditText(hWnd);
}

}  // namespace platform::detail
