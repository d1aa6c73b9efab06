// orvane-merge as a user runs it: a process with arguments, standard input,
// files, and an exit status.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/merge.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string input;
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  bool close_stdout_early = false;  // the reader goes away before anything is written
  rlim_t file_size_limit = RLIM_INFINITY;
  std::string stdout_path;  // redirect standard output to this file
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

Result RunMerge(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  EXPECT_EQ(::pipe(in_pipe), 0);
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(err_pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in_pipe[0], 0);
    if (!options.stdout_path.empty()) {
      const int fd = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    if (options.file_size_limit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<std::string> argv_storage = {ORVANE_MERGE_PATH};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_storage = options.environment;
    std::vector<char*> envp;
    for (std::string& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (options.close_stdout_early) ::close(out_pipe[0]);
  std::thread feeder([&] {
    ::signal(SIGPIPE, SIG_IGN);
    std::string_view left = options.input;
    while (!left.empty()) {
      const ssize_t put = ::write(in_pipe[1], left.data(), left.size());
      if (put <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(put));
    }
    ::close(in_pipe[1]);
  });
  Result result;
  std::thread err_reader([&] { result.err = ReadAll(err_pipe[0]); });
  if (!options.close_stdout_early) result.out = ReadAll(out_pipe[0]);
  err_reader.join();
  feeder.join();
  if (!options.close_stdout_early) ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvane-cli-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  [[nodiscard]] std::string File(const std::string& name, const std::string& content) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Line breaks: the input's own style comes back, and the final line break
// survives exactly when the input had one.

struct LineBreakCase {
  const char* name;
  std::string input;
  std::string expected;
};

class LineBreaks : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(LineBreaks, OutputKeepsTheInputsStyle) {
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = GetParam().input});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().expected);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Filter, LineBreaks,
    ::testing::Values(
        LineBreakCase{"Empty", "", ""},
        LineBreakCase{"OneLineBreak", "\n", "\n"},
        LineBreakCase{"NoFinalBreak", "a\nb", "a\nb"},
        LineBreakCase{"Lf", "  <text>Hi</text>\n  Yo\nz\n", "  <text>Yo</text>\nz\n"},
        LineBreakCase{"CrLf", "  <text>Hi</text>\r\n  Yo\r\nz\r\n", "  <text>Yo</text>\r\nz\r\n"},
        // A translation on the last line, with and without a final break.
        LineBreakCase{"LastTranslation", "<text>Hi</text>\nYo\n", "<text>Yo</text>\n"},
        LineBreakCase{"LastTranslationNoBreak", "<text>Hi</text>\r\nYo", "<text>Yo</text>"},
        // A final break ends the last line: it does not make an empty
        // translation for a "<text>" line that comes last.
        LineBreakCase{"TextLineLast", "<text>Hi</text>\n", "<text>Hi</text>\n"},
        // The first break decides; a CR that is not before LF is text.
        LineBreakCase{"MixedTakesTheFirst", "a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n"},
        LineBreakCase{"MixedLfFirst", "a\nb\r\nc", "a\nb\nc"},
        LineBreakCase{"LoneCrIsText", "a\rb\n", "a\rb\n"},
        LineBreakCase{"CrAtEndIsText", "a\r", "a\r"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// ---------------------------------------------------------------------------
// The filter's lines are exactly those of ConvertLines for the same lines.

class VectorSource : public orvane::LineSource {
public:
  explicit VectorSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(lines_.size()); }
  orvane::MbString Line(std::ptrdiff_t index) override {
    return orvane::MbString(lines_[static_cast<std::size_t>(index)]);
  }

private:
  std::vector<std::string> lines_;
};

TEST(Filter, AgreesWithConvertLines) {
  const std::vector<std::string> page = {
      "<string_table>",
      "\t\t<string id=\"a\">",
      "\t\t<text>Storm lantern</text>",
      "\t\t\xe9\x98\xb2\xe9\xa2\xa8",  // a translation, indented
      "\t\t<text>t</text>",            // replaces every t, tags too
      "X",
      "<text>untouched</text>",
      "  </string>",                    // markup, not a translation
      "<b><text>bold</text>",           // a short tag before "<text>"
      "B",
      "<text>a</text><text>b</text>",
      "C",
      "<text>keep</text>   ",           // blanks after the closing tag
      "K",
      "<text></text>",
      "E",
      "<text>open ended",
      "rest",
      "<text>blank below</text>",
      "   ",
      "</string_table>",
  };
  std::string input;
  for (const std::string& line : page) input += line + "\n";
  VectorSource source(page);
  const orvane::MbString expected = orvane::ConvertLines(source, orvane::CodePage::FromNumber(65001));
  std::string expected_lf(expected.view());
  for (std::size_t at; (at = expected_lf.find("\r\n")) != std::string::npos;) expected_lf.replace(at, 2, "\n");

  const Result r = RunMerge({"--encoding=utf-8", "-q"}, {.input = input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected_lf + "\n");
}

// Splits at LF, a CR before it belonging to the break; a final break does
// not begin a line. The filter's own rule, written out plainly.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t content_end = end;
    if (content_end > start && text[content_end - 1] == '\r') --content_end;
    lines.push_back(text.substr(start, content_end - start));
    start = end + 1;
  }
  return lines;
}

// Random pages with long stretches of plain lines, mixed line breaks and
// both endings: the output must be ConvertLines' lines joined by the first
// line break, whatever the filter does to pass plain stretches through fast.
TEST(Filter, AgreesWithConvertLinesOnGeneratedPages) {
  const std::vector<std::string> kinds = {
      "  <string id=\"a\">", "  </string>", "    <text>Hello</text>", "    <text>t</text>",
      "\t\tTranslation", "", "   ", "plain words", "<text>open", "mid\rline", "x<text>y</text>",
      "\xe3\x81\x82<text>\xe3\x81\x84</text>", "trailing\r"};
  std::mt19937 random(7);
  for (int page_number = 0; page_number < 24; ++page_number) {
    const bool crlf_mostly = page_number % 2 == 0;
    const int mixed_every = page_number % 3 == 0 ? 0 : 37;  // some pages stray from their style
    std::string input;
    const int line_count = 1 + static_cast<int>(random() % 3000);
    for (int k = 0; k < line_count; ++k) {
      // Mostly plain markup, now and then an entry.
      const std::size_t pick = random() % 4 == 0 ? random() % kinds.size() : random() % 2;
      input += kinds[pick];
      const bool crlf = (mixed_every != 0 && k % mixed_every == 5) ? !crlf_mostly : crlf_mostly;
      if (k + 1 < line_count || random() % 2 == 0) input += crlf ? "\r\n" : "\n";
    }
    const std::vector<std::string> lines = SplitLines(input);
    VectorSource source(lines);
    const orvane::MbString merged = orvane::ConvertLines(source, orvane::CodePage::FromNumber(65001));
    const std::size_t first_break = input.find('\n');
    const bool crlf_out = first_break != std::string::npos && first_break > 0 && input[first_break - 1] == '\r';
    std::string expected(merged.view());
    if (!crlf_out) {
      for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos;) expected.replace(at, 2, "\n");
    }
    if (!input.empty() && input.back() == '\n') expected += crlf_out ? "\r\n" : "\n";

    const Result r = RunMerge({"--encoding=utf-8", "-q"}, {.input = input});
    ASSERT_EQ(r.status, 0) << "page " << page_number;
    ASSERT_EQ(r.out, expected) << "page " << page_number;
  }
}

TEST(Filter, MergesALineOfMegabytesWhole) {
  const std::string english(3 << 20, 'e');
  const std::string japanese(2 << 20, 'j');
  const Result r = RunMerge({"--encoding=cp932"}, {.input = "<text>" + english + "</text>\n" + japanese + "\n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "<text>" + japanese + "</text>\n");
}

// ---------------------------------------------------------------------------
// Encodings: the code page decides where characters begin; bytes are never
// converted.

TEST(Encoding, StrayLeadByteHidesTheTagOnlyInCodePage932) {
  // 0x82 opens a double-byte character in Shift_JIS, taking the "<" with it.
  const std::string input = "\x82<text>Hi</text>\nYo\n";
  const Result sjis = RunMerge({"--encoding=cp932"}, {.input = input});
  EXPECT_EQ(sjis.status, 0);
  EXPECT_EQ(sjis.out, input);
  EXPECT_EQ(sjis.err, "");
  // In a single-byte page the tag stands, so the line below is its
  // translation (one that finds nothing to replace).
  const Result latin = RunMerge({"--encoding=latin1"}, {.input = input});
  EXPECT_EQ(latin.out, "\x82<text>Hi</text>\n");
  EXPECT_NE(latin.err.find("translation on line 2 was not applied"), std::string::npos);
}

TEST(Encoding, NamesAreAcceptedInAnyCase) {
  for (const char* name : {"utf-8", "UTF8", "cp932", "Shift_JIS", "sjis", "windows-31j", "cp936", "GBK", "cp949",
                           "cp950", "Big5", "latin1", "cp1252", "windows-1252", "iso-8859-15", "johab"}) {
    const Result r = RunMerge({std::string("--encoding=") + name}, {.input = "<text>a</text>\nb\n"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, "<text>b</text>\n") << name;
  }
}

TEST(Encoding, SeparateValueIsAccepted) {
  EXPECT_EQ(RunMerge({"--encoding", "cp932"}, {.input = "x\n"}).status, 0);
}

TEST(Encoding, DefaultIsTheLocalesCodeset) {
  const std::string not_utf8 = "\x83\x74\n";
  const Result utf8_locale = RunMerge({}, {.input = not_utf8, .environment = {"LC_ALL=C.UTF-8"}});
  EXPECT_NE(utf8_locale.err.find("not valid UTF-8"), std::string::npos) << utf8_locale.err;
  const Result c_locale = RunMerge({}, {.input = not_utf8, .environment = {"LC_ALL=C"}});
  EXPECT_EQ(c_locale.err, "");
  EXPECT_EQ(c_locale.out, not_utf8);
}

// ---------------------------------------------------------------------------
// Warnings: GNU form, the "<text>" line's number, and nothing changes in the
// output because of them.

struct WarningCase {
  const char* name;
  std::string input;
  std::string expected_err;
};

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, NameTheLineAndTheCause) {
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = GetParam().input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, GetParam().expected_err);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Warnings,
    ::testing::Values(
        WarningCase{"NothingBetweenTheTags", "x\n<text></text>\nHi\n",
                    "<stdin>:2: warning: translation on line 3 was not applied: this line has no text to replace\n"},
        WarningCase{"BlanksAfterTheClosingTag", "<text>Hi</text>  \nYo\n",
                    "<stdin>:1: warning: translation on line 2 was not applied: the text to replace could not be "
                    "located in this line (markup before \"<text>\" or after its closing tag?)\n"},
        WarningCase{"TagWithAttributeFirst", "<string id=\"a\"><text>Hi</text>\nYo\n",
                    "<stdin>:1: warning: translation on line 2 was not applied: the text to replace could not be "
                    "located in this line (markup before \"<text>\" or after its closing tag?)\n"},
        WarningCase{"TextInsideTheTags", "<text>t</text>\nX\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"ShortTagBefore", "<b><text>bold</text>\nB\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"TwoElements", "<text>a</text><text>b</text>\nC\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"TrailingTag", "<text>a</text><br>\nC\n",
                    "<stdin>:1: warning: merging line 2 changed the markup of this line\n"},
        WarningCase{"CleanMerge", "  <text>Hi</text>\n  Yo\n", ""},
        // Merges that keep the tags but lose the line's own text.
        WarningCase{"BlankLineBelow", "<text>Hi</text>\n   \nz\n",
                    "<stdin>:1: warning: line 2 is blank, so it was taken as an empty translation and the text "
                    "of this line was removed\n"},
        WarningCase{"EntryOverTwoLines", "<text>first half\nsecond half</text>\n",
                    "<stdin>:1: warning: this line has no closing tag, so line 2 replaced everything after "
                    "\"<text>\" (does the entry go on over several lines?)\n"},
        WarningCase{"MarkupBelowIsNoTranslation", "<text>Hi</text>\n</string>\n", ""},
        WarningCase{"NotUtf8OncePerFile", "ok\nab\xff\n\xff\n",
                    "<stdin>:2: warning: the input is not valid UTF-8 (byte 0xFF at column 3); "
                    "name its encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n"},
        WarningCase{"Utf8WarningComesFirst", "<text></text>\nHi\n\xe3\x81\n",
                    "<stdin>:3: warning: the input is not valid UTF-8 (byte 0xE3 at column 1); name its "
                    "encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n"
                    "<stdin>:1: warning: translation on line 2 was not applied: this line has no text to replace\n"},
        WarningCase{"OverlongIsInvalid", "\xc0\xaf\n",
                    "<stdin>:1: warning: the input is not valid UTF-8 (byte 0xC0 at column 1); name its "
                    "encoding with --encoding, for instance --encoding=cp932 for Shift_JIS\n"},
        WarningCase{"ValidUtf8IsQuiet", "\xe9\x98\xb2 \xf0\x9f\x98\x80 \xc3\xa9\n", ""}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Warnings, NameTheFile) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "<text></text>\nHi\n");
  const Result r = RunMerge({"--encoding=utf-8", page});
  EXPECT_EQ(r.err, page + ":1: warning: translation on line 2 was not applied: this line has no text to replace\n");
}

TEST(Warnings, CheckQuietAndVerbose) {
  const std::string warned = "<text></text>\nHi\n<text>a</text>\nb\n";
  EXPECT_EQ(RunMerge({"--encoding=utf-8"}, {.input = warned}).status, 0);
  EXPECT_EQ(RunMerge({"--encoding=utf-8", "--check"}, {.input = warned}).status, 1);
  EXPECT_EQ(RunMerge({"--encoding=utf-8", "--check"}, {.input = "<text>a</text>\nb\n"}).status, 0);

  const Result quiet = RunMerge({"--encoding=utf-8", "--check", "-q"}, {.input = warned});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "<text></text>\n<text>b</text>\n");

  const Result verbose = RunMerge({"--encoding=utf-8", "-q", "-v"}, {.input = warned + "tail\n"});
  EXPECT_EQ(verbose.err, "<stdin>: 5 lines read, 1 translations merged, 1 not applied\n");
}

// ---------------------------------------------------------------------------
// Help and version go to standard output and succeed.

TEST(Filter, HelpAndVersion) {
  const Result help = RunMerge({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: orvane-merge [OPTIONS] [FILE]"), std::string::npos);
  const Result version = RunMerge({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("orvane-merge ", 0), 0U);
}

// ---------------------------------------------------------------------------
// Errors: one line naming the file and the cause, exit status 2.

struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string expected_err;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, OneLineAndStatusTwo) {
  const Result r = RunMerge(GetParam().arguments, {.input = "x\n"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, GetParam().expected_err);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Errors,
    ::testing::Values(
        ErrorCase{"MissingFile", {"/no/such/page.xml"}, "orvane-merge: /no/such/page.xml: No such file or directory\n"},
        ErrorCase{"Directory", {"/"}, "orvane-merge: /: Is a directory\n"},
        ErrorCase{"UnknownOption", {"--frobnicate"}, "orvane-merge: unknown option '--frobnicate' (see --help)\n"},
        ErrorCase{"UnknownEncoding", {"--encoding=klingon"},
                  "orvane-merge: unknown encoding 'klingon'; known names: " + orvane::KnownEncodingList() + "\n"},
        ErrorCase{"EncodingWithoutName", {"--encoding"},
                  "orvane-merge: option '--encoding' needs a name, for instance --encoding=cp932\n"},
        ErrorCase{"OutputWithoutName", {"-o"}, "orvane-merge: option '-o' needs a file name\n"},
        ErrorCase{"TwoFiles", {"a", "b"}, "orvane-merge: only one FILE may be given (got 'a' and 'b')\n"},
        ErrorCase{"OutputIsADirectory", {"-o", "/"}, "orvane-merge: /: Is a directory\n"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(Errors, FullDisk) {
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = "x\n", .stdout_path = "/dev/full"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "orvane-merge: <stdout>: write failed: No space left on device\n");
}

TEST(Errors, ClosedPipe) {
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = std::string(4 << 20, 'x') + "\n", .close_stdout_early = true});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "orvane-merge: <stdout>: write failed: Broken pipe\n");
}

// ---------------------------------------------------------------------------
// -o OUT: replaced only when everything went well.

TEST(OutputFile, IsWrittenAndKeepsItsPermissions) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "<text>a</text>\r\nb\r\n");
  const std::string out = dir.File("out.xml", "old");
  ::chmod(out.c_str(), 0640);
  const Result r = RunMerge({"--encoding=utf-8", "-o", out, page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Slurp(out), "<text>b</text>\r\n");
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.xml", "page.xml"}));
}

TEST(OutputFile, MayBeTheInputItself) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "<text>a</text>\nb\n");
  EXPECT_EQ(RunMerge({"--encoding=utf-8", "--output=" + page, page}).status, 0);
  EXPECT_EQ(Slurp(page), "<text>b</text>\n");
}

TEST(OutputFile, IsLeftAsItWasOnFailure) {
  TempDir dir;
  const std::string out = dir.File("out.xml", "precious");
  // An unreadable input.
  Result r = RunMerge({"-o", out, (dir.path() / "missing.xml").string()});
  EXPECT_EQ(r.status, 2);
  // A write that fails halfway: the file size limit stops it.
  const std::string big = dir.File("big.xml", std::string(8 << 20, 'x') + "\n");
  r = RunMerge({"--encoding=utf-8", "-o", out, big}, {.file_size_limit = 1 << 20});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "orvane-merge: " + out + ": write failed: File too large\n");
  EXPECT_EQ(Slurp(out), "precious");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"big.xml", "out.xml"}));
}

} // namespace
