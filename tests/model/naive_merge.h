// A slow, literal model of the code-page string operations and the merge,
// written on std::string so it shares no code with core/. Each function is
// the plain character walk from byte 0, one boundary at a time, with none of
// the shortcuts (memchr, memmem, boundary tracking, KMP, buffer reuse) that
// the real code takes. Tests and the fuzz target compare the two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_page.h"

namespace orvane::naive {

// Every character boundary of `text`: byte 0, then two bytes on after a lead
// byte and one byte on after any other byte. A lead byte in the last position
// is a boundary too; the walk ends there.
inline std::vector<std::size_t> Boundaries(std::string_view text, const CodePage& code_page) {
  std::vector<std::size_t> boundaries;
  for (std::size_t p = 0; p < text.size(); p += code_page.IsLeadByte(text[p]) ? 2u : 1u) {
    boundaries.push_back(p);
  }
  return boundaries;
}

inline std::ptrdiff_t Find(std::string_view text, std::string_view pattern, const CodePage& code_page) {
  for (std::size_t p : Boundaries(text, code_page)) {
    if (text.size() - p >= pattern.size() && text.substr(p, pattern.size()) == pattern) {
      return static_cast<std::ptrdiff_t>(p);
    }
  }
  return -1;
}

// A double-byte character never matches: its first byte is a lead byte,
// which no character below 0x80 equals in these code pages, and its second
// byte is never at a boundary.
inline std::ptrdiff_t FindChar(std::string_view text, char c, const CodePage& code_page) {
  for (std::size_t p : Boundaries(text, code_page)) {
    if (!code_page.IsLeadByte(text[p]) && text[p] == c) return static_cast<std::ptrdiff_t>(p);
  }
  return -1;
}

inline std::ptrdiff_t ReverseFind(std::string_view text, char c, const CodePage& code_page) {
  std::ptrdiff_t last = -1;
  for (std::size_t p : Boundaries(text, code_page)) {
    if (!code_page.IsLeadByte(text[p]) && text[p] == c) last = static_cast<std::ptrdiff_t>(p);
  }
  return last;
}

inline void Delete(std::string& s, std::ptrdiff_t index, std::ptrdiff_t count) {
  const auto length = static_cast<std::ptrdiff_t>(s.size());
  if (index < 0) index = 0;
  if (count < 0) count = 0;
  if (index >= length) return;
  if (index + count > length) count = length - index;
  if (count > 0) s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
}

inline void TrimLeft(std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && (s[n] == ' ' || (s[n] >= '\t' && s[n] <= '\r'))) ++n;
  s.erase(0, n);
}

// Counting pass and replacing pass in one: each search walks the rest of the
// string afresh from just past the previous occurrence.
inline std::ptrdiff_t Replace(std::string& s, std::string_view old_text, std::string_view new_text,
                              const CodePage& code_page) {
  if (old_text.empty()) return 0;
  std::string out;
  std::ptrdiff_t count = 0;
  std::size_t from = 0;
  for (;;) {
    const std::ptrdiff_t hit = Find(std::string_view(s).substr(from), old_text, code_page);
    if (hit < 0) break;
    out.append(s, from, static_cast<std::size_t>(hit));
    out.append(new_text);
    from += static_cast<std::size_t>(hit) + old_text.size();
    ++count;
  }
  out.append(s, from);
  s = out;
  return count;
}

inline std::string ExtractUntranslatedText(std::string line, const CodePage& code_page) {
  Delete(line, FindChar(line, '>', code_page) - 5, 6);
  const std::ptrdiff_t last_open = ReverseFind(line, '<', code_page);
  if (last_open >= 0) Delete(line, last_open, 7);
  TrimLeft(line);
  return line;
}

inline std::string MergeTranslationLine(std::string line, const std::string& translation, const CodePage& code_page) {
  const std::string untranslated = ExtractUntranslatedText(line, code_page);
  Replace(line, untranslated, translation, code_page);
  return line;
}

// Whether `line` is `mark` followed by one or more characters of white
// space and nothing else: the six single-byte ones, and U+3000 (and, in
// UTF-8, U+00A0) as the code page writes it.
inline bool IsSpacedMark(const std::string& line, const std::string& mark, const CodePage& code_page) {
  if (line.size() <= mark.size() || line.compare(0, mark.size(), mark) != 0) return false;
  std::vector<std::string> spaces = {" ", "\t", "\n", "\v", "\f", "\r"};
  if (code_page.number() == 65001) {
    spaces.push_back("\u3000");
    spaces.push_back("\u00a0");
  }
  if (code_page.number() == 932) spaces.push_back("\x81\x40");
  for (std::size_t p = mark.size(); p < line.size();) {
    bool matched = false;
    for (const std::string& space : spaces) {
      if (line.compare(p, space.size(), space) == 0) {
        p += space.size();
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

// A block fold, literally: the element of the "<text>" line `i` runs to
// the first line from there that holds a "<" after the tag (the "<text>"
// line itself, or one below it with no "<" before), which must begin
// "</text>"; the line below it is exactly "<<<", and a line exactly ">>>"
// follows before any other "<<<", all of it within `limit` bytes counting
// two for each break.
// Gives the folded lines and sets `end` to the line after ">>>"; gives
// nothing when there is no fold, and sets `unclosed` to the "<<<" line when
// it stood where a block would and nothing closed it in time. Adds to
// `spaced` a spaced "<<<" where that "<<<" would stand, and the first
// spaced ">>>" between a "<<<" there and the line that ends its block.
inline std::vector<std::string> FoldBlock(const std::vector<std::string>& lines, std::size_t i,
                                          const CodePage& code_page, std::size_t limit, std::size_t& end,
                                          std::ptrdiff_t& unclosed, std::set<std::size_t>* spaced = nullptr) {
  unclosed = -1;
  const std::string& first = lines[i];
  const auto tag = static_cast<std::size_t>(Find(first, "<text>", code_page));
  const std::string rest = first.substr(tag + 6);
  std::size_t close_line = i;
  std::size_t close = 0;
  const std::ptrdiff_t open = FindChar(rest, '<', code_page);
  if (open >= 0) {
    if (rest.compare(static_cast<std::size_t>(open), 7, "</text>") != 0) return {};
    close = tag + 6 + static_cast<std::size_t>(open);
  } else {
    for (close_line = i + 1;; ++close_line) {
      if (close_line >= lines.size()) return {};
      const std::ptrdiff_t at = FindChar(lines[close_line], '<', code_page);
      if (at < 0) continue;
      if (lines[close_line].compare(static_cast<std::size_t>(at), 7, "</text>") != 0) return {};
      close = static_cast<std::size_t>(at);
      break;
    }
  }
  if (close_line + 1 >= lines.size()) return {};
  if (lines[close_line + 1] != "<<<") {
    if (spaced != nullptr && IsSpacedMark(lines[close_line + 1], "<<<", code_page)) spaced->insert(close_line + 1);
    return {};
  }
  std::size_t bytes = 0;
  for (std::size_t k = i; k <= close_line + 1; ++k) bytes += lines[k].size() + 2;
  std::size_t e = close_line + 2;
  bool spaced_close = false;
  for (; e < lines.size() && lines[e] != ">>>" && lines[e] != "<<<"; ++e) {
    if (spaced != nullptr && !spaced_close && bytes <= limit && IsSpacedMark(lines[e], ">>>", code_page)) {
      spaced->insert(e);
      spaced_close = true;
    }
    bytes += lines[e].size() + 2;
  }
  if (e >= lines.size() || lines[e] == "<<<" || bytes + lines[e].size() + 2 > limit) {
    unclosed = static_cast<std::ptrdiff_t>(close_line + 1);
    return {};
  }
  std::vector<std::string> block(lines.begin() + static_cast<std::ptrdiff_t>(close_line + 2),
                                 lines.begin() + static_cast<std::ptrdiff_t>(e));
  if (block.empty()) block.emplace_back();
  block.front().insert(0, first.substr(0, tag + 6));
  block.back() += lines[close_line].substr(close);
  end = e + 1;
  return block;
}

// The pass with its two indexes, current line i and candidate j, and the
// block folds; the spaced marks of every "<<<" place it looks at go to
// `spaced`.
inline std::string ConvertLines(const std::vector<std::string>& lines, const CodePage& code_page,
                                std::size_t block_limit = std::size_t{8} << 20,
                                std::set<std::size_t>* spaced = nullptr) {
  std::string out;
  const auto n = static_cast<std::ptrdiff_t>(lines.size());
  for (std::ptrdiff_t i = 0, j = 1; i < n; ++i, ++j) {
    std::string current = lines[static_cast<std::size_t>(i)];
    if (Find(current, "<text>", code_page) >= 0 && j < n) {
      std::size_t end = 0;
      std::ptrdiff_t unclosed = -1;
      const std::vector<std::string> folded =
          FoldBlock(lines, static_cast<std::size_t>(i), code_page, block_limit, end, unclosed, spaced);
      if (!folded.empty()) {
        for (std::size_t k = 0; k < folded.size(); ++k) {
          out += folded[k];
          if (k + 1 < folded.size()) out += "\r\n";
        }
        if (static_cast<std::ptrdiff_t>(end) != n) out += "\r\n";
        i = static_cast<std::ptrdiff_t>(end) - 1;
        j = i + 1;
        continue;
      }
      std::string candidate = lines[static_cast<std::size_t>(j)];
      TrimLeft(candidate);
      if (!(candidate.size() >= 1 && candidate[0] == '<')) {
        current = MergeTranslationLine(current, candidate, code_page);
        ++i;
        ++j;
      }
    }
    out += current;
    if (i != n - 1) out += "\r\n";
  }
  return out;
}

}  // namespace orvane::naive
