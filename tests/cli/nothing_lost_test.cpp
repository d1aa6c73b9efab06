// orvane-merge where a careless or hostile user puts it: links and devices
// as OUT, closed descriptors, signals, limits, missing threads, a shrinking
// input, endless input, odd names and locales. Nothing may be lost and no
// half-written file may be left.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"

namespace {

using orvane::test::Entries;
using orvane::test::Result;
using orvane::test::RunMerge;
using orvane::test::RunOptions;
using orvane::test::Slurp;
using orvane::test::TempDir;
namespace fs = std::filesystem;

const std::string kPage = "<text>a</text>\nb\n";
const std::string kMerged = "<text>b</text>\n";

// The environment for a run with the test library preloaded.
std::vector<std::string> Hostile(const std::string& setting) {
  return {"LC_ALL=C.UTF-8", "LD_PRELOAD=" ORVANE_HOSTILE_LIBC, setting,
          // A sanitizer build wants its runtime first; the preloaded library comes before it.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// ---------------------------------------------------------------------------
// -o OUT through links: a symbolic link stays a link and its target gets the
// text; a hard link is a second name that keeps the old text.

TEST(OutputLinks, SymbolicLinkStaysALinkAndItsTargetIsWritten) {
  TempDir dir;
  const std::string page = dir.File("page.xml", kPage);
  fs::create_directory(dir.path() / "real");
  const std::string target = dir.File("real/out.xml", "old");
  fs::create_symlink("real/out.xml", dir.path() / "link.xml");            // relative to the link's folder
  fs::create_symlink(dir.path() / "link.xml", dir.path() / "link2.xml");  // a link to a link
  fs::create_symlink("real/new.xml", dir.path() / "dangling.xml");

  for (const char* link : {"link.xml", "link2.xml", "dangling.xml"}) {
    const Result r = RunMerge({"--encoding=utf-8", "-o", (dir.path() / link).string(), page});
    EXPECT_EQ(r.status, 0) << link << ": " << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
  }
  EXPECT_EQ(Slurp(target), kMerged);
  EXPECT_EQ(Slurp(dir.path() / "real/new.xml"), kMerged);
  EXPECT_EQ(Entries(dir.path() / "real"), (std::vector<std::string>{"new.xml", "out.xml"}));
}

TEST(OutputLinks, HardLinkIsReplacedByANewFile) {
  TempDir dir;
  const std::string page = dir.File("page.xml", kPage);
  const std::string out = dir.File("out.xml", "old");
  fs::create_hard_link(out, dir.path() / "other-name.xml");
  const Result r = RunMerge({"--encoding=utf-8", "-o", out, page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(out), kMerged);
  EXPECT_EQ(Slurp(dir.path() / "other-name.xml"), "old");
}

// ---------------------------------------------------------------------------
// -o onto what is not a regular file writes into it, and leaves it what it was.

// A device node like /dev/null: as root, one of the test's own, so that a
// program that replaced it would not replace the system's.
std::string NullDevice(const TempDir& dir) {
  if (::geteuid() != 0) return "/dev/null";
  const std::string node = (dir.path() / "null").string();
  EXPECT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  return node;
}

TEST(OutputNodes, ADeviceStaysADevice) {
  TempDir dir;
  const std::string device = NullDevice(dir);
  const Result r = RunMerge({"--encoding=utf-8", "-o", device}, {.input = kPage});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_character_file(device));
}

// /dev/stdout is a link into /proc; the same link in a folder of the test's.
TEST(OutputNodes, StandardOutputByNameIsWrittenToDirectly) {
  TempDir dir;
  fs::create_symlink("/proc/self/fd/1", dir.path() / "stdout");
  const Result r = RunMerge({"--encoding=utf-8", "-o", (dir.path() / "stdout").string()}, {.input = kPage});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kMerged);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "stdout"));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"stdout"}));
}

// OUT spelled as a name of standard input or output does what "-o -" or the
// file itself does, or is refused; standard output that is the input file is
// refused, as cat refuses it. Nothing is lost either way.
TEST(OutputNames, EverySpellingOfAStandardStreamKeepsTheText) {
  enum class Stdout { kPipe, kClosed, kAppendToLog, kAppendToPage };
  struct Row {
    std::string out;  // after -o; empty: no -o
    bool page_on_stdin;
    Stdout stdout_is;
    int status;
    std::string page_after;
    std::string log_after;
    std::string read_from_stdout;
  };
  const std::string log = "earlier\n";
  const std::vector<Row> rows = {
      // The input named as OUT is replaced, as -o with its own name replaces it.
      {"/dev/stdin", true, Stdout::kPipe, 0, kMerged, log, ""},
      {"/dev/fd/0", true, Stdout::kPipe, 0, kMerged, log, ""},
      {"/proc/self/fd/0", true, Stdout::kPipe, 0, kMerged, log, ""},
      // Standard output closed: an error by any name.
      {"", false, Stdout::kClosed, 2, kPage, log, ""},
      {"/dev/stdout", false, Stdout::kClosed, 2, kPage, log, ""},
      {"/dev/fd/1", false, Stdout::kClosed, 2, kPage, log, ""},
      {"/proc/self/fd/1", false, Stdout::kClosed, 2, kPage, log, ""},
      // Appending standard output appends by any name.
      {"-", false, Stdout::kAppendToLog, 0, kPage, log + kMerged, ""},
      {"/dev/stdout", false, Stdout::kAppendToLog, 0, kPage, log + kMerged, ""},
      {"/dev/fd/1", false, Stdout::kAppendToLog, 0, kPage, log + kMerged, ""},
      {"/proc/self/fd/1", false, Stdout::kAppendToLog, 0, kPage, log + kMerged, ""},
      // A pipe by any name.
      {"/dev/stdout", false, Stdout::kPipe, 0, kPage, log, kMerged},
      {"/dev/fd/1", false, Stdout::kPipe, 0, kPage, log, kMerged},
      {"/proc/self/fd/1", false, Stdout::kPipe, 0, kPage, log, kMerged},
      // Standard output is the input file.
      {"", false, Stdout::kAppendToPage, 2, kPage, log, ""},
      {"", true, Stdout::kAppendToPage, 2, kPage, log, ""},
      {"/dev/stdout", false, Stdout::kAppendToPage, 2, kPage, log, ""},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const std::string page = dir.File("page.xml", kPage);
    const std::string log_file = dir.File("log", log);
    std::vector<std::string> arguments = {"--encoding=utf-8"};
    if (!row.out.empty()) arguments.insert(arguments.end(), {"-o", row.out});
    if (!row.page_on_stdin) arguments.push_back(page);
    RunOptions options;
    if (row.page_on_stdin) options.stdin_path = page;
    if (row.stdout_is == Stdout::kClosed) options.closed_fds = {1};
    if (row.stdout_is == Stdout::kAppendToLog || row.stdout_is == Stdout::kAppendToPage) {
      options.stdout_path = row.stdout_is == Stdout::kAppendToLog ? log_file : page;
      options.stdout_append = true;
    }
    const std::string name = "-o " + row.out + (row.page_on_stdin ? " < page" : " page") + " stdout " +
                             std::to_string(static_cast<int>(row.stdout_is));
    const Result r = RunMerge(arguments, options);
    EXPECT_EQ(r.status, row.status) << name << ": " << r.err;
    EXPECT_EQ(Slurp(page), row.page_after) << name;
    EXPECT_EQ(Slurp(log_file), row.log_after) << name;
    EXPECT_EQ(r.out, row.read_from_stdout) << name;
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"log", "page.xml"})) << name;
    if (row.stdout_is == Stdout::kAppendToPage) {
      const std::string input = row.page_on_stdin ? "<stdin>" : page;
      const std::string output = row.out.empty() ? "<stdout>" : row.out;
      EXPECT_EQ(r.err, "orvane-merge: " + output + ": this output is the input " + input +
                           ", which writing into it while it is read would destroy; name the file with -o to have "
                           "it replaced\n")
          << name;
    }
  }
}

// A pipe read as the input is never written into, by any name of it.
TEST(OutputNames, TheInputPipeIsNeverOut) {
  for (const char* out : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    const Result r = RunMerge({"--encoding=utf-8", "-o", out}, {.input = kPage});
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_EQ(r.out, "") << out;
  }
}

TEST(OutputNodes, FifoIsWrittenIntoAndStaysAFifo) {
  TempDir dir;
  const fs::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string read_back;
  std::thread reader([&] { read_back = Slurp(fifo); });
  const Result r = RunMerge({"--encoding=utf-8", "-o", fifo.string()}, {.input = kPage});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_back, kMerged);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"pipe"}));
}

// ---------------------------------------------------------------------------
// The replaced file keeps what it had but the text.

TEST(OutputFile, KeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  const std::string page = dir.File("page.xml", kPage);
  const std::string out = dir.File("out.xml", "old");
  ASSERT_EQ(::chown(out.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(out.c_str(), 0604), 0);
  const Result r = RunMerge({"--encoding=utf-8", "-o", out, page});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST(OutputFile, AnyValidNameWorks) {
  TempDir dir;
  const std::string page = dir.File("page.xml", kPage);
  const std::string longest = (dir.path() / (std::string(250, 'n') + ".xml")).string();  // 254 bytes
  const Result r = RunMerge({"--encoding=utf-8", "-o", longest, page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(longest), kMerged);
  EXPECT_EQ(Entries(dir.path()).size(), 2u);
}

// ---------------------------------------------------------------------------
// Standard descriptors closed at start are on /dev/null: with standard error
// closed, the warnings must not land in OUT, which is opened after it.

TEST(ClosedDescriptors, WarningsNeverLandInOut) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "<text></text>\nHi\n" + kPage);
  const std::string out = (dir.path() / "out.xml").string();
  const Result r = RunMerge({"--encoding=utf-8", "-o", out, page}, {.closed_fds = {2}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Slurp(out), "<text></text>\n" + kMerged);
}

TEST(ClosedDescriptors, ClosedInputIsEmptyAndClosedOutputIsNoTrouble) {
  TempDir dir;
  const std::string out = (dir.path() / "out.xml").string();
  Result r = RunMerge({"--encoding=utf-8", "-o", out}, {.input = kPage, .closed_fds = {0}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(out), "");
  const std::string page = dir.File("page.xml", kPage);
  r = RunMerge({"--encoding=utf-8", "-o", out, page}, {.closed_fds = {1}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(out), kMerged);
}

// The /dev/null that stands in for a closed standard output must not swallow
// text meant for it: that is an error, as it is for cat, even for no text.
TEST(ClosedDescriptors, TextForAClosedStandardOutputIsAnError) {
  struct Row {
    std::vector<std::string> arguments;
    std::string input;
  };
  const Row rows[] = {
      {{"--encoding=utf-8"}, kPage},
      {{"--encoding=utf-8"}, ""},
      {{"--help"}, ""},
      {{"--version"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.front() + " with " + std::to_string(row.input.size()) + " bytes of input");
    const Result r = RunMerge(row.arguments, {.input = row.input, .closed_fds = {1}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvane-merge: <stdout>: Bad file descriptor\n");
  }
  // With standard error closed too there is no one to tell, but the status says it.
  EXPECT_EQ(RunMerge({"--encoding=utf-8"}, {.input = kPage, .closed_fds = {1, 2}}).status, 2);
}

// ---------------------------------------------------------------------------
// Signals: one ignored at start (nohup) stays ignored; one that ends the run
// takes the temporary file with it and leaves OUT as it was.

TEST(Signals, IgnoredHangupStaysIgnoredAndOtherwiseEndsTheRunCleanly) {
  for (const bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "SIGHUP ignored" : "SIGHUP default");
    TempDir dir;
    const std::string out = dir.File("out.xml", "precious");
    RunOptions options;
    options.input = "<text>a</text>\n";  // the run waits for the rest of its input
    options.more_input = "b\n";
    if (ignored) options.ignored_signals = {SIGHUP};
    options.after_input = [&](pid_t child) {
      // Until the program has its temporary file beside OUT.
      for (int k = 0; k < 500 && Entries(dir.path()).size() < 2; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::kill(child, SIGHUP);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    const Result r = RunMerge({"--encoding=utf-8", "-o", out}, options);
    if (ignored) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Slurp(out), kMerged);
    } else {
      EXPECT_EQ(r.status, 128 + SIGHUP);
      EXPECT_EQ(Slurp(out), "precious");
    }
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.xml"}));
  }
}

// ---------------------------------------------------------------------------
// What the system may refuse or change under the program.

TEST(Surroundings, ThreadsThatCannotStartLeaveTheWorkToTheMainThread) {
  std::string page;
  std::string expected;
  for (int k = 0; k < 200000; ++k) {
    const std::string number = std::to_string(k);
    page += "  <text>entry " + number + "</text>\n  e" + number + "\n";
    expected += "  <text>e" + number + "</text>\n";
  }
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = page, .environment = Hostile("ORVANE_TEST_NO_THREADS=1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == expected);
}

TEST(Surroundings, InputThatShrinksWhileReadIsNoCrash) {
  TempDir dir;
  std::string text;
  while (text.size() < (16u << 20)) text += "<text>a</text>\nb\n";
  const std::string page = dir.File("page.xml", text);
  const std::string out = (dir.path() / "out.xml").string();
  const Result r =
      RunMerge({"--encoding=utf-8", "-o", out, page}, {.environment = Hostile("ORVANE_TEST_SHRINK_INPUT=" + page)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LT(fs::file_size(page), text.size()) << "the input did not shrink";
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.xml", "page.xml"}));
}

// ---------------------------------------------------------------------------
// Memory is bounded by the lines the merge must hold, not by the input.

// Sanitizers keep freed memory aside for a while, so peak memory says
// nothing about the program there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

TEST(Memory, EndlessInputRunsInBoundedMemory) {
  // /dev/zero is one endless line without "<text>": it streams through until
  // the reader has had enough.
  const Result r =
      RunMerge({"--encoding=utf-8", "/dev/zero"}, {.stdout_read_limit = 200u << 20, .measure_memory = true});
  EXPECT_EQ(r.status, 128 + SIGPIPE) << r.err;
  EXPECT_GE(r.out.size(), 200u << 20);
  if (kMemoryIsMeasurable) {
    EXPECT_LT(r.max_rss_kb, 64 * 1024) << "peak memory in KiB";
  }
}

TEST(Memory, ALargePageTakesAFewMegabytes) {
  const std::string entry = "  <string id=\"x\">\n    <text>Storm lantern</text>\n    lantern\n  </string>\n";
  const std::string merged = "  <string id=\"x\">\n    <text>lantern</text>\n  </string>\n";
  std::string page;
  std::string expected;
  while (page.size() < (120u << 20)) {
    page += entry;
    expected += merged;
  }
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = page, .measure_memory = true});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == expected);
  if (kMemoryIsMeasurable) {
    EXPECT_LT(r.max_rss_kb, 64 * 1024) << "peak memory in KiB";
  }
}

// No line of these pages is without "<text>" and none begins with "<": the
// pieces are cut where the pairing of the lines says, and the text streams.
TEST(Memory, PagesOfNothingButTextLinesTakeAFewMegabytes) {
  struct Row {
    const char* name;
    std::string encoding;
    std::string lines;   // repeated to make the page
    std::string merged;  // what the merge makes of them
  };
  const Row rows[] = {
      {"nothing to replace", "--encoding=utf-8", "a<text>b</text>\na<text>b</text>\n", "a<text>b</text>\n"},
      // "\x81<" is one character there: no line holds a tag.
      {"Shift_JIS", "--encoding=cp932", "\x81<text>x</text>\n", "\x81<text>x</text>\n"},
  };
  for (const Row& row : rows) {
    std::string page;
    std::string expected;
    while (page.size() < (96u << 20)) {
      page += row.lines;
      expected += row.merged;
    }
    const Result r = RunMerge({row.encoding, "-q"}, {.input = page, .measure_memory = true});
    EXPECT_EQ(r.status, 0) << row.name << ": " << r.err;
    EXPECT_TRUE(r.out == expected) << row.name;
    if (kMemoryIsMeasurable) {
      EXPECT_LT(r.max_rss_kb, 64 * 1024) << row.name << ": peak memory in KiB";
    }
  }
}

TEST(Memory, LongLinesStreamAndLongHeldLinesAreWhole) {
  const std::string long_plain(9u << 20, 'p');  // past the length up to which a line is held
  const std::string input = long_plain + "\n<text>a</text>\nb\n" + long_plain;
  const Result r = RunMerge({"--encoding=utf-8"}, {.input = input});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == long_plain + "\n<text>b</text>\n" + long_plain);
}

TEST(Memory, TagFarIntoAStreamedLineIsAnErrorAndOutIsKept) {
  TempDir dir;
  const std::string page = dir.File("page.xml", "x\n" + std::string(9u << 20, 'p') + "<text>a</text>\nb\n");
  const std::string out = dir.File("out.xml", "precious");
  const Result r = RunMerge({"--encoding=utf-8", "-o", out, page});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "orvane-merge: " + page + ":2: \"<text>\" stands more than 8 MiB into this line, too far in to merge it\n");
  EXPECT_TRUE(Slurp(out) == "precious");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.xml", "page.xml"}));
}

// How far into a long line "<text>" stands is judged on characters: in
// Shift_JIS "\x81<" is one character, and the "<text>" bytes after its "\x81"
// are no tag, at whatever place of the line the reading cuts it.
TEST(Memory, TagFarIntoALongLineIsFoundOnCharacterBoundaries) {
  struct Row {
    const char* name;
    std::size_t plain_bytes;  // before the end of the line
    std::string line_end;
    bool refused;
  };
  const std::size_t block = 8u << 20;  // where the reading first cuts such a line
  const Row rows[] = {
      {"no tag, far in", 9u << 20, "\x81<text>x</text>\nnext\n", false},
      {"no tag, its second byte just after the cut", block - 6, "\x81<text>x</text>\nnext\n", false},
      {"no tag, its lead byte the last before the cut", block - 1, "\x81<text>x</text>\nnext\n", false},
      {"a tag after a double-byte character at the cut", block - 5, "\x81\x81<text>x</text>\nnext\n", true},
      {"a tag, far in", 9u << 20, "<text>x</text>\nnext\n", true},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const std::string text = std::string(row.plain_bytes, 'a') + row.line_end;
    const std::string page = dir.File("page.xml", text);
    const Result r = RunMerge({"--encoding=cp932", page});
    EXPECT_EQ(r.status, row.refused ? 2 : 0) << row.name << ": " << r.err;
    if (!row.refused) {
      EXPECT_TRUE(r.out == text) << row.name;
    }
  }
}

// ---------------------------------------------------------------------------
// Names and locales.

TEST(Names, FileNamesWithControlCharactersAreQuoted) {
  TempDir dir;
  const std::string page = dir.File("page\n\x1b[31mred.xml", "<text></text>\nHi\n");
  const Result r = RunMerge({"--encoding=utf-8", page});
  EXPECT_EQ(r.err, "'" + dir.path().string() +
                       "/page'$'\\n'''$'\\033''[31mred.xml':1: warning: translation on line 2 was not applied: this "
                       "line has no text to replace\n");
  const Result missing = RunMerge({"--encoding=utf-8", "no\x1b[2Jsuch.xml"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "orvane-merge: 'no'$'\\033''[2Jsuch.xml': No such file or directory\n");
}

TEST(Names, ALocaleThatIsNotInstalledIsNamed) {
  const Result r = RunMerge({}, {.input = kPage, .environment = {"LC_ALL=xx_YY.UTF-8"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kMerged);
  EXPECT_EQ(r.err, "orvane-merge: warning: the locale xx_YY.UTF-8 is not installed, so the text is read as "
                   "single bytes; name its encoding with --encoding, for instance --encoding=utf-8\n");
  // With the encoding named, the locale does not matter.
  EXPECT_EQ(RunMerge({"--encoding=utf-8"}, {.input = kPage, .environment = {"LC_ALL=xx_YY.UTF-8"}}).err, "");
}

}  // namespace
