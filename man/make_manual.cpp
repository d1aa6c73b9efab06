// Writes a manual page from its template with the list of encoding names
// filled in from the table the programs read names with, so that no page
// types the list out again.
//
// In TEMPLATE, a line "%ENCODING_LIST%" followed by the list's last mark
// (";" or "。") becomes the list in roff, one name a line.
//
// usage: make_manual TEMPLATE OUT
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_page.h"

namespace {

constexpr std::string_view kMarker = "%ENCODING_LIST%";

// "cp932 (shift_jis)" as ".B cp932" and ".RB ( shift_jis )MARK", a name
// alone as ".BR name MARK".
std::string RoffList(std::string_view last_mark) {
  const std::vector<std::string_view> entries = orvane::ListedEncodings();
  std::string roff;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::string_view entry = entries[k];
    const std::string mark(k + 1 < entries.size() ? std::string_view(",") : last_mark);
    const std::size_t open = entry.find(" (");
    if (open != std::string_view::npos && entry.back() == ')') {
      roff += ".B " + std::string(entry.substr(0, open)) + "\n";
      roff += ".RB ( " + std::string(entry.substr(open + 2, entry.size() - open - 3)) + " )" + mark + "\n";
    } else {
      roff += ".BR " + std::string(entry) + " " + mark + "\n";
    }
  }
  return roff;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_manual TEMPLATE OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_manual: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string page;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kMarker)) {
      page += RoffList(std::string_view(line).substr(kMarker.size()));
    } else {
      page += line + "\n";
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page;
  if (!out.flush()) {
    std::cerr << "make_manual: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
