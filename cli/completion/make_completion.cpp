// Writes a program's bash completion from its template, with the program's
// own table of options and the table of encodings filled in, so that the
// completion offers what the program takes and nothing typed out again.
//
// usage: make_completion PROGRAM TEMPLATE OUT   (PROGRAM: orvane-merge or orvane-page)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/page_command.h"
#include "core/code_page.h"

namespace {

using orvane::cli::KnownOption;
using orvane::cli::ValueKind;

void Append(std::string& words, std::string_view word) {
  if (!words.empty()) words += ' ';
  words += word;
}

// The names an encoding goes by in the list of names: its own, and the one
// its entry gives in parentheses ("cp932 (shift_jis)").
std::string EncodingNames() {
  std::string names;
  for (const orvane::KnownEncoding& encoding : orvane::KnownEncodings()) {
    Append(names, encoding.name);
    const std::string_view listed = encoding.listed_as;
    const std::size_t open = listed.find(" (");
    if (open != std::string_view::npos && listed.back() == ')') {
      const std::string_view alias = listed.substr(open + 2, listed.size() - open - 3);
      if (alias != encoding.name) Append(names, alias);
    }
  }
  return names;
}

void Replace(std::string& text, std::string_view key, const std::string& value) {
  const std::string marker = "@" + std::string(key) + "@";
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_completion PROGRAM TEMPLATE OUT\n";
    return 2;
  }
  const std::string_view program = argv[1];
  std::span<const KnownOption> options;
  if (program == "orvane-merge") {
    options = orvane::cli::MergeOptionTable();
  } else if (program == "orvane-page") {
    options = orvane::cli::PageOptionTable();
  } else {
    std::cerr << "make_completion: no options known for " << program << "\n";
    return 2;
  }
  std::string long_options, short_options, encoding_options, auto_encoding_options;
  for (const KnownOption& option : options) {
    const std::string name = std::string(option.long_name) + (option.takes_value ? "=" : "");
    Append(long_options, name);
    if (option.short_name != '\0') Append(short_options, std::string(1, option.short_name) + ":" + name);
    if (!option.takes_value) continue;
    if (option.value_kind == ValueKind::kEncoding) Append(encoding_options, option.long_name);
    if (option.value_kind == ValueKind::kEncodingOrAuto) Append(auto_encoding_options, option.long_name);
  }
  std::string function = "_" + std::string(program);
  for (char& c : function) {
    if (c == '-') c = '_';
  }

  std::ifstream in(argv[2], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "make_completion: cannot read " << argv[2] << "\n";
    return 1;
  }
  Replace(text, "PROGRAM", std::string(program));
  Replace(text, "FUNCTION", function);
  Replace(text, "LONG_OPTIONS", long_options);
  Replace(text, "SHORT_OPTIONS", short_options);
  Replace(text, "ENCODING_OPTIONS", encoding_options);
  Replace(text, "AUTO_ENCODING_OPTIONS", auto_encoding_options);
  Replace(text, "ENCODING_NAMES", EncodingNames());
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "make_completion: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
