// The encoding names written out for people, in --help (English and
// Japanese), docs/merging.md and both manual pages, held to the one table the
// program reads names with: every name they give is one it accepts, every
// name in brackets after another means the same code page, and every code
// page of the table is given, by name or inside a range such as
// "iso-8859-1..16".
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/code_page.h"
#include "process.h"

namespace {

using orvane::test::RunMerge;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text` from the first that holds `from` (exclusive) to the
// first after it that holds `to` (inclusive).
std::string Passage(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::size_t body = text.find('\n', start);
  const std::size_t end = text.find(to, body);
  if (body == std::string::npos || end == std::string::npos) return {};
  return text.substr(body + 1, text.find('\n', end) - body - 1);
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// A text's names as a stream of names, "(" and ")": the names inside
// brackets stand for the one before them.
using Tokens = std::vector<std::string>;

// Plain text (--help): everything but the joining words is a name.
Tokens PlainTokens(const std::string& passage) {
  static const std::vector<std::string> kWords = {"and",     "single-byte", "pages", "or",   "auto",
                                                  "guessed", "from",        "the",   "text", "below"};
  Tokens tokens;
  std::string word;
  auto flush = [&] {
    while (!word.empty() && word.back() == '.') word.pop_back();
    const bool digits = word.find_first_not_of("0123456789") == std::string::npos;
    if (!word.empty() && !digits && std::find(kWords.begin(), kWords.end(), word) == kWords.end()) {
      tokens.push_back(word);
    }
    word.clear();
  };
  for (char c : passage) {
    if (IsNameChar(c)) {
      word += c;
      continue;
    }
    flush();
    if (c == '(' || c == ')') tokens.emplace_back(1, c);
  }
  flush();
  return tokens;
}

// docs/merging.md's list: `name`/`alias`, ...
Tokens MarkdownTokens(const std::string& passage) {
  Tokens tokens;
  bool alias = false;
  for (std::size_t at = passage.find('`'); at != std::string::npos; at = passage.find('`', at)) {
    const std::size_t end = passage.find('`', at + 1);
    if (end == std::string::npos) break;
    const std::string name = passage.substr(at + 1, end - at - 1);
    if (name != "auto") {
      if (alias) tokens.emplace_back("(");
      tokens.push_back(name);
      if (alias) tokens.emplace_back(")");
    }
    alias = passage.compare(end + 1, 1, "/") == 0;
    at = end + 1;
  }
  return tokens;
}

// A manual page's list: the bold words of .B, .BR and .RB lines; prose
// lines between them say nothing about names.
Tokens RoffTokens(const std::string& passage) {
  Tokens tokens;
  std::istringstream lines(passage);
  for (std::string line; std::getline(lines, line);) {
    const bool b = line.rfind(".B ", 0) == 0, br = line.rfind(".BR ", 0) == 0, rb = line.rfind(".RB ", 0) == 0;
    if (!b && !br && !rb) continue;
    std::vector<std::string> words;
    std::string rest = line.substr(line.find(' ') + 1);
    for (std::size_t at = 0; at < rest.size();) {
      if (rest[at] == ' ') {
        ++at;
      } else if (rest[at] == '"') {
        const std::size_t end = rest.find('"', at + 1);
        words.push_back(rest.substr(at + 1, end - at - 1));
        at = end == std::string::npos ? rest.size() : end + 1;
      } else {
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        words.push_back(rest.substr(at, end - at));
        at = end;
      }
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
      const bool bold = b || (br && k % 2 == 0) || (rb && k % 2 == 1);
      if (bold) {
        if (words[k] != "auto") tokens.push_back(words[k]);
        continue;
      }
      for (char c : words[k]) {
        if (c == '(' || c == ')') tokens.emplace_back(1, c);
      }
    }
  }
  return tokens;
}

// The code pages a name or a range names: one, or its two ends.
struct Named {
  unsigned first = 0;
  unsigned last = 0;
};

std::optional<Named> Resolve(const std::string& name) {
  const std::size_t dots = name.find("..");
  if (dots == std::string::npos) {
    const auto page = orvane::CodePageForName(name);
    if (!page) return std::nullopt;
    return Named{*page, *page};
  }
  const std::string head = name.substr(0, dots);
  std::string tail = name.substr(dots + 2);
  // "iso-8859-1..16": the second end keeps the first's stem.
  if (!tail.empty() && tail.find_first_not_of("0123456789") == std::string::npos) {
    tail = head.substr(0, head.find_last_not_of("0123456789") + 1) + tail;
  }
  const auto first = orvane::CodePageForName(head);
  const auto last = orvane::CodePageForName(tail);
  if (!first || !last || *last < *first) return std::nullopt;
  return Named{*first, *last};
}

// What is wrong with a text's names, one line each.
std::vector<std::string> Faults(const Tokens& tokens) {
  std::vector<std::string> faults;
  std::vector<Named> named;
  std::optional<Named> before;
  std::string before_name;
  bool inside = false;
  for (const std::string& token : tokens) {
    if (token == "(" || token == ")") {
      inside = token == "(";
      continue;
    }
    const std::optional<Named> resolved = Resolve(token);
    if (!resolved) {
      faults.push_back("names " + token + ", which the program does not know");
    } else if (inside) {
      if (!before || before->first != resolved->first || before->last != resolved->last) {
        faults.push_back("gives " + token + " for " + before_name + ", another code page");
      }
    } else {
      before = resolved;
      before_name = token;
      named.push_back(*resolved);
    }
  }
  for (const orvane::KnownEncoding& encoding : orvane::KnownEncodings()) {
    bool given = false;
    for (const Named& n : named) given |= n.first <= encoding.code_page && encoding.code_page <= n.last;
    if (!given) faults.push_back("leaves out " + std::string(encoding.name));
  }
  return faults;
}

struct Text {
  std::string what;
  Tokens tokens;
};

std::vector<Text> Texts() {
  const std::string source = ORVANE_SOURCE_DIR;
  const std::string manual = ORVANE_MAN_DIR;
  auto help = [](std::vector<std::string> environment) {
    return RunMerge({"--help"}, {.environment = std::move(environment)}).out;
  };
  return {
      {"--help", PlainTokens(Passage(help({"LC_ALL=C.UTF-8"}), "--encoding=NAME", "auto"))},
      {"--help in Japanese", PlainTokens(Passage(help({"LC_ALL=ja_JP.UTF-8"}), "--encoding=NAME", "auto"))},
      {"docs/merging.md",
       MarkdownTokens(Passage(ReadFile(source + "/docs/merging.md"), "Only code pages it knows", ");"))},
      {"orvane-merge.1", RoffTokens(Passage(ReadFile(manual + "/man1/orvane-merge.1"), "-encoding= NAME", ".BR auto"))},
      {"ja/orvane-merge.1",
       RoffTokens(Passage(ReadFile(manual + "/ja/man1/orvane-merge.1"), "-encoding= NAME", ".BR auto"))},
  };
}

TEST(EncodingNames, EveryTextGivesTheTablesNames) {
  for (const Text& text : Texts()) {
    SCOPED_TRACE(text.what);
    // A list found at all: a passage that moved would leave nothing to check.
    EXPECT_GT(text.tokens.size(), 20u);
    for (const std::string& fault : Faults(text.tokens)) ADD_FAILURE() << text.what << " " << fault;
  }
}

// The checks themselves, on lists written wrong.
TEST(EncodingNames, FaultsFoundInListsWrittenWrong) {
  Tokens all;
  for (const orvane::KnownEncoding& encoding : orvane::KnownEncodings()) all.emplace_back(encoding.name);
  EXPECT_TRUE(Faults(all).empty());

  struct Case {
    const char* what;
    Tokens tokens;
    std::string fault;
  };
  const Case cases[] = {
      {"a name the table lacks", {"iso-8859-1..16", "koi8-t"}, "names koi8-t, which the program does not know"},
      {"an alias of another page",
       {"iso-8859-1..16", "cp936", "(", "big5", ")"},
       "gives big5 for cp936, another code page"},
      {"a range cut short", {"iso-8859-1..15"}, "leaves out iso-8859-16"},
      {"a range the wrong way round", {"iso-8859-16..1"}, "names iso-8859-16..1, which"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table's names, but its ISO pages as each case writes them.
    Tokens tokens = all;
    std::erase_if(tokens, [](const std::string& name) { return name.rfind("iso-8859-", 0) == 0; });
    tokens.insert(tokens.end(), c.tokens.begin(), c.tokens.end());
    const std::vector<std::string> faults = Faults(tokens);
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& fault) {
      return fault.rfind(c.fault, 0) == 0;
    })) << ::testing::PrintToString(faults);
  }
}

TEST(EncodingNames, RoffAndMarkdownListsReadAsWritten) {
  EXPECT_EQ(RoffTokens(".BR utf-8 ,\n.B cp932\n.RB ( shift_jis \", \" sjis ),\nprose\n.BR auto :\n"),
            (Tokens{"utf-8", "cp932", "(", "shift_jis", "sjis", ")"}));
  EXPECT_EQ(MarkdownTokens("(`auto`, `cp932`/`shift_jis`, `johab`);"),
            (Tokens{"cp932", "(", "shift_jis", ")", "johab"}));
}

}  // namespace
