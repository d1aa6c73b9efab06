#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <new>

#include "cli/transcode.h"
#include "core/code_page.h"
#include "core/utf8_check.h"

namespace orvane::cli {
namespace {

// What iconv calls a page: the converters' name, or glibc's "CPnnn".
std::string IconvName(unsigned code_page) {
  if (code_page == 949) return "CP949";  // glibc has no "windows-949"
  const KnownEncoding* known = FindKnownEncoding(code_page);
  return known != nullptr ? std::string(known->converter_name) : "CP" + std::to_string(code_page);
}

std::size_t LineOf(std::string_view bytes, std::size_t offset) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

Transcoded Transcode(std::string_view bytes, unsigned from_code_page, unsigned to_code_page) {
  Transcoded result;
  if (from_code_page == 65001 && to_code_page == 65001) {
    if (const std::optional<std::size_t> bad = FirstInvalidUtf8(bytes)) {
      result.bad_line_index = LineOf(bytes, *bad);
      return result;
    }
    result.text.assign(bytes);
    return result;
  }
  const iconv_t converter = iconv_open(IconvName(to_code_page).c_str(), IconvName(from_code_page).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    if (errno == ENOMEM) throw std::bad_alloc();
    result.bad_line_index = 0;
    return result;
  }
  // Four bytes out for each byte in is enough for any of these pages.
  result.text.resize(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out = result.text.data();
  std::size_t out_left = result.text.size();
  const std::size_t converted = iconv(converter, &in, &in_left, &out, &out_left);
  // glibc counts characters it could only approximate; none may be.
  if (converted == static_cast<std::size_t>(-1) || converted > 0 || in_left > 0) {
    result.bad_line_index = LineOf(bytes, bytes.size() - in_left);
  } else if (iconv(converter, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
    result.bad_line_index = LineOf(bytes, bytes.size());
  }
  iconv_close(converter);
  result.text.resize(result.text.size() - out_left);
  return result;
}

}  // namespace orvane::cli
