// orvane-page as a user runs it: tables in their own encodings, the page in
// the one named, the summary, --check, and errors that lose nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace {

using orvane::test::Entries;
using orvane::test::Result;
using orvane::test::RunMerge;
using orvane::test::RunOptions;
using orvane::test::Slurp;
using orvane::test::TempDir;

// Runs orvane-page through the same runner as orvane-merge, changing only the program path. The
// options are taken by value, so setting the program here leaves the caller's copy as it was; a
// test that calls RunMerge directly without options runs the merge instead.
Result RunPage(const std::vector<std::string>& arguments, RunOptions options = {}) {
  options.program = ORVANE_PAGE_PATH;
  return RunMerge(arguments, options);
}

// Gives three lines, with the text on the second. The id and text go in raw, without XML escaping,
// which lets a test put in single bytes such as 0x95. The line numbers in the expected messages
// count on this shape.
std::string Entry(const std::string& id, const std::string& text) {
  return "\t<string id=\"" + id + "\">\r\n\t\t<text>" + text + "</text>\r\n\t</string>\r\n";
}

// Built like the game's tables: the English one in windows-1251 (0x95 is its
// bullet), the Japanese one in UTF-8, CR LF throughout.
std::string Table(const std::string& declared, const std::vector<std::string>& texts) {
  return "<?xml version=\"1.0\" encoding=\"" + declared + "\"?>\r\n<string_table>\r\n" + Entry("st_a", texts[0]) +
         Entry("st_b", texts[1]) + Entry("st_c", texts[2]) + "</string_table>\r\n";
}
// The raw literals keep \n as a backslash and an n, the table's own code and not a line break. The
// bullet byte needs an ordinary literal between them, since a raw one would not turn \x95 into a
// byte.
const std::string kEnglish = Table("windows-1251", {"Sako TRG-42",
                                                    R"(%c[d_cyan] )"
                                                    "\x95"
                                                    R"( %c[ui_gray_2] heavy\n)",
                                                    "Portable Dynamo"});
// Declares windows-1251 although its bytes are UTF-8, so a run that names no encoding for it
// succeeds only if valid UTF-8 is recognised before the declaration is believed.
const std::string kJapanese =
    Table("windows-1251", {"サコ TRG-42", R"(%c[d_cyan] ・ %c[ui_gray_2] 重い\n)", "ハンドクランク充電器"});
// A table as the page in UTF-8 gives it back: its declaration names UTF-8.
std::string DeclaringUtf8(std::string table) { return table.replace(table.find("windows-1251"), 12, "UTF-8"); }

// The round trip: English and Japanese go into a page, the page goes through the merge, and the
// Japanese table must come back byte for byte except for the encoding its declaration names.
TEST(Page, FoldedBackByOrvaneMergeGivesTheTranslatedTable) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  const std::string japanese = dir.File("jpn.xml", kJapanese);
  const std::string page = (dir.path() / "page.txt").string();
  const Result made = RunPage({english, "--translations=" + japanese, "--encoding=utf-8", "-o", page});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");
  // The summary goes to standard error even on success. That leaves standard output free for the
  // page itself when no -o is given.
  EXPECT_EQ(made.err, english + ": 3 entries: 3 carried, 0 changed, 0 new, 0 gone, 0 left out\n");
  EXPECT_NE(Slurp(page).find("<text>Portable Dynamo</text>\r\nハンドクランク充電器\r\n"), std::string::npos);
  const Result merged = RunMerge({"--encoding=utf-8", "--check", page});
  // With --check the merge gives status 1 when it has something to warn about, as the test of
  // marked entries below shows, so 0 here also means that the page folds back without a warning.
  EXPECT_EQ(merged.status, 0) << merged.err;
  // The page was asked for in UTF-8 and its declaration rewritten to match, and the merge passes
  // that line through. The expected table must therefore name UTF-8 too.
  EXPECT_EQ(merged.out, DeclaringUtf8(kJapanese));
}

TEST(Page, IsWrittenInTheEncodingNamed) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  // Without translations the page is the English table; in windows-1251
  // byte for byte, in UTF-8 with the bullet as U+2022.
  EXPECT_EQ(RunPage({english, "--encoding=windows-1251"}).out, kEnglish);
  std::string utf8 = DeclaringUtf8(kEnglish);
  // One byte becomes three: 0x95 in windows-1251 is U+2022, which UTF-8 writes as E2 80 A2. The
  // table holds a single bullet, so one replacement is enough.
  utf8.replace(utf8.find('\x95'), 1, "\xe2\x80\xa2");
  EXPECT_EQ(RunPage({english, "--encoding=utf-8"}).out, utf8);
  // Named explicitly, a table is read as it says.
  EXPECT_EQ(RunPage({english, "--english-encoding=koi8-r", "--encoding=koi8-r"}).out, kEnglish);
}

// The old English differs from the present one in st_c alone, so that entry must be marked and the
// other two carried over unmarked.
TEST(Page, OldEnglishMarksExactlyTheChangedEntries) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  const std::string japanese = dir.File("jpn.xml", kJapanese);
  std::string edited = kEnglish;
  // Replaces the eight letters of "Portable", so the old text of st_c reads "Hand Dynamo", the
  // wording the note must quote.
  edited.replace(edited.find("Portable"), 8, "Hand");
  const std::string old_english = dir.File("old.xml", edited);
  const std::string page = (dir.path() / "page.txt").string();
  const std::vector<std::string> arguments = {
      english, "--translations", japanese, "--old-english=" + old_english, "--encoding=utf-8", "--output=" + page};
  const Result made = RunPage(arguments);
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, page +
                          ":12: \"st_c\" is marked (fuzzy): its English text changed since it was translated "
                          "from: Hand Dynamo\n" +
                          english + ": 3 entries: 2 carried, 1 changed, 0 new, 0 gone, 0 left out\n");
  std::vector<std::string> checked = arguments;
  checked.push_back("--check");
  // The same run without --check gave status 0. A changed entry alone is enough to make --check
  // answer 1.
  EXPECT_EQ(RunPage(checked).status, 1);
  // The merge takes the marked line in, and says so.
  const Result merged = RunMerge({"--encoding=utf-8", "--check", page});
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.err, page + ":12: warning: line 13 is marked (fuzzy) for review: the English text changed after it "
                               "was translated; check the translation and remove the mark\n");
  // The mark is carried into the merged table as part of the text; it stays there until someone
  // takes it out of the page.
  EXPECT_NE(merged.out.find("<text>(fuzzy) ハンドクランク充電器</text>"), std::string::npos);
}

TEST(Page, CheckAndQuiet) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  // Translates st_a only and adds an id the English table lacks. That gives 1 carried and 2 new
  // (st_b and st_c), which make up the 3 entries; the 1 gone is counted apart, as it is no entry
  // of the English table.
  const std::string partial =
      dir.File("partial.xml", "<string_table>\n" + Entry("st_a", "x") + Entry("st_gone", "y") + "</string_table>\n");
  const Result made = RunPage({english, "--translations=" + partial, "--encoding=utf-8", "--check"});
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, english + ": 3 entries: 1 carried, 0 changed, 2 new, 1 gone, 0 left out\n");
  // Without --check, new and gone entries do not fail the run, and -q keeps the summary away, so
  // nothing at all reaches standard error.
  const Result quiet = RunPage({english, "--translations=" + partial, "--encoding=utf-8", "-q"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // The other side of --check: with a translation for each entry and none left over, the status is
  // 0.
  EXPECT_EQ(
      RunPage({english, "--translations=" + dir.File("all.xml", kJapanese), "--encoding=utf-8", "--check"}).status, 0);
}

// The options go as orvane-merge's do: bundled, shortened, "-o -".
// The help shows the block form and every reason an entry is left out.
TEST(Page, HelpTellsTheBlockAndWhatIsLeftOut) {
  // Help is given without an ENGLISH_TABLE, on standard output and with status 0.
  const Result help = RunPage({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* phrase : {"\n    <<<\n", "\n    >>>\n", "sharing a line with another", "markup in its English",
                             "a line \"<<<\" or \">>>\"", "8 MiB", "(with the English it was translated"}) {
    EXPECT_NE(help.out.find(phrase), std::string::npos) << phrase;
  }
}

// One plainly spelled run sets the expected page; two runs with shortened and bundled options must
// then give the same bytes, one in a file and one on standard output.
TEST(Page, TakesOptionsAsGnuToolsDo) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  const std::string japanese = dir.File("jpn.xml", kJapanese);
  const std::string page = (dir.path() / "page.txt").string();
  const Result full = RunPage({english, "--translations=" + japanese, "--encoding=utf-8", "--quiet"});
  ASSERT_EQ(full.status, 0) << full.err;
  // In "-qo" the o comes last and takes the next argument as its file. "--enc" is long enough to
  // be unique: "--en" would also fit --english-encoding, which is one of the error cases below.
  const Result shortened = RunPage({"-qo", page, "--translations", japanese, "--enc=utf-8", english});
  EXPECT_EQ(shortened.status, 0) << shortened.err;
  EXPECT_EQ(shortened.err, "");
  EXPECT_EQ(Slurp(page), full.out);
  // "--old-english" is whole, though "--old-english-encoding" begins with it.
  const Result to_stdout = RunPage({english, "--old-english", english, "--translations=" + japanese, "-qo", "-",
                                    "--enc", "utf-8", "--engl=auto", "--ch"});
  // The old English here is the English table itself, so no entry counts as changed and --check,
  // given as "--ch", finds nothing to report.
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
  // Shows too that --check does not hold back the page: it is still written to standard output,
  // and without marks.
  EXPECT_EQ(to_stdout.out, full.out);
}

struct ErrorCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<std::string> arguments;  // @ENG, @JPN, @BAD, @NIL, @CRS, @BIN and @OUT stand for the files
  std::string error;                   // after "orvane-page: ", with the same names
};

class PageErrors : public ::testing::TestWithParam<ErrorCase> {};

// Runs one refused command line against a fresh directory holding a table of each troublesome
// kind, then checks the status, the whole message, the old output file and the directory's list of
// files.
TEST_P(PageErrors, OneLineStatusTwoAndOutLeftAsItWas) {
  TempDir dir;
  const std::string out = dir.File("out.txt", "precious");
  const std::string english = dir.File("eng.xml", kEnglish);
  const std::string japanese = dir.File("jpn.xml", kJapanese);
  const std::string bad = dir.File("bad.xml", "\xff\xfe<\0s\0");
  const std::string empty = dir.File("empty.xml", "");
  std::string cr_only = kJapanese;
  // Each pass drops the LF after the first CR LF still left, so the search ends once no pair
  // remains and the lines end in CR alone.
  for (std::size_t at; (at = cr_only.find("\r\n")) != std::string::npos;) cr_only.erase(at + 1, 1);
  const std::string cr = dir.File("cr.xml", cr_only);
  // Valid UTF-8, so it is read, but no table.
  static constexpr char kElfStart[] = "\x7f"
                                      "ELF\x02\x01\x01\0\0\0<>";
  // The length is given because the bytes include NULs, at which a plain C string would end.
  // Taking one from sizeof drops the literal's own terminator and leaves 12 bytes.
  const std::string binary = dir.File("bin.bin", std::string(kElfStart, sizeof kElfStart - 1));
  // Turns the placeholders into real paths, in arguments and expected message alike, since the
  // directory is known only at run time. What follows a placeholder is kept: "@ENG.missing"
  // becomes the English path with ".missing" added, a file that does not exist.
  const auto with_paths = [&](std::string text) {
    // Only the first element spells out std::pair; the list's type is deduced from it, and the
    // bare braces after it are converted to that type.
    for (const auto& [name, path] : {std::pair{"@ENG", english},
                                     {"@JPN", japanese},
                                     {"@BAD", bad},
                                     {"@NIL", empty},
                                     {"@CRS", cr},
                                     {"@BIN", binary},
                                     {"@OUT", out}}) {
      // The 4 is the length of each placeholder, so a new one must have four characters as well.
      // The loop ends only because no path contains a placeholder itself.
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, 4, path);
    }
    return text;
  };
  // The output comes first, so that a case ending in an option without its value, such as
  // "--encoding", really has nothing after it to take.
  std::vector<std::string> arguments = {"-o", out};
  for (const std::string& argument : GetParam().arguments) arguments.push_back(with_paths(argument));
  const std::string error = with_paths(GetParam().error);
  const Result r = RunPage(arguments);
  EXPECT_EQ(r.status, 2);
  // Compares the whole of standard error, so a second line or a summary beside the error would
  // fail the case.
  EXPECT_EQ(r.err, "orvane-page: " + error + "\n");
  EXPECT_EQ(Slurp(out), "precious");
  // The directory must hold just the files made above: a failed run may not leave a temporary or
  // half-written file behind.
  EXPECT_EQ(Entries(dir.path()),
            (std::vector<std::string>{"bad.xml", "bin.bin", "cr.xml", "empty.xml", "eng.xml", "jpn.xml", "out.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Page, PageErrors,
    ::testing::Values(
        ErrorCase{"NoTable", {"--encoding=utf-8"}, "no ENGLISH_TABLE given (see --help)"},
        ErrorCase{"TwoTables", {"@ENG", "@JPN"}, "only one ENGLISH_TABLE may be given (got '@ENG' and '@JPN')"},
        ErrorCase{"UnknownOption", {"@ENG", "--frobnicate"}, "unknown option '--frobnicate' (see --help)"},
        ErrorCase{"UnknownShortOption", {"@ENG", "-qx"}, "unknown option '-x' (see --help)"},
        ErrorCase{
            "AmbiguousOption", {"@ENG", "--en=utf-8"}, "option '--en' is ambiguous (--encoding, --english-encoding)"},
        ErrorCase{"FlagWithAValue", {"@ENG", "--check=yes"}, "option '--check' takes no value"},
        ErrorCase{"NoFileName", {"@ENG", "--translations="}, "option '--translations=' needs a file name"},
        ErrorCase{"EncodingWithoutName",
                  {"@ENG", "--encoding"},
                  "option '--encoding' needs the name of an encoding, for instance --encoding=utf-8"},
        // A table's encoding may be guessed, the page's must be named.
        ErrorCase{"UnknownEncoding",
                  {"@ENG", "--old-english-encoding=latin-99"},
                  "unknown encoding 'latin-99'; known names: utf-8, cp932 (shift_jis), cp936 (gbk), cp949 (euc-kr), "
                  "cp950 (big5), johab, us-ascii, iso-8859-1..16, windows-874, windows-1250..1258, koi8-r, koi8-u, "
                  "or auto to guess it"},
        ErrorCase{"UnknownPageEncoding",
                  {"@ENG", "--encoding=auto"},
                  "unknown encoding 'auto'; known names: utf-8, cp932 (shift_jis), cp936 (gbk), cp949 (euc-kr), "
                  "cp950 (big5), johab, us-ascii, iso-8859-1..16, windows-874, windows-1250..1258, koi8-r, koi8-u"},
        ErrorCase{"MissingTable", {"@ENG", "--translations=@ENG.missing"}, "@ENG.missing: No such file or directory"},
        ErrorCase{"PageCannotHoldIt",
                  {"@ENG", "--translations=@JPN", "--encoding=windows-1251"},
                  "@OUT:5: this line of the page holds a character that windows-1251 lacks; choose another "
                  "encoding for the page, for instance --encoding=utf-8"},
        ErrorCase{"TableNotInItsEncoding",
                  {"@ENG", "--translations=@JPN", "--translations-encoding=us-ascii"},
                  "@JPN:4: this line is not valid us-ascii; name the table's encoding with "
                  "--translations-encoding=NAME"},
        ErrorCase{"OldEnglishWithoutTranslations",
                  {"@ENG", "--old-english=@JPN"},
                  "--old-english needs --translations: it tells which of their translations to mark"},
        ErrorCase{"EmptyTable",
                  {"@NIL"},
                  "@NIL: no entry (<string id=\"...\"> with a <text>) in this table; is it a text table?"},
        ErrorCase{"BinaryTranslations",
                  {"@ENG", "--translations=@BIN"},
                  "@BIN: no entry (<string id=\"...\"> with a <text>) in this table; is it a text table?"},
        ErrorCase{"CrOnlyLineEnds",
                  {"@ENG", "--translations=@CRS"},
                  "@CRS: the lines of this table end in CR alone; save it with LF or CR LF line ends"},
        ErrorCase{"Utf16Table",
                  {"@BAD"},
                  "@BAD: the table is UTF-16, which this program does not read; save it as UTF-8, or name its "
                  "encoding with --english-encoding=NAME"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The page never goes over a table it is made from, by any name of it.
TEST(Page, RefusesToWriteOverItsOwnTables) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  const std::string japanese = dir.File("jpn.xml", kJapanese);
  const std::string old_english = dir.File("old.xml", kEnglish);
  // The target is relative and so is looked up from the link's own directory: link.xml leads to
  // jpn.xml beside it.
  std::filesystem::create_symlink("jpn.xml", dir.path() / "link.xml");
  // The first three cases name each table directly. The last two reach one by another spelling or
  // through the link, which comparing the paths as text would miss.
  const struct {
    std::string output;
    std::string table;  // the one named in the message
  } cases[] = {
      {english, english},
      {japanese, japanese},
      {old_english, old_english},
      {(dir.path() / "." / "eng.xml").string(), english},
      {(dir.path() / "link.xml").string(), japanese},
  };
  for (const auto& c : cases) {
    const Result r = RunPage({english, "--translations=" + japanese, "--old-english=" + old_english, "-o", c.output});
    EXPECT_EQ(r.status, 2) << c.output;
    // The output is named as it was typed but the table as it was given on the command line:
    // writing to link.xml is refused with jpn.xml as the table.
    EXPECT_EQ(r.err, "orvane-page: " + c.output + ": the page would replace the table " + c.table +
                         " it is made from; write it to another file\n");
    // All three tables are compared after each case, as a run that harmed a table other than the
    // one aimed at would otherwise go unseen.
    EXPECT_EQ(Slurp(english), kEnglish);
    EXPECT_EQ(Slurp(japanese), kJapanese);
    EXPECT_EQ(Slurp(old_english), kEnglish);
  }
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"eng.xml", "jpn.xml", "link.xml", "old.xml"}));
  // A table paged with its own translations is fine, written elsewhere.
  const std::string page = (dir.path() / "page.txt").string();
  EXPECT_EQ(RunPage({japanese, "--translations=" + japanese, "-o", page}).status, 0);
}

// A page of several megabytes goes out a piece at a time: a character its
// encoding lacks far down is still named by its line, and nothing is
// written, to a file or to standard output.
TEST(Page, ACharacterThePageCannotHoldFarDownWritesNothing) {
  TempDir dir;
  std::string body;
  // An entry with a five-digit number takes 76 bytes, so the table comes to about 4.5 million
  // bytes.
  for (int k = 0; k < 60000; ++k)
    body += Entry("st_" + std::to_string(k), "Item " + std::to_string(k) + " of the zone");
  const std::string english = dir.File("eng.xml", "<string_table>\n" + body + "</string_table>\n");
  // Only the last entry is translated, into three katakana that windows-1251 lacks. Everything
  // before it can be encoded, so the failure comes at the very end of the page.
  const std::string japanese = dir.File(
      "jpn.xml", "<string_table>\n" + Entry("st_59999", "\xe3\x82\xbe\xe3\x83\xbc\xe3\x83\xb3") + "</string_table>\n");
  const std::string out = dir.File("out.txt", "kept");
  const Result to_file = RunPage({english, "--translations=" + japanese, "--encoding=windows-1251", "-o", out});
  EXPECT_EQ(to_file.status, 2);
  // The translation's line, below the <text> line of the last entry, with
  // the declaration naming windows-1251 put first.
  EXPECT_NE(to_file.err.find(":180002: "), std::string::npos) << to_file.err;
  EXPECT_EQ(Slurp(out), "kept");
  const Result to_stdout = RunPage({english, "--translations=" + japanese, "--encoding=windows-1251"});
  EXPECT_EQ(to_stdout.status, 2);
  // Bytes sent to standard output cannot be taken back, so an empty result means the whole page
  // was found to fit its encoding, or not, before the first piece went out.
  EXPECT_EQ(to_stdout.out, "");
  // Without it, the page is whole.
  EXPECT_EQ(RunPage({english, "--encoding=windows-1251", "-q"}).out,
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + Slurp(english));
}

// A table read from standard input is a table too, and so is a table that
// standard output appends to.
TEST(Page, RefusesToWriteOverATableReadFromStandardInput) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  const std::string japanese = dir.File("jpn.xml", kJapanese);
  // In the first four cases eng.xml is what standard input reads, as the English table or as the
  // translations, and the output reaches the same file by its path, by a longer spelling or as
  // /dev/stdin. In the fifth it is named as a table while standard output leads to it.
  const struct {
    std::vector<std::string> arguments;
    bool english_on_stdout;  // else on standard input
    std::string output;      // as the message names it
    std::string table;
  } cases[] = {
      {{"-", "--translations=" + japanese, "-o", english}, false, english, "<stdin>"},
      {{"-", "--translations=" + japanese, "-o", (dir.path() / "." / "eng.xml").string()},
       false,
       (dir.path() / "." / "eng.xml").string(),
       "<stdin>"},
      {{"-", "--translations=" + japanese, "-o", "/dev/stdin"}, false, "/dev/stdin", "<stdin>"},
      {{japanese, "--translations=-", "-o", english}, false, english, "<stdin>"},
      {{english, "--translations=" + japanese}, true, "<stdout>", english},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so that a redirection set for one does not carry over into the
    // next.
    RunOptions options;
    if (c.english_on_stdout) {
      options.stdout_path = english;
      // Appending leaves the table's contents in place when the file is opened; a truncating
      // redirection would empty it before the program could read it.
      options.stdout_append = true;
    } else {
      options.stdin_path = english;
    }
    const Result r = RunPage(c.arguments, options);
    EXPECT_EQ(r.status, 2) << c.output;
    // The program is told no path for its standard streams, so it can refuse here only by seeing
    // that the open stream and the other name are the same file.
    EXPECT_EQ(r.err, "orvane-page: " + c.output + ": the page would replace the table " + c.table +
                         " it is made from; write it to another file\n");
    EXPECT_EQ(Slurp(english), kEnglish) << c.output;
  }
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"eng.xml", "jpn.xml"}));
}

TEST(Page, ATableThatIsNotUtf8NeedsItsEncoding) {
  TempDir dir;
  // In UTF-8 a byte 0x95 can only continue a character, never begin one, so this table is not
  // valid UTF-8, and without a declaration nothing else tells its encoding.
  const std::string undeclared = dir.File("eng.xml", "<string_table>\n" + Entry("a", "\x95") + "</string_table>\n");
  const Result r = RunPage({undeclared, "--encoding=utf-8"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "orvane-page: " + undeclared +
                       ": the table is not UTF-8 and its XML declaration names no other encoding this program "
                       "knows; name it with --english-encoding=NAME\n");
  // The same bytes are accepted once the encoding is named.
  EXPECT_EQ(RunPage({undeclared, "--english-encoding=windows-1251", "--encoding=utf-8"}).status, 0);
}

TEST(Page, SpeaksJapanese) {
  TempDir dir;
  const std::string english = dir.File("eng.xml", kEnglish);
  const Result r = RunPage({english, "--encoding=utf-8"}, {.environment = {"LANG=ja_JP.UTF-8"}});
  EXPECT_EQ(r.status, 0);
  // The part before the summary is the path and a colon in any language; only the words after it
  // are translated.
  EXPECT_EQ(r.err.substr(0, english.size() + 2), english + ": ");
  EXPECT_NE(r.err.find("項目"), std::string::npos) << r.err;
  EXPECT_NE(RunPage({"--help"}, {.environment = {"LANG=ja_JP.UTF-8"}}).out.find("使い方"), std::string::npos);
}

// The count of entries takes its plural form: one entry is no "entries".
TEST(Page, SummaryOfOneEntry) {
  TempDir dir;
  const std::string english =
      dir.File("eng.xml", "<string_table>\r\n" + Entry("st_a", "Sako TRG-42") + "</string_table>\r\n");
  // English changes its noun with the number, so a single entry must read "1 entry"; the Japanese
  // word is the same for one as for many.
  const struct {
    const char* environment;
    const char* summary;
  } cases[] = {
      {"LC_ALL=C.UTF-8", ": 1 entry: 0 carried, 0 changed, 1 new, 0 gone, 0 left out\n"},
      {"LC_ALL=ja_JP.UTF-8", ": 1 項目: 引き継ぎ 0、変更 0、新規 1、削除 0、省略 0\n"},
  };
  for (const auto& c : cases) {
    // The page goes to a file, and what is compared is standard error, which holds the summary
    // alone.
    const Result r = RunPage({english, "--encoding=utf-8", "-o", (dir.path() / "page.txt").string()},
                             {.environment = {c.environment}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, english + c.summary) << c.environment;
  }
}

// Its own name, then the copyright, licence and warranty as orvane-merge gives them.
TEST(Page, Version) {
  // Like --help, this works without a table, where a run without either is refused for having
  // none. A prefix of the option's name is enough here too.
  const Result r = RunPage({"--vers"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "orvane-page 1.0.0.1\n"
                   "Copyright (C) 2026 ORVANE Wiki Japanese Translation Project\n"
                   "License MIT: <https://opensource.org/licenses/MIT>.\n"
                   "This is free software: you are free to change and redistribute it.\n"
                   "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
