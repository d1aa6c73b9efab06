// The page the benchmarks merge and the timing scripts write out (make_page):
// one generator, so that every figure is of the same kind of text.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace orvane_bench {

enum class Encoding { kShiftJis, kUtf8 };

namespace detail {

struct JapaneseWord {
  const char* shift_jis;
  const char* utf8;
};

// Words of the kind the game's tables hold, as bytes in each encoding. Two of
// them (ナイフ, ライフル) hold 0x83 0x74, whose second byte is a 't'.
constexpr JapaneseWord kJapanese[] = {
    {"\x83\x8B\x81\x5B\x83\x4A\x81\x5B", "\xE3\x83\xAB\xE3\x83\xBC\xE3\x82\xAB\xE3\x83\xBC"},
    {"\x82\xC9", "\xE3\x81\xAB"},
    {"\x8F\x50\x82\xED\x82\xEA\x82\xBD", "\xE8\xA5\xB2\xE3\x82\x8F\xE3\x82\x8C\xE3\x81\x9F"},
    {"\x83\x54\x83\x43\x83\x54\x83\x62\x83\x4A\x81\x5B",
     "\xE3\x82\xB5\xE3\x82\xA4\xE3\x82\xB5\xE3\x83\x83\xE3\x82\xAB\xE3\x83\xBC"},
    {"\x82\xCC", "\xE3\x81\xAE"},
    {"\x8C\x51\x82\xEA", "\xE7\xBE\xA4\xE3\x82\x8C"},
    {"\x82\xAA", "\xE3\x81\x8C"},
    {"\x8A\xEF\x8F\x50", "\xE5\xA5\x87\xE8\xA5\xB2"},
    {"\x82\xB5\x82\xC4\x82\xAB\x82\xBD", "\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8D\xE3\x81\x9F"},
    {"\x95\x90\x8A\xED", "\xE6\xAD\xA6\xE5\x99\xA8"},
    {"\x92\x65\x96\xF2", "\xE5\xBC\xBE\xE8\x96\xAC"},
    {"\x82\xF0", "\xE3\x82\x92"},
    {"\x8F\x43\x97\x9D", "\xE4\xBF\xAE\xE7\x90\x86"},
    {"\x95\xBA\x8E\x6D", "\xE5\x85\xB5\xE5\xA3\xAB"},
    {"\x92\x6E\x90\x7D", "\xE5\x9C\xB0\xE5\x9B\xB3"},
    {"\x8F\xEE\x95\xF1", "\xE6\x83\x85\xE5\xA0\xB1"},
    {"\x8A\xEB\x8C\xAF\x82\xC8", "\xE5\x8D\xB1\xE9\x99\xBA\xE3\x81\xAA"},
    {"\x83\x5D\x81\x5B\x83\x93", "\xE3\x82\xBE\xE3\x83\xBC\xE3\x83\xB3"},
    {"\x8A\xEE\x92\x6E", "\xE5\x9F\xBA\xE5\x9C\xB0"},
    {"\x83\x65\x83\x58\x83\x67", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
    {"\x83\x69\x83\x43\x83\x74", "\xE3\x83\x8A\xE3\x82\xA4\xE3\x83\x95"},
    {"\x83\x89\x83\x43\x83\x74\x83\x8B", "\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x95\xE3\x83\xAB"},
    {"\x93\xC1\x8E\xEA", "\xE7\x89\xB9\xE6\xAE\x8A"},
    {"\x95\x94\x91\xE0", "\xE9\x83\xA8\xE9\x9A\x8A"},
    {"\x82\xCD", "\xE3\x81\xAF"},
    {"\x91\xD2\x82\xC4", "\xE5\xBE\x85\xE3\x81\xA6"},
    {"\x81\x75\x83\x7B\x83\x41\x81\x76", "\xE3\x80\x8C\xE3\x83\x9C\xE3\x82\xA2\xE3\x80\x8D"},
};
constexpr JapaneseWord kFullStop = {"\x81\x42", "\xE3\x80\x82"};
constexpr JapaneseWord kComma = {"\x81\x41", "\xE3\x80\x81"};

constexpr const char* kEnglish[] = {
    "the",     "a",       "of",       "to",      "and",       "in",     "stalker",    "mutant", "weapon", "ammo",
    "zone",    "anomaly", "artifact", "bandits", "attacked",  "our",    "camp",       "near",   "Rostok", "north",
    "of",      "the",     "bar",      "repair",  "rifle",     "knife",  "scientists", "need",   "help",   "with",
    "their",   "bunker",  "watch",    "out",     "for",       "snorks", "emission",   "is",     "coming", "find",
    "shelter", "trader",  "pays",     "well",    "documents", "stolen",
};

}  // namespace detail

// A string table as the wiki holds it, of at least `bytes` bytes: each
// entry's "<text>" line has the translation on the line below it, except
// for a tenth of them that nobody translated yet; some entries carry an
// empty text. Every line ends with `line_break`.
inline std::string MakePage(Encoding encoding, std::size_t bytes, std::string_view line_break = "\n") {
  using namespace detail;
  std::mt19937 random(1252);
  auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  auto japanese = [encoding](const JapaneseWord& word) {
    return encoding == Encoding::kShiftJis ? word.shift_jis : word.utf8;
  };
  std::string page;
  page.reserve(bytes + 4096);
  page += "<?xml version=\"1.0\"?>";
  page += line_break;
  page += "<string_table>";
  page += line_break;
  for (std::size_t entry = 0; page.size() < bytes; ++entry) {
    page += "  <string id=\"st_item_";
    page += std::to_string(entry);
    page += below(2) == 0 ? "_name\">" : "_descr\">";
    page += line_break;
    page += "    <text>";
    const std::size_t words = below(20) == 0 ? 0 : 2 + below(below(4) == 0 ? 60 : 12);
    for (std::size_t w = 0; w < words; ++w) {
      if (w > 0) page += ' ';
      page += kEnglish[below(std::size(kEnglish))];
    }
    if (words > 0) page += '.';
    page += "</text>";
    page += line_break;
    if (below(10) != 0) {
      page += "    ";
      const std::size_t parts = 1 + words + below(4);
      for (std::size_t p = 0; p < parts; ++p) {
        page += japanese(kJapanese[below(std::size(kJapanese))]);
        if (p + 1 < parts && below(8) == 0) page += japanese(kComma);
      }
      page += japanese(kFullStop);
      page += line_break;
    }
    page += "  </string>";
    page += line_break;
  }
  page += "</string_table>";
  page += line_break;
  return page;
}

}  // namespace orvane_bench
