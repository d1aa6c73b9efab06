// Writes a manual page from its template with the lists the programs hold
// filled in from their tables, so that no page types a list out again.
//
// In TEMPLATE, a line "%ENCODING_LIST%" followed by the list's last mark
// (";" or "。") becomes the list of encoding names in roff, one name a
// line; a line "%WARNING_LIST%" becomes the sentence of what the warnings
// are about (kWarningKinds), as --help gives it, in the language of
// CATALOGUE (a .po file) when one is given, else in English.
//
// usage: make_manual TEMPLATE OUT [CATALOGUE]
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostics.h"
#include "core/code_page.h"

namespace {

constexpr std::string_view kEncodingMarker = "%ENCODING_LIST%";
constexpr std::string_view kWarningMarker = "%WARNING_LIST%";

// A string of a .po file, "..." with its escapes undone.
std::string Unquoted(std::string_view quoted) {
  std::string text;
  for (std::size_t k = 1; k + 1 < quoted.size(); ++k) {
    if (quoted[k] == '\\' && k + 2 < quoted.size()) {
      const char next = quoted[++k];
      text += next == 'n' ? '\n' : next;
    } else {
      text += quoted[k];
    }
  }
  return text;
}

// The translations of a catalogue, by their English: single-line msgid and
// msgstr entries, which is how the lists' texts stand in it.
std::map<std::string, std::string> ReadCatalogue(const char* path) {
  std::map<std::string, std::string> translations;
  std::ifstream in(path, std::ios::binary);
  std::string english;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("msgid \"")) english = Unquoted(std::string_view(line).substr(6));
    if (line.starts_with("msgstr \"") && line.size() > 9)
      translations[english] = Unquoted(std::string_view(line).substr(7));
  }
  return translations;
}

// "%1" and "%2" of `pattern` replaced.
std::string Fill(std::string pattern, const std::string& first, const std::string& second = {}) {
  pattern.replace(pattern.find("%1"), 2, first);
  if (const std::size_t at = pattern.find("%2"); at != std::string::npos) pattern.replace(at, 2, second);
  return pattern;
}

// The sentence of what the warnings are about, as roff text: a backslash
// written as \e, and no line that begins with a control character.
std::string WarningSentence(const std::map<std::string, std::string>& catalogue) {
  const auto translate = [&](const std::string& english) {
    const auto found = catalogue.find(english);
    if (!catalogue.empty() && found == catalogue.end()) throw std::runtime_error("no translation of: " + english);
    return found == catalogue.end() ? english : found->second;
  };
  std::string list;
  for (const orvane::cli::WarningKind kind : orvane::cli::kWarningKinds) {
    const std::string summary = translate(orvane::cli::WarningSummaryEnglish(kind));
    list = list.empty() ? summary : Fill(translate("%1; %2"), list, summary);
  }
  list = Fill(translate("%1."), Fill(translate("%1; %2"), list, translate(orvane::cli::Utf8WarningSummaryEnglish())));
  std::string roff;
  for (const char c : list) {
    if (c == '\\') {
      roff += "\\e";
    } else {
      roff += c;
    }
  }
  if (roff.starts_with('.') || roff.starts_with('\'')) roff.insert(0, "\\&");
  return roff + "\n";
}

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
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: make_manual TEMPLATE OUT [CATALOGUE]\n";
    return 2;
  }
  std::map<std::string, std::string> catalogue;
  if (argc == 4) catalogue = ReadCatalogue(argv[3]);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_manual: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string page;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kEncodingMarker)) {
      page += RoffList(std::string_view(line).substr(kEncodingMarker.size()));
    } else if (line == kWarningMarker) {
      try {
        page += WarningSentence(catalogue);
      } catch (const std::exception& error) {
        std::cerr << "make_manual: " << argv[3] << ": " << error.what() << "\n";
        return 1;
      }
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
