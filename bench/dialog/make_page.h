// The page both dialog benchmarks merge: 10 MB shaped like a game's string
// table, in UTF-8.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace orvane_bench {

constexpr std::size_t kPageBytes = 10u << 20;

// Entries shaped like a game's string table on the wiki: ids, English
// texts with colour codes and line-break escapes, most with a Japanese
// translation on the line below.
inline std::string MakePage() {
  static const char* const kWords[] = {"anomaly", "artefact", "detector", "stalker", "zone",   "bandit",
                                       "rifle",   "ammo",     "medkit",   "vodka",   "bunker", "radiation"};
  static const char* const kJapanese[] = {"アノマリー", "アーティファクト", "探知機", "ストーカー", "ゾーン",
                                          "盗賊",       "ライフル",         "弾薬",   "医療キット", "ウォッカ"};
  std::mt19937 random(20240501);
  std::string page = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string_table>\r\n";
  for (int id = 0; page.size() < kPageBytes; ++id) {
    page += "  <string id=\"st_item_" + std::to_string(id) + "_descr\">\r\n    <text>";
    const auto words = 3 + random() % 25;
    if (random() % 4 == 0) page += "%c[ui_gray_1]";
    for (unsigned w = 0; w < words; ++w) {
      page += kWords[random() % std::size(kWords)];
      page += w % 9 == 8 ? " \\n" : " ";
    }
    page += "</text>\r\n";
    if (random() % 8 != 0) {
      page += "    ";
      const auto phrases = 2 + random() % 12;
      for (unsigned p = 0; p < phrases; ++p) {
        page += kJapanese[random() % std::size(kJapanese)];
        page += p % 3 == 2 ? "。" : "の";
      }
      page += "\r\n";
    }
    page += "  </string>\r\n";
  }
  page += "</string_table>";
  return page;
}

}  // namespace orvane_bench
