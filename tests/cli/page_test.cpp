// Making a page from tables, and folding it back with the merge.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/review_mark.h"
#include "cli/page.h"
#include "core/code_page.h"
#include "core/line_cursor.h"
#include "core/merge.h"

namespace orvane::cli {
namespace {

TEST(ReadTableEntriesTest, FindsEachIdAndTheTextOfItsFirstTextElement) {
  const std::string_view table = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                 "<!--\n  <string id=\"commented\"><text>no</text></string>\n-->\n"
                                 "<string_table>\n"
                                 "\t<string id=\"a\">\n"
                                 "\t\t<text>Alpha</text>\n"
                                 "\t</string>\n"
                                 "\t<string name='n' id='b'><text>Beta</text><text>second</text></string>\n"
                                 "\t<string id=\"c\">\n\t\t<text>first\n\t\tsecond</text>\n\t</string>\n"
                                 "\t<string id=\"d\"></string>\n"
                                 "\t<string id=\"empty\"/>\n"
                                 "\t<string id=\"after\"><text>After</text></string>\n"
                                 "\t<string valid=\"e\"><text>no id</text></string>\n"
                                 "</string_table>\n";
  struct Row {
    std::string_view id;
    std::string_view text;
    std::size_t line_index;
    bool has_text;
    bool single_line;
  };
  const Row rows[] = {
      {"a", "Alpha", 6, true, true}, {"b", "Beta", 8, true, true},  {"c", "first\n\t\tsecond", 10, true, false},
      {"d", "", 0, false, true},     {"empty", "", 0, false, true}, {"after", "After", 15, true, true},
  };
  const std::vector<TableEntry> entries = ReadTable(table).entries;
  ASSERT_EQ(entries.size(), std::size(rows));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    EXPECT_EQ(entries[k].id(), rows[k].id);
    EXPECT_EQ(entries[k].text(), rows[k].text) << rows[k].id;
    EXPECT_EQ(entries[k].has_text(), rows[k].has_text) << rows[k].id;
    if (rows[k].has_text) {
      EXPECT_EQ(entries[k].line_index(), rows[k].line_index) << rows[k].id;
    }
    EXPECT_EQ(entries[k].single_line(), rows[k].single_line) << rows[k].id;
  }
}

// As an XML reader reads them: markup that is no element is skipped inside
// entries as between them, and what cannot be read is named.
TEST(ReadTableTest, SkipsCommentsCdataAndInstructionsAndNamesWhatItCannotRead) {
  struct Row {
    const char* name;
    std::string_view table;
    std::vector<std::pair<std::string_view, std::string_view>> entries;  // id, text
    std::vector<TableFaultKind> faults;
  };
  using K = TableFaultKind;
  const Row rows[] = {
      {"CommentInsideAnEntry",
       "<string id=\"a\">\n<!-- <text>old</text> -->\n<text>new</text></string>",
       {{"a", "new"}},
       {}},
      {"CdataAndInstruction",
       "<string id=\"a\"><![CDATA[<text>no</text>]]><?pi <text>no</text>?><text>yes</text>"
       "</string>",
       {{"a", "yes"}},
       {}},
      {"GreaterThanInTheId",
       "<string id=\"a>b\"><text>A</text></string><string id='c'><text>C</text></string>",
       {{"a>b", "A"}, {"c", "C"}},
       {}},
      {"MistypedEndTag",
       "<string id=\"a\"><text>A</text></strnig>\n<string id=\"b\"><text>B</text></string>",
       {{"a", "A"}, {"b", "B"}},
       {K::kNoEndTag}},
      {"NoTextEnd",
       "<string id=\"a\"><text>A</string><string id=\"b\"><text>B</text></string>",
       {{"a", ""}, {"b", "B"}},
       {K::kNoTextEnd}},
      {"NoId", "<string><text>A</text></string><string id=\"b\"><text>B</text></string>", {{"b", "B"}}, {K::kNoId}},
      {"CommentNeverClosed",
       "<string id=\"a\"><text>A</text></string>\n<!-- <string id=\"b\">",
       {{"a", "A"}},
       {K::kUnterminated}},
      {"CommentNeverClosedInAnEntry", "<string id=\"a\"><!-- <text>A</text></string>", {{"a", ""}}, {K::kUnterminated}},
  };
  for (const Row& row : rows) {
    const TableRead read = ReadTable(row.table);
    ASSERT_EQ(read.entries.size(), row.entries.size()) << row.name;
    for (std::size_t k = 0; k < read.entries.size(); ++k) {
      EXPECT_EQ(read.entries[k].id(), row.entries[k].first) << row.name;
      EXPECT_EQ(read.entries[k].text(), row.entries[k].second) << row.name;
    }
    ASSERT_EQ(read.faults.size(), row.faults.size()) << row.name;
    for (std::size_t k = 0; k < read.faults.size(); ++k) {
      EXPECT_EQ(read.faults[k].kind, row.faults[k]) << row.name;
      EXPECT_FALSE(TableFaultText(read.faults[k]).empty()) << row.name;
    }
  }
  EXPECT_EQ(ReadTable("<string id=\"a\"><text>A</text></strnig>\n<string id=\"b\">").faults[0].id, "a");
}

// One rule for the bytes of a table, for orvane-page and the web page.
TEST(ClassifyTableBytesTest, NamedThenUtf8ThenDeclaredThenFallback) {
  using K = TableBytes::Kind;
  struct Row {
    const char* name;
    std::string_view bytes;
    std::optional<unsigned> named;
    std::optional<unsigned> fallback;
    K kind;
    unsigned code_page;
    std::size_t skip;
  };
  const Row rows[] = {
      {"Utf8", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\xd0\x96", std::nullopt, std::nullopt, K::kRead, 65001,
       0},
      {"Bom", "\xef\xbb\xbf<a/>", std::nullopt, std::nullopt, K::kRead, 65001, 3},
      {"Utf16", "\xff\xfe<\0", std::nullopt, std::nullopt, K::kUtf16, 65001, 0},
      {"Declared", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\xc6", std::nullopt, std::nullopt, K::kRead, 1251,
       0},
      {"DeclaredUnknown", "<?xml version=\"1.0\" encoding=\"x-sjis\"?>\x82\xa0", std::nullopt, std::nullopt,
       K::kNoEncoding, 65001, 0},
      {"DeclaredUnknownWithFallback", "<?xml version=\"1.0\" encoding=\"x-sjis\"?>\x82\xa0", std::nullopt, 932,
       K::kNoEncoding, 65001, 0},
      {"UndeclaredWithFallback", "<a>\x82\xa0</a>", std::nullopt, 932, K::kRead, 932, 0},
      {"UndeclaredWithoutFallback", "<a>\x82\xa0</a>", std::nullopt, std::nullopt, K::kNoEncoding, 65001, 0},
      {"Named", "\xef\xbb\xbf<a/>", 1252, std::nullopt, K::kRead, 1252, 0},
  };
  for (const Row& row : rows) {
    const TableBytes read = ClassifyTableBytes(row.bytes, row.named, row.fallback);
    EXPECT_EQ(read.kind, row.kind) << row.name;
    if (read.kind == K::kRead) {
      EXPECT_EQ(read.code_page, row.code_page) << row.name;
      EXPECT_EQ(read.skip, row.skip) << row.name;
    }
  }
}

TEST(WithDeclaredEncodingTest, NamesTheEncodingWritten) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a/>\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n"},
      {"<?xml version='1.0' encoding='utf-16' ?>\r\n<a/>", "<?xml version='1.0' encoding='UTF-8' ?>\r\n<a/>"},
      {"<?xml version=\"1.0\" ?>\n<a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<a/>"},
      {"<a/>\r\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>\r\n"},
  };
  for (const auto& [page, written] : rows) EXPECT_EQ(WithDeclaredEncoding(page, "UTF-8"), written) << page;
}

std::string Table(std::string_view body) { return "<string_table>\n" + std::string(body) + "</string_table>\n"; }
// An entry as the tables write it, with `below` on a line of its own below
// the <text> line when there is one.
std::string Entry(std::string_view id, std::string_view text, std::optional<std::string_view> below = std::nullopt) {
  std::string entry = "\t<string id=\"" + std::string(id) + "\">\n\t\t<text>" + std::string(text) + "</text>\n";
  if (below) entry += std::string(*below) + "\n";
  return entry + "\t</string>\n";
}

// The page folded back by the merge, as orvane-merge folds it.
std::string FoldBack(std::string_view page) {
  struct Sink {
    std::string out;
    void Merged(const MergeEvent&) {}
    void Line(SourceLine line, bool) {
      out.append(line.text);
      out.append(line.line_break);
    }
    void PlainRun(PlainRun run) { out.append(run.bytes); }
  } sink;
  BufferLineCursor lines(page);
  MergeScratch scratch;
  RunMergePass(lines, CodePage::FromNumber(65001), sink, scratch);
  return sink.out;
}

TEST(MakePageTest, WritesTheTranslationBelowEachTextLine) {
  const std::string english = Table(Entry("a", "Alpha") + Entry("b", "Beta"));
  const Page page = MakePage(english, Table(Entry("b", "\xe3\x83\x99") + Entry("a", "\xe3\x82\xa2")), std::nullopt);
  EXPECT_EQ(page.text, Table(Entry("a", "Alpha", "\xe3\x82\xa2") + Entry("b", "Beta", "\xe3\x83\x99")));
}

TEST(MakePageTest, KeepsLineBreaksAndALastLineWithoutOne) {
  const Page page =
      MakePage("<string id=\"a\">\r\n<text>A</text>\r\n</string>\n<string id=\"b\"><text>B</text>",
               "<string id=\"a\"><text>x</text></string><string id=\"b\"><text>y</text></string>", std::nullopt);
  EXPECT_EQ(page.text,
            "<string id=\"a\">\r\n<text>A</text>\r\nx\r\n</string>\n<string id=\"b\"><text>B</text>\n<<<\ny\n>>>");
}

// Each entry of the English table falls in one of the counts; --old-english
// marks those whose English text is not the one translated. A translation
// the line below its "<text>" line would not give back goes in a block.
TEST(MakePageTest, CountsAndMarksEachEntry) {
  struct Row {
    const char* name;
    std::string english_text;
    std::string translation;  // "-": none
    std::string old_text;     // "-": not in the old table
    std::string written;      // the lines after the line closing the text; "-": none
    std::size_t PageSummary::*count;
  };
  const Row rows[] = {
      {"Carried", "Rifle", "\xe9\x8a\x83", "Rifle", "\xe9\x8a\x83", &PageSummary::carried},
      {"CarriedEmpty", "Rifle", "", "Rifle", "", &PageSummary::carried},
      {"New", "Rifle", "-", "Rifle", "-", &PageSummary::new_entries},
      {"TheEnglishCopied", "Rifle", "Rifle", "Rifle", "-", &PageSummary::new_entries},
      {"TheOldEnglishCopied", "Rifle", "Gun", "Gun", "-", &PageSummary::new_entries},
      {"Changed", "Rifle", "\xe9\x8a\x83", "Gun", "(fuzzy) \xe9\x8a\x83", &PageSummary::changed},
      {"ChangedEmpty", "Rifle", "", "Gun", "(fuzzy)", &PageSummary::changed},
      {"NotInTheOldTable", "Rifle", "\xe9\x8a\x83", "-", "(fuzzy) \xe9\x8a\x83", &PageSummary::changed},
      // Still folded back whole once the mark is removed.
      {"ChangedLeadingBlank", "Rifle", "  \xe9\x8a\x83", "Gun", "<<<\n(fuzzy)   \xe9\x8a\x83\n>>>",
       &PageSummary::changed},
      {"ChangedOverTwoLines", "Rifle\n\t\tof old", "\xe9\x8a\x83", "Rifle", "<<<\n(fuzzy) \xe9\x8a\x83\n>>>",
       &PageSummary::changed},
      {"EnglishOverTwoLines", "Rifle\n\t\tof old", "\xe9\x8a\x83", "Rifle\n\t\tof old", "<<<\n\xe9\x8a\x83\n>>>",
       &PageSummary::carried},
      {"TranslationOverLines", "Rifle", "\xe9\x8a\x83\n\n  \xe9\x8a\x83 \n", "Rifle",
       "<<<\n\xe9\x8a\x83\n\n  \xe9\x8a\x83 \n\n>>>", &PageSummary::carried},
      {"TranslationWithCrLf", "Rifle", "a\r\nb", "Rifle", "<<<\na\r\nb\n>>>", &PageSummary::carried},
      // The line below would be trimmed, taken as markup, or find nothing to replace.
      {"LeadingBlank", "Rifle", "  \xe9\x8a\x83", "Rifle", "<<<\n  \xe9\x8a\x83\n>>>", &PageSummary::carried},
      {"Markup", "Rifle", "<b>x</b>", "Rifle", "<<<\n<b>x</b>\n>>>", &PageSummary::carried},
      {"NoEnglishText", "", "\xe9\x8a\x83", "", "<<<\n\xe9\x8a\x83\n>>>", &PageSummary::carried},
      {"TextAlsoInTheTags", "t", "T", "t", "<<<\nT\n>>>", &PageSummary::carried},
      // A line ">>>" would end the block early.
      {"BlockEndInTheText", "Rifle", "a\n>>>\nb", "Rifle", "-", &PageSummary::left_out},
      {"BlockStartInTheText", "Rifle", "a\n<<<\nb", "Rifle", "-", &PageSummary::left_out},
      // The merge would not know where the element ends.
      {"MarkupInTheEnglish", "Rifle<!-- x -->\n\t\tof old", "\xe9\x8a\x83", "Rifle<!-- x -->\n\t\tof old", "-",
       &PageSummary::left_out},
  };
  for (const Row& row : rows) {
    const std::string english = Table(Entry("x", row.english_text));
    const std::string translations = Table(row.translation == "-" ? "" : Entry("x", row.translation));
    const std::string old_english = Table(row.old_text == "-" ? Entry("y", "Other") : Entry("x", row.old_text));
    const Page page = MakePage(english, translations, old_english);
    const std::string expected =
        row.written == "-" ? english : Table(Entry("x", row.english_text, std::string_view(row.written)));
    EXPECT_EQ(page.text, expected) << row.name;
    EXPECT_EQ(page.summary.entries, 1U) << row.name;
    EXPECT_EQ(page.summary.*row.count, 1U) << row.name;
    EXPECT_EQ(page.summary.carried + page.summary.changed + page.summary.new_entries + page.summary.left_out, 1U)
        << row.name;
    // Folded back: the translation in place, the English where there is none.
    if (page.summary.left_out == 0) {
      const std::string mark = page.summary.changed == 1 ? row.translation.empty() ? "(fuzzy)" : "(fuzzy) " : "";
      EXPECT_EQ(FoldBack(page.text),
                page.summary.new_entries == 1 ? english : Table(Entry("x", mark + row.translation)))
          << row.name;
    }
    // As the translator leaves it after review: the mark removed, the translation whole.
    if (page.summary.changed == 1) {
      std::string reviewed = page.text;
      const std::size_t mark_at = reviewed.find(kReviewMark);
      ASSERT_NE(mark_at, std::string::npos) << row.name;
      reviewed.erase(mark_at, kReviewMark.size() + (row.translation.empty() ? 0 : 1));
      EXPECT_EQ(FoldBack(reviewed), Table(Entry("x", row.translation))) << row.name;
    }
    // Every entry marked or left out is named, with its line in the page.
    const bool named = page.summary.changed + page.summary.left_out == 1;
    ASSERT_EQ(page.notes.size(), named ? 1U : 0U) << row.name;
    if (named) {
      EXPECT_EQ(page.notes[0].id, "x") << row.name;
      EXPECT_EQ(page.notes[0].page_line_index, 2U) << row.name;
    }
  }
}

// The English an entry was translated from goes with its mark, as
// msgmerge --previous keeps it.
TEST(MakePageTest, NamesTheEnglishAMarkedTranslationWasMadeFrom) {
  // The notes are views into the tables, which outlive them here.
  const std::string english = Table(Entry("a", "New text") + Entry("b", "Two\n\t\tlines") + Entry("c", "C"));
  const std::string old_english = Table(Entry("a", "Old text") + Entry("b", "Two\n\t\tlines, once"));
  const Page page = MakePage(english, Table(Entry("a", "1") + Entry("b", "2") + Entry("c", "3")), old_english);
  ASSERT_EQ(page.notes.size(), 3U);
  EXPECT_EQ(page.notes[0].kind, PageNote::Kind::kChanged);
  EXPECT_EQ(page.notes[0].previous, "Old text");
  EXPECT_EQ(page.notes[1].kind, PageNote::Kind::kChanged);
  EXPECT_EQ(page.notes[1].previous, "Two\n\t\tlines, once");
  EXPECT_EQ(page.notes[2].kind, PageNote::Kind::kNotInOldEnglish);
  EXPECT_NE(PageNoteText(page.notes[0]).find("Old text"), std::string::npos);
  // Each note names the "<text>" line of its entry in the page.
  const std::vector<std::string_view> page_lines = [&] {
    std::vector<std::string_view> out;
    BufferLineCursor lines(page.text);
    while (lines.HasNext()) out.push_back(lines.Next().text);
    return out;
  }();
  for (const PageNote& note : page.notes) {
    EXPECT_NE(page_lines.at(note.page_line_index).find("<text>"), std::string_view::npos) << note.id;
  }
  EXPECT_EQ(page_lines.at(page.notes[2].page_line_index), "\t\t<text>C</text>");
}

// Handed out in pieces or whole, the page is the same, and a declaration
// put first moves the notes' lines with it.
TEST(MakePageTest, DeclaresTheEncodingAskedAndHandsOutPieces) {
  const std::string english = Table(Entry("a", "A") + Entry("b", "B"));
  const std::string translations = Table(Entry("a", "1") + Entry("b", "2"));
  const std::string old_english = Table(Entry("a", "A") + Entry("b", "Bee"));
  const TableRead reads[] = {ReadTable(english), ReadTable(translations), ReadTable(old_english)};
  PageOutput output;
  output.declared_encoding = "windows-1251";
  const Page whole = MakePage({english, &reads[0]}, ReadTableText{translations, &reads[1]},
                              ReadTableText{old_english, &reads[2]}, output);
  EXPECT_EQ(whole.text, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" +
                            Table(Entry("a", "A", "1") + Entry("b", "B", "(fuzzy) 2")));
  ASSERT_EQ(whole.notes.size(), 1U);
  EXPECT_EQ(whole.notes[0].page_line_index, 7U);
  std::string pieces;
  output.write = [&pieces](std::string_view piece) { pieces += piece; };
  const Page handed_out = MakePage({english, &reads[0]}, ReadTableText{translations, &reads[1]},
                                   ReadTableText{old_english, &reads[2]}, output);
  EXPECT_EQ(handed_out.text, "");
  EXPECT_EQ(pieces, whole.text);
  EXPECT_EQ(handed_out.notes[0].page_line_index, 7U);
}

// Entries whose texts share a line cannot be told apart by the merge: left
// out, each one named, and the counts still cover every entry.
TEST(MakePageTest, LeavesOutAndNamesEntriesSharingALine) {
  const std::string english =
      Table("\t<string id=\"a\"><text>A</text></string><string id=\"b\"><text>B</text></string>\n" + Entry("c", "C"));
  const Page page = MakePage(english, Table(Entry("a", "1") + Entry("b", "2") + Entry("c", "3")), std::nullopt);
  EXPECT_EQ(page.summary.left_out, 2U);
  EXPECT_EQ(page.summary.carried, 1U);
  ASSERT_EQ(page.notes.size(), 2U);
  EXPECT_EQ(page.notes[0].id, "a");
  EXPECT_EQ(page.notes[1].id, "b");
  EXPECT_EQ(page.notes[0].kind, PageNote::Kind::kSharedLine);
}

// Untranslated entries the merge would change are written in a block of
// their English; those it leaves alone are not written at all.
TEST(MakePageTest, GuardsUntranslatedEntriesTheMergeWouldChange) {
  struct Row {
    const char* name;
    std::string english;  // the table's body
    std::string page;     // the page's body
  };
  const Row rows[] = {
      {"MarkupBelow", Entry("x", "Rifle"), Entry("x", "Rifle")},
      {"BlankBelow", Entry("x", "Rifle", ""), Entry("x", "Rifle", "<<<\nRifle\n>>>\n")},
      {"WhiteSpaceBelow", Entry("x", "Rifle", "  \t"), Entry("x", "Rifle", "<<<\nRifle\n>>>\n  \t")},
      {"TextBelow", Entry("x", "Rifle", "note"), Entry("x", "Rifle", "<<<\nRifle\n>>>\nnote")},
      {"BlockOpenBelow", Entry("x", "Rifle", "<<<"), Entry("x", "Rifle", "<<<\nRifle\n>>>\n<<<")},
      {"OverTwoLines", Entry("x", "A\\n\n\t\tB"), Entry("x", "A\\n\n\t\tB", "<<<\nA\\n\n\t\tB\n>>>")},
      // Not an entry, yet the merge would take the line below it.
      {"TextInAComment", "<!--\n<string id=\"c\"><text>old</text></string>\nnote\n-->\n" + Entry("x", "Rifle"),
       "<!--\n<string id=\"c\"><text>old</text></string>\n<<<\nold\n>>>\nnote\n-->\n" + Entry("x", "Rifle")},
  };
  for (const Row& row : rows) {
    const Page page = MakePage(Table(row.english), std::nullopt, std::nullopt);
    EXPECT_EQ(page.text, Table(row.page)) << row.name;
    EXPECT_EQ(FoldBack(page.text), Table(row.english)) << row.name;
    EXPECT_EQ(page.summary.new_entries, 1U) << row.name;
    EXPECT_TRUE(page.notes.empty()) << row.name;
  }
}

TEST(MakePageTest, CountsTranslationsGoneFromTheEnglishTable) {
  const Page page =
      MakePage(Table(Entry("a", "A")), Table(Entry("a", "x") + Entry("b", "y") + Entry("b", "z")), std::nullopt);
  EXPECT_EQ(page.summary.gone, 1U);
  EXPECT_EQ(page.summary.carried, 1U);
}

// An id given twice is matched entry by entry, the old English text too, so
// that no translation of a repeated id is replaced by its first one.
TEST(MakePageTest, MatchesARepeatedIdEntryByEntry) {
  const std::string english = Table(Entry("a", "One") + Entry("b", "Bee") + Entry("a", "Two"));
  const Page page =
      MakePage(english, Table(Entry("a", "1") + Entry("a", "2")), Table(Entry("a", "One") + Entry("a", "Old")));
  EXPECT_EQ(page.text, Table(Entry("a", "One", "1") + Entry("b", "Bee") + Entry("a", "Two", "(fuzzy) 2")));
  EXPECT_EQ(page.summary.carried, 1U);
  EXPECT_EQ(page.summary.changed, 1U);
  EXPECT_EQ(page.summary.new_entries, 1U);
  // More English entries of the id than translations: the last is new.
  const Page fewer = MakePage(Table(Entry("a", "One") + Entry("a", "Two")), Table(Entry("a", "1")), std::nullopt);
  EXPECT_EQ(fewer.text, Table(Entry("a", "One", "1") + Entry("a", "Two")));
  EXPECT_EQ(fewer.summary.new_entries, 1U);
}

// Built like the game's tables: a declaration, a comment, tab indents, codes,
// a blank translation, trailing blanks, a text that repeats, an id given
// twice with two translations; with line
// feeds and with CR LF.
TEST(MakePageTest, FoldedBackGivesTheTranslatedTableByteForByte) {
  const auto table = [](const std::vector<std::string>& texts) {
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\n<!--\n\tWeapons\n-->\n\n<string_table>\n\t\n" +
           Entry("st_trg_sako", texts[0]) + "\t\n" + Entry("st_dynamo_hand_name", texts[1]) +
           Entry("st_wpn_descr", texts[2]) + Entry("st_grenade_launcher", texts[3]) + Entry("st_empty", texts[4]) +
           Entry("st_same", texts[5]) + Entry("st_same", texts[6]) + "</string_table>\n";
  };
  const std::string english =
      table({"Sako TRG-42", "Portable Dynamo", R"(\n%c[ui_gray_1]A rifle. %c[d_cyan] • %c[ui_gray_2] heavy\n)",
             "GP-25 \"Kostyor\"", "Empty", "Sako TRG-42", "Sako TRG-42"});
  const std::string translated = table({"Sako TRG-42", "\xe3\x83\x8f\xe3\x83\xb3\xe3\x83\x89",
                                        R"(\n%c[ui_gray_1]ライフル。%c[d_cyan] ・ %c[ui_gray_2] 重い\n)",
                                        "GP-25「カスチョール」  ", "", "\xe3\x82\xb5\xe3\x82\xb3", "TRG"});
  const auto crlf = [](std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
  };
  for (const bool with_crlf : {false, true}) {
    const std::string from = with_crlf ? crlf(english) : english;
    const std::string to = with_crlf ? crlf(translated) : translated;
    const Page page = MakePage(from, to, std::nullopt);
    // "Sako TRG-42" is the same in both: untranslated.
    EXPECT_EQ(page.summary.carried, 6U) << with_crlf;
    EXPECT_EQ(page.summary.new_entries, 1U) << with_crlf;
    EXPECT_EQ(page.summary.left_out, 0U) << with_crlf;
    EXPECT_EQ(FoldBack(page.text), to) << with_crlf;
  }
}

// Texts over several lines as the real tables write them: the English breaks
// after a \n escape and indents with two tabs; the Japanese puts the raw
// break before the escape, with blank lines, 16-space indents and trailing
// spaces. Folded back untouched, the page gives each Japanese entry exactly,
// and without translations the English table.
TEST(MakePageTest, TextsOverSeveralLinesFoldBackExactly) {
  const auto table = [](const std::vector<std::string>& texts) {
    std::string body = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<string_table>\n";
    for (std::size_t k = 0; k < texts.size(); ++k) body += Entry("st_" + std::to_string(k), texts[k]);
    return body + "</string_table>\n";
  };
  const std::string english = table({
      "\\n%c[ui_gray_1]A home-made dynamo.\\n \\n\n\t\t%c[ui_gray_2]CHARACTERISTICS:\\n%c[d_cyan]",
      "One line",
      "Two\\n\n\t\tlines",
      "Blank below",
  });
  const std::string japanese = table({
      "%c[ui_gray_1]\xe6\x89\x8b\xe4\xbd\x9c\xe3\x82\x8a\n\n\\n%c[ui_gray_2]\xe7\x89\xb9\xe6\x80\xa7 :   \n"
      "                \\n%c[d_cyan] \xe3\x83\xbb",
      "\xe4\xb8\x80\xe8\xa1\x8c\n\n                \xe4\xba\x8c ",
      "\xe4\xb8\x80\xe8\xa1\x8c",
      "  \xe5\x89\x8d\xe3\x81\xab\xe7\xa9\xba\xe7\x99\xbd",
  });
  std::string with_blank = english;
  with_blank.insert(with_blank.find("Blank below</text>\n") + 19, "\n");
  std::string japanese_with_blank = japanese;
  japanese_with_blank.insert(japanese_with_blank.find("\xe7\xa9\xba\xe7\x99\xbd</text>\n") + 13, "\n");
  for (const auto& [from, to] : {std::pair{english, japanese}, std::pair{with_blank, japanese_with_blank}}) {
    const Page page = MakePage(from, to, std::nullopt);
    EXPECT_EQ(page.summary.carried, 4U);
    EXPECT_EQ(FoldBack(page.text), to);
    const Page untranslated = MakePage(from, std::nullopt, std::nullopt);
    EXPECT_EQ(FoldBack(untranslated.text), from);
  }
}

}  // namespace
}  // namespace orvane::cli
