#include <windows.h>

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
