// Writes the benchmarks' page to a file, for the scripts that time whole runs.
//   make_page OUT SIZE_MB [utf-8|cp932]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "page.h"

int main(int argc, char** argv) {
  const std::string_view encoding = argc > 3 ? argv[3] : "utf-8";
  char* end = nullptr;
  const double megabytes = argc > 2 ? std::strtod(argv[2], &end) : 0;
  // The argc test comes first because `end` is still null without a SIZE_MB; `!(megabytes > 0)`
  // also turns away NaN and an empty argument.
  if (argc < 3 || argc > 4 || *end != '\0' || !(megabytes > 0) || (encoding != "utf-8" && encoding != "cp932")) {
    std::fputs("usage: make_page OUT SIZE_MB [utf-8|cp932]\n", stderr);
    return 2;
  }
  // A fraction works: 0.5 asks for 524288 bytes, which the page slightly overshoots by finishing
  // its last entry.
  const std::string page =
      orvane_bench::MakePage(encoding == "cp932" ? orvane_bench::Encoding::kShiftJis : orvane_bench::Encoding::kUtf8,
                             static_cast<std::size_t>(megabytes * 1024 * 1024));
  std::FILE* out = std::fopen(argv[1], "wb");
  // Closing is checked too, since buffered bytes may fail to reach the disk only then.
  if (out == nullptr || std::fwrite(page.data(), 1, page.size(), out) != page.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
