// The searches and the merge take shortcuts: memchr and short compares with
// a boundary check afterwards, a tracker that avoids walking from byte 0 for
// each candidate, Knuth-Morris-Pratt once the compares pass a budget, a plain
// byte pre-filter that lets the pass skip lines, reused buffers. Here they
// must agree with a literal character walk (tests/core/naive_merge.h) over
// many generated strings whose bytes are drawn mostly from lead bytes and the
// bytes the merge looks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/byte_walk.h"
#include "core/code_page.h"
#include "core/mb_string.h"
#include "core/merge.h"
#include "naive_merge.h"
#include "test_support.h"

namespace orvane {
namespace {

using test::Escaped;

class ByteSoup {
public:
  explicit ByteSoup(std::uint32_t seed) : random_(seed) {}

  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  // Lead bytes of 932 (and of 936, 949, 950), trail-only bytes such as 0x40
  // and 0xFD, and the bytes "<", ">", "t", "e", "x", " ", tab.
  char Byte() {
    static constexpr unsigned char kPicks[] = {0x81, 0x82, 0x83, 0x9F, 0xE0, 0xFC, 0x40, 0x74, 0x80, 0xFD,
                                               '<',  '>',  't',  't',  'e',  'x',  ' ',  '\t', 'a',  '/'};
    const std::size_t roll = Below(10);
    if (roll < 3) return static_cast<char>(0x81 + Below(0x1F));  // a lead byte of 932
    if (roll < 4) return static_cast<char>(1 + Below(255));      // anything but NUL
    return static_cast<char>(kPicks[Below(sizeof kPicks)]);
  }

  std::string Bytes(std::size_t max_length) {
    std::string s;
    const std::size_t length = Below(max_length + 1);
    for (std::size_t i = 0; i < length; ++i) s.push_back(Byte());
    return s;
  }

  // Pieces of markup, double-byte characters and loose bytes, so that
  // "<text>" lines, closing tags and stray lead bytes all turn up often.
  std::string Line() {
    static constexpr const char* kPieces[] = {
        "<text>",    "</text>", "<text>",
        "  ",        "\t",      "<",
        ">",         "t",       "tt",
        "\x83\x74",  "\x83",    "\x82",
        "\x81\x40",  "<b>",     "<string id=\"a\">",
        "</string>", "Hello",   "\x83\x65\x83\x58\x83\x67",
        "TEXT",      "x",
    };
    std::string line;
    const std::size_t pieces = Below(8);
    for (std::size_t i = 0; i < pieces; ++i) {
      if (Below(5) == 0) {
        line.push_back(Byte());
      } else {
        line += kPieces[Below(sizeof kPieces / sizeof kPieces[0])];
      }
    }
    return line;
  }

  // A pattern found in the text half the time: a piece of it, which may
  // begin on the second byte of a character.
  std::string PatternFor(const std::string& text, std::size_t max_length) {
    if (!text.empty() && Below(2) == 0) {
      const std::size_t start = Below(text.size());
      const std::size_t length = 1 + Below(std::min(max_length, text.size() - start));
      return text.substr(start, length);
    }
    std::string pattern = Bytes(max_length);
    if (pattern.empty()) pattern.push_back(Byte());
    return pattern;
  }

private:
  std::mt19937 random_;
};

// The shipping cursor, with a count of how often the pass used its shortcuts.
class CountingCursor {
public:
  explicit CountingCursor(std::string_view bytes) noexcept : cursor_(bytes) {}
  [[nodiscard]] bool HasNext() const noexcept { return cursor_.HasNext(); }
  [[nodiscard]] SourceLine Next() noexcept { return cursor_.Next(); }
  [[nodiscard]] std::size_t Position() const noexcept { return cursor_.Position(); }
  [[nodiscard]] std::ptrdiff_t FirstTextTagBytes(std::string_view line) noexcept {
    ++asked_;
    return cursor_.FirstTextTagBytes(line);
  }
  [[nodiscard]] PlainRun TakePlainRun() noexcept {
    const PlainRun run = cursor_.TakePlainRun();
    plain_lines_ += run.line_count;
    return run;
  }
  [[nodiscard]] std::size_t asked() const noexcept { return asked_; }
  [[nodiscard]] std::size_t plain_lines() const noexcept { return plain_lines_; }

private:
  BufferLineCursor cursor_;
  std::size_t asked_ = 0;
  std::size_t plain_lines_ = 0;
};

// Joins the output lines by CR LF, as ConvertLines does.
struct JoiningSink {
  std::string out;
  std::vector<std::size_t> spaced;  // the lines of the spaced marks told of
  void Merged(const MergeEvent&) noexcept {}
  void SpacedBlockMark(std::ptrdiff_t mark_index, std::ptrdiff_t /*output_offset*/, std::ptrdiff_t /*open_index*/) {
    spaced.push_back(static_cast<std::size_t>(mark_index));
  }
  void Line(SourceLine line, bool is_last) {
    out += line.text;
    if (!is_last) out += "\r\n";
  }
  void PlainRun(PlainRun run) {
    for (BufferLineCursor lines(run.bytes); lines.HasNext();) Line(lines.Next(), false);
  }
};

const CodePage kPages[] = {CodePage::FromNumber(932), CodePage::FromNumber(936), CodePage::FromNumber(1361),
                           CodePage::FromNumber(65001)};

// The bracket test reads whole blocks and words, the last of them
// overlapping the one before: a bracket, or a byte one bit away from one,
// at every place of texts of every length up to a few blocks.
TEST(WalkReferenceTest, HoldsAngleBracketAtEveryPlace) {
  const char probes[] = {'<', '>', '=', '?', '\x3D', '\xBC', '\xBE', '\x7C', '\x1C'};
  for (std::size_t size = 0; size <= 50; ++size) {
    for (std::size_t at = 0; at < std::max<std::size_t>(size, 1); ++at) {
      for (const char probe : probes) {
        std::string text(size, 'a');
        if (size > 0) text[at] = probe;
        const bool expected = text.find_first_of("<>") != std::string::npos;
        ASSERT_EQ(HoldsAngleBracket(text), expected) << "size " << size << ", byte " << int(probe) << " at " << at;
      }
    }
  }
}

TEST(WalkReferenceTest, FindAgreesWithTheCharacterWalk) {
  ByteSoup soup(932);
  for (const CodePage& code_page : kPages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    for (int round = 0; round < 20000; ++round) {
      const std::string text = soup.Bytes(40);
      const std::string pattern = soup.PatternFor(text, 6);
      ASSERT_EQ(MbString(text).Find(pattern, code_page), naive::Find(text, pattern, code_page))
          << "Find " << Escaped(pattern) << " in " << Escaped(text);
    }
  }
}

// Long, repetitive patterns in texts built from long runs of the pattern's
// unit, copies of the pattern behind lead bytes and pieces of it. Candidates
// that match far into the pattern use up the comparison budget, so the search
// carries on by Knuth-Morris-Pratt, where occurrences that start inside a
// character must still be rejected and overlapping ones still found.
TEST(WalkReferenceTest, AdversarialLongPatternFindAgreesWithTheCharacterWalk) {
  ByteSoup soup(65);
  const CodePage code_page = CodePage::FromNumber(932);
  for (int round = 0; round < 1500; ++round) {
    std::string unit = soup.Bytes(1 + soup.Below(3));
    if (unit.empty()) unit = "t";
    auto repeated = [&unit](std::size_t length) {
      std::string s;
      while (s.size() < length) s += unit;
      return s;
    };
    std::string pattern = repeated(17 + soup.Below(100));
    if (soup.Below(2) == 0) pattern.back() = soup.Byte();

    std::string text;
    const std::size_t pieces = 1 + soup.Below(8);
    for (std::size_t i = 0; i < pieces; ++i) {
      switch (soup.Below(6)) {
      case 0: text += repeated(100 + soup.Below(900)); break;
      case 1: text += pattern; break;
      case 2: text += static_cast<char>(0x81 + soup.Below(0x1F)) + pattern; break;
      case 3: text += pattern.substr(0, soup.Below(pattern.size())); break;
      case 4: text += soup.Bytes(3); break;
      default: text.push_back(static_cast<char>(0x81 + soup.Below(0x1F))); break;
      }
    }
    ASSERT_EQ(MbString(text).Find(pattern, code_page), naive::Find(text, pattern, code_page))
        << "Find " << Escaped(pattern) << " in " << Escaped(text);
  }
}

// Runs of a byte before a long pattern that ends in another byte: every
// position is a costly near-match, so for some run length the compare budget
// runs out just before the occurrence, whatever the budget is. The search
// that takes over must look at the very next position.
TEST(WalkReferenceTest, FindAfterTheCompareBudgetRunsOut) {
  const CodePage code_pages[] = {CodePage::FromNumber(932), CodePage::FromNumber(65001)};
  for (const CodePage& code_page : code_pages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    for (std::size_t pattern_length : {20u, 100u, 300u}) {
      const std::string pattern = std::string(pattern_length - 1, 't') + "x";
      for (std::size_t run = 0; run < 800; ++run) {
        for (const std::string& text : {std::string(run, 't') + pattern, "\x83" + std::string(run, 't') + pattern,
                                        std::string(run, 't') + "\x83" + pattern + pattern}) {
          ASSERT_EQ(MbString(text).Find(pattern, code_page), naive::Find(text, pattern, code_page))
              << "Find a pattern of " << pattern_length << " bytes in " << Escaped(text);
        }
      }
    }
  }
}

// The plain byte search (no character walk) against std::string_view::find,
// with few distinct bytes so that first and last bytes of the pattern line up
// often, over lengths around the sixteen-byte blocks it scans.
TEST(WalkReferenceTest, FindByteSequenceAgreesWithAPlainSearch) {
  std::mt19937 random(16);
  auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const char alphabet[] = {'<', 't', 'e', 'x', '>', '\x83'};
  for (int round = 0; round < 50000; ++round) {
    std::string text(below(80), ' ');
    for (char& c : text) c = alphabet[below(sizeof alphabet)];
    std::string pattern;
    if (!text.empty() && below(3) != 0) {
      const std::size_t start = below(text.size());
      pattern = text.substr(start, 1 + below(std::min<std::size_t>(20, text.size() - start)));
      if (below(3) == 0) pattern.back() = alphabet[below(sizeof alphabet)];
    } else {
      pattern.resize(below(8));
      for (char& c : pattern) c = alphabet[below(sizeof alphabet)];
    }
    const std::size_t expected = std::string_view(text).find(pattern);
    ASSERT_EQ(FindByteSequence(text, pattern),
              expected == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(expected))
        << "FindByteSequence " << Escaped(pattern) << " in " << Escaped(text);
  }
}

TEST(WalkReferenceTest, IsCharBoundaryAgreesWithTheCharacterWalk) {
  ByteSoup soup(7);
  for (const CodePage& code_page : kPages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    for (int round = 0; round < 5000; ++round) {
      const std::string text = soup.Bytes(24);
      std::vector<bool> expected(text.size() + 1, false);
      std::size_t end = 0;
      for (std::size_t p : naive::Boundaries(text, code_page)) {
        expected[p] = true;
        end = p + (code_page.IsLeadByte(text[p]) ? 2u : 1u);
      }
      // The end of the text is a boundary unless a lead byte there lost its second byte.
      expected[text.size()] = end == text.size();
      for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        ASSERT_EQ(IsCharBoundary(text, offset, code_page), expected[offset])
            << "offset " << offset << " in " << Escaped(text);
      }
    }
  }
}

TEST(WalkReferenceTest, FindCharAndReverseFindAgreeWithTheCharacterWalk) {
  ByteSoup soup(1361);
  const char targets[] = {'<', '>', 't', ' ', 'x'};
  for (const CodePage& code_page : kPages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    for (int round = 0; round < 20000; ++round) {
      const std::string text = soup.Bytes(40);
      const char c = targets[soup.Below(sizeof targets)];
      const MbString s(text);
      ASSERT_EQ(s.FindChar(c, code_page), naive::FindChar(text, c, code_page))
          << "FindChar '" << c << "' in " << Escaped(text);
      ASSERT_EQ(s.ReverseFind(c, code_page), naive::ReverseFind(text, c, code_page))
          << "ReverseFind '" << c << "' in " << Escaped(text);
    }
  }
}

TEST(WalkReferenceTest, ReplaceAgreesWithTheCharacterWalk) {
  ByteSoup soup(1252);
  for (const CodePage& code_page : kPages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    for (int round = 0; round < 20000; ++round) {
      const std::string text = soup.Bytes(40);
      const std::string old_text = soup.Below(20) == 0 ? std::string() : soup.PatternFor(text, 4);
      const std::string new_text = soup.Bytes(4);
      MbString s(text);
      std::string expected = text;
      const std::ptrdiff_t expected_count = naive::Replace(expected, old_text, new_text, code_page);
      ASSERT_EQ(s.Replace(old_text, new_text, code_page), expected_count)
          << "Replace " << Escaped(old_text) << " by " << Escaped(new_text) << " in " << Escaped(text);
      ASSERT_TRUE(test::HoldsExactly(s, expected))
          << "Replace " << Escaped(old_text) << " by " << Escaped(new_text) << " in " << Escaped(text);
    }
  }
}

TEST(WalkReferenceTest, MergeAgreesWithTheLiteralSteps) {
  ByteSoup soup(2);
  for (const CodePage& code_page : kPages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    for (int round = 0; round < 20000; ++round) {
      const std::string line = soup.Line();
      const std::string translation = soup.Below(4) == 0 ? soup.Bytes(6) : soup.Line();
      ASSERT_EQ(ExtractUntranslatedText(MbString(line), code_page).view(),
                naive::ExtractUntranslatedText(line, code_page))
          << "untranslated text of " << Escaped(line);
      ASSERT_EQ(MergeTranslationLine(MbString(line), MbString(translation), code_page).view(),
                naive::MergeTranslationLine(line, translation, code_page))
          << "merge " << Escaped(translation) << " into " << Escaped(line);
    }
  }
}

TEST(WalkReferenceTest, ConvertLinesAgreesWithTheLiteralPass) {
  ByteSoup soup(3);
  std::size_t asked = 0;
  std::size_t plain_lines = 0;
  std::size_t spaced = 0;
  for (const CodePage& code_page : kPages) {
    SCOPED_TRACE("code page " + std::to_string(code_page.number()));
    for (int round = 0; round < 5000; ++round) {
      std::vector<std::string> lines(soup.Below(9));
      for (std::string& line : lines) {
        // Blank and indented lines make empty translations and markup candidates.
        // The lines of blocks make folds, and the lines that only look like them none.
        switch (soup.Below(11)) {
        case 0: line = ""; break;
        case 1: line = "  " + soup.Line(); break;
        case 2: line = soup.Below(3) == 0 ? ">>>" : "<<<"; break;
        case 3:
          // White space after a mark, in the spellings every code page has
          // and in those of UTF-8 and Shift_JIS.
          line = (soup.Below(2) == 0 ? ">>>" : "<<<") +
                 std::string(
                     std::array<const char*, 5>{" ", "\t ", "\xe3\x80\x80", "\x81\x40", "\xc2\xa0"}[soup.Below(5)]);
          break;
        case 4: line = soup.Below(2) == 0 ? "x</text>" : "<text>y"; break;
        default: line = soup.Line(); break;
        }
        // One buffer holds them below, so no line may hold LF or end in CR.
        std::replace(line.begin(), line.end(), '\n', '\v');
        if (!line.empty() && line.back() == '\r') line.back() = '\v';
      }
      test::VectorLineSource source(lines);
      std::set<std::size_t> expected_spaced;
      const std::string expected = naive::ConvertLines(lines, code_page, kBlockBytes, &expected_spaced);
      // Without a "<<<" line, a page merges as it did before blocks were
      // folded (a limit of 0 lets none fold).
      if (std::find(lines.begin(), lines.end(), "<<<") == lines.end()) {
        ASSERT_EQ(expected, naive::ConvertLines(lines, code_page, 0));
      }
      std::string shown;
      for (const std::string& line : lines) shown += Escaped(line) + "\n";
      ASSERT_EQ(ConvertLines(source, code_page).view(), expected) << "lines:\n" << shown;

      // The same lines in one buffer, through a cursor that tells the pass
      // which lines cannot hold "<text>", the way the filter reads a file.
      // Each line ends in LF or CR LF; the last one sometimes in none.
      std::string buffer;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        buffer += lines[k];
        if (k + 1 < lines.size() || lines[k].empty() || soup.Below(2) == 0)
          buffer += soup.Below(2) == 0 ? "\r\n" : "\n";
      }
      CountingCursor cursor(buffer);
      JoiningSink sink;
      MergeScratch scratch;
      RunMergePass(cursor, code_page, sink, scratch);
      ASSERT_EQ(sink.out, expected) << "lines:\n" << shown;
      ASSERT_EQ(sink.spaced, std::vector<std::size_t>(expected_spaced.begin(), expected_spaced.end())) << "lines:\n"
                                                                                                       << shown;
      spaced += sink.spaced.size();
      asked += cursor.asked();
      plain_lines += cursor.plain_lines();
    }
  }
  EXPECT_GT(asked, 0u) << "the pass never asked the cursor about a line";
  EXPECT_GT(plain_lines, 0u) << "the pass never took a plain run";
  EXPECT_GT(spaced, 0u) << "no page held a spaced mark in a mark's place";
}

// A plain run is found in one pass of sixteen-byte blocks that look for the
// tag's "<" and ">" and count line feeds: a tag, a false start or a line feed
// at every place of a block, runs that end in the buffer's last bytes, and
// buffers of every length must give the lines a walk line by line gives.
TEST(WalkReferenceTest, TakePlainRunAgreesWithALineByLineWalk) {
  ByteSoup soup(11);
  static constexpr const char* kPieces[] = {"<text>",  "<text", "text>", "<",      ">",       "<b>",
                                            "</text>", "\n",    "\r\n",  "\n",     "  ",      "x",
                                            "\x82",    "<t",    "<tex>", "<texx>", "abcdefgh"};
  std::size_t runs = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string buffer;
    const std::size_t pieces = soup.Below(40);
    for (std::size_t k = 0; k < pieces; ++k) buffer += kPieces[soup.Below(sizeof kPieces / sizeof kPieces[0])];

    // The lines as a walk gives them: their starts, and whether each holds the tag.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < buffer.size();) {
      starts.push_back(at);
      const std::size_t line_feed = buffer.find('\n', at);
      at = line_feed == std::string::npos ? buffer.size() : line_feed + 1;
    }
    const auto holds_tag = [&](std::size_t line) {
      const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : buffer.size();
      return std::string_view(buffer).substr(starts[line], end - starts[line]).find("<text>") != std::string::npos;
    };

    BufferLineCursor cursor(buffer);
    std::size_t line = 0;
    while (cursor.HasNext()) {
      std::size_t expected = 0;
      while (line + expected + 1 < starts.size() && !holds_tag(line + expected)) ++expected;
      const PlainRun run = cursor.TakePlainRun();
      ASSERT_EQ(run.line_count, expected) << "from line " << line << " of " << Escaped(buffer);
      if (expected > 0) {
        ASSERT_EQ(run.bytes.data(), buffer.data() + starts[line]);
        ASSERT_EQ(run.bytes.data() + run.bytes.size(), buffer.data() + starts[line + expected]);
        ++runs;
      }
      line += expected;
      ASSERT_EQ(cursor.taken(), line);
      if (!cursor.HasNext()) break;
      // Sometimes a line is asked about first, as the pass does with every
      // line it takes; the run after it then starts from a tag already found.
      const SourceLine taken = cursor.Next();
      if (soup.Below(2) == 0) {
        const std::size_t tag = taken.text.find("<text>");
        ASSERT_EQ(cursor.FirstTextTagBytes(taken.text),
                  tag == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(tag));
      }
      ++line;
    }
  }
  EXPECT_GT(runs, 1000u);
}

// The search back for a byte looks at windows that double from the end:
// a hit on either side of each window's edge, a second hit further back, and
// none at all must come out as a plain search back finds them.
TEST(WalkReferenceTest, ReverseFindByteAgreesWithAPlainSearchBack) {
  for (const std::size_t length : {0u, 1u, 63u, 64u, 65u, 191u, 192u, 193u, 448u, 449u, 4000u, 70000u}) {
    std::vector<std::size_t> places = {0, length / 2};
    for (std::size_t edge = 64, window = 64; edge < length + 2; window *= 2, edge += window) {
      for (const std::size_t from_end : {edge - 1, edge, edge + 1}) {
        if (from_end < length) places.push_back(length - 1 - from_end);
      }
    }
    for (const std::size_t place : places) {
      if (place >= length) continue;
      for (const bool second_hit_before : {false, true}) {
        std::string text(length, 'x');
        text[place] = '\n';
        if (second_hit_before && place > 0) text[place / 2] = '\n';
        const std::size_t expected = std::string_view(text).rfind('\n');
        ASSERT_EQ(ReverseFindByte(text, '\n'), static_cast<std::ptrdiff_t>(expected))
            << "length " << length << ", hit at " << place;
      }
    }
    EXPECT_EQ(ReverseFindByte(std::string(length, 'x'), '\n'), -1) << "length " << length;
  }
}

// The count of line feeds takes sixteen bytes, then eight, then the last
// eight again: every length and every offset must come out exact.
TEST(WalkReferenceTest, CountLineFeedsAgreesWithAPlainCount) {
  std::mt19937 random(10);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 80, 'x');
    for (char& c : bytes) {
      if (random() % 4 == 0) c = '\n';
      if (random() % 9 == 0) c = '\x8a';  // a line feed's bits with the high bit set
    }
    const std::size_t start = bytes.empty() ? 0 : random() % bytes.size();
    const std::string_view view = std::string_view(bytes).substr(start);
    ASSERT_EQ(CountLineFeeds(view), static_cast<std::size_t>(std::count(view.begin(), view.end(), '\n')))
        << Escaped(view);
  }
}

}  // namespace
}  // namespace orvane
