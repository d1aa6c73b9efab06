#include <windows.h>

#include <algorithm>
#include <climits>
#include <new>

#include "cli/transcode.h"

namespace orvane::cli {
namespace {

// One conversion through UTF-16; false when a byte or a character has no
// exact counterpart.
bool Convert(std::string_view bytes, unsigned from_code_page, unsigned to_code_page, std::string& out) {
  out.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > INT_MAX / 2) throw std::bad_alloc();
  const int length = static_cast<int>(bytes.size());
  const int wide_length = ::MultiByteToWideChar(from_code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (wide_length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  ::MultiByteToWideChar(from_code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), wide_length);
  // The Windows pages leave some bytes undefined and yet take them to the C1
  // controls U+0080-U+009F, which only the ISO 8859 pages define.
  const bool iso_8859 = from_code_page >= 28591 && from_code_page <= 28606;
  if (from_code_page != CP_UTF8 && !iso_8859 &&
      std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c >= 0x80 && c <= 0x9F; })) {
    return false;
  }
  if (from_code_page != CP_UTF8) {
    // Some pages take bytes they do not define to stand-ins (us-ascii drops
    // the high bit): a byte is a character only when it comes back as itself.
    BOOL lossy = FALSE;
    const int back_length = ::WideCharToMultiByte(from_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length,
                                                  nullptr, 0, nullptr, &lossy);
    if (lossy || back_length != length) return false;
    std::string back(static_cast<std::size_t>(back_length), '\0');
    ::WideCharToMultiByte(from_code_page, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length, back.data(), back_length,
                          nullptr, &lossy);
    if (lossy || back != bytes) return false;
  }
  // UTF-8 takes no best-fit flag and no default character.
  const bool to_utf8 = to_code_page == CP_UTF8;
  const DWORD flags = to_utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  const int out_length = ::WideCharToMultiByte(to_code_page, flags, wide.data(), wide_length, nullptr, 0, nullptr,
                                               to_utf8 ? nullptr : &used_default);
  if (out_length <= 0 || used_default) return false;
  out.resize(static_cast<std::size_t>(out_length));
  ::WideCharToMultiByte(to_code_page, flags, wide.data(), wide_length, out.data(), out_length, nullptr,
                        to_utf8 ? nullptr : &used_default);
  return !used_default;
}

}  // namespace

Transcoded Transcode(std::string_view bytes, unsigned from_code_page, unsigned to_code_page) {
  Transcoded result;
  if (Convert(bytes, from_code_page, to_code_page, result.text)) return result;
  // Line by line, to name the first line that does not convert.
  std::size_t line_index = 0;
  std::size_t start = 0;
  std::string line_out;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (!Convert(bytes.substr(start, end - start), from_code_page, to_code_page, line_out)) break;
    start = end + 1;
    ++line_index;
  }
  result.bad_line_index = line_index;
  return result;
}

}  // namespace orvane::cli
