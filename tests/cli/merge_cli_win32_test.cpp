// orvane-merge.exe as Windows starts it: wide command line, standard handles
// that are pipes, files named in full Unicode, and -o that replaces OUT only
// when the run went well.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the merge program as a child process on three pipes and checks its exit status, the exact
// bytes of both outputs and the files it leaves in a folder. RunMerge quotes the arguments into
// one command line, feeds the input, lets two threads collect the outputs through Drain and hands
// everything back in a Result. The fixture gives each test its own folder, and Leftovers lists
// what a run left there beyond the expected names. A Result keeps exit code 0 when the process
// could not start, so that case is reported as a test failure of its own.
struct Result {
  DWORD exit_code = 0;
  std::string out;
  std::string err;
};

std::wstring MergePath() {
  std::wstring path = fs::path(ORVANE_MERGE_PATH).wstring();
  // Under wine the build tree's POSIX path is reached through drive Z:.
  if (!path.empty() && (path[0] == L'/' || path[0] == L'\\')) path = L"Z:" + path;
  return path;
}

// Adds the outer quotes and escapes nothing, so an argument must not contain a quote or end in a
// backslash, which would escape the closing quote.
std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// Reads `pipe` to its end, or until it has `byte_limit` bytes.
std::string Drain(HANDLE pipe, std::size_t byte_limit = std::string::npos) {
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (bytes.size() < byte_limit && ::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

// Starts the program with `arguments`; `started` sees the process while its
// standard input is still open. With `out_byte_limit`, the reader of standard
// output goes away once it has that many bytes, as `| head` does.
Result RunMerge(const std::vector<std::wstring>& arguments, const std::string& input,
                const std::function<void(const PROCESS_INFORMATION&)>& started = nullptr, DWORD flags = 0,
                std::size_t out_byte_limit = std::string::npos, HANDLE standard_output = nullptr) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  EXPECT_TRUE(::CreatePipe(&in_read, &in_write, &inherit, 0));
  EXPECT_TRUE(::CreatePipe(&out_read, &out_write, &inherit, 0));
  EXPECT_TRUE(::CreatePipe(&err_read, &err_write, &inherit, 0));
  ::SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

  std::wstring command = Quoted(MergePath());
  for (const std::wstring& argument : arguments) command += L" " + Quoted(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = standard_output != nullptr ? standard_output : out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const BOOL created =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process);
  ::CloseHandle(in_read);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  Result result;
  if (!created) {
    ADD_FAILURE() << "cannot start orvane-merge: error " << ::GetLastError();
    ::CloseHandle(in_write);
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    return result;
  }
  std::thread out_reader([&] {
    result.out = Drain(out_read, out_byte_limit);
    ::CloseHandle(out_read);
  });
  std::thread err_reader([&] { result.err = Drain(err_read); });
  DWORD put = 0;
  if (!input.empty()) ::WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &put, nullptr);
  if (started) started(process);
  ::CloseHandle(in_write);
  ::WaitForSingleObject(process.hProcess, 60000);
  ::GetExitCodeProcess(process.hProcess, &result.exit_code);
  out_reader.join();
  err_reader.join();
  ::CloseHandle(err_read);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return result;
}

// A file that cannot be opened reads as an empty string, so a missing output fails a comparison
// instead of throwing.
std::string ReadFileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Binary mode keeps "\r\n" from becoming "\r\r\n". The stream closes on return, so the bytes are
// in the file before a child is started on it.
void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// A full path in the \\?\ form, which reaches past MAX_PATH.
std::wstring Long(const std::wstring& full) { return L"\\\\?\\" + full; }

// The entries of `folder`, whatever its length, without "." and "..".
std::vector<WIN32_FIND_DATAW> EntriesIn(const std::wstring& folder) {
  std::vector<WIN32_FIND_DATAW> entries;
  std::wstring pattern = Long(folder);
  if (pattern.back() != L'\\') pattern += L'\\';
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((pattern + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back(found);
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return entries;
}

// The names in `folder`, sorted, whatever its length.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const WIN32_FIND_DATAW& entry : EntriesIn(folder)) names.push_back(entry.cFileName);
  std::sort(names.begin(), names.end());
  return names;
}

// Removes `folder` and all in it, whatever its length: std::filesystem
// stops at MAX_PATH.
void RemoveTree(const std::wstring& folder) {
  for (const WIN32_FIND_DATAW& entry : EntriesIn(folder)) {
    const std::wstring path = folder + L"\\" + entry.cFileName;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RemoveTree(path);
    } else {
      ::SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(Long(path).c_str());
    }
  }
  ::RemoveDirectoryW(Long(folder).c_str());
}

const std::string kPage = "<text>a</text>\nb\n";
const std::string kMerged = "<text>b</text>\n";

class MergeExeTest : public ::testing::Test {
protected:
  void SetUp() override {
    wchar_t base[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, base);
    folder_ = fs::path(base) /
              (L"orvane-merge-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter_++));
    fs::create_directories(folder_);
  }
  void TearDown() override { RemoveTree(folder_.wstring()); }
  // Everything in the folder but `keep`: what a run left behind.
  std::vector<std::wstring> Leftovers(const std::vector<std::wstring>& keep) const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::wstring name = entry.path().filename().wstring();
      if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
    }
    return names;
  }
  fs::path folder_;
  static inline int counter_ = 0;
};

// Line breaks are bytes like any other: no CR is added or lost on the way
// through the pipes.
TEST_F(MergeExeTest, StandardStreamsAreBinary) {
  struct Row {
    const char* input;
    const char* output;
  };
  // Rows three and four show that a merged line ends with the break of its translation line:
  // "\r\n" followed by "Lampe\n" gives "\n", and the reverse gives "\r\n".
  const Row rows[] = {
      {"a\nb\n", "a\nb\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"<text>Lamp</text>\r\nLampe\n", "<text>Lampe</text>\n"},
      {"<text>Lamp</text>\nLampe\r\nend", "<text>Lampe</text>\r\nend"},
      {"no break at the end\r", "no break at the end\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const Result result = RunMerge({L"--encoding=utf-8"}, row.input);
    EXPECT_EQ(result.exit_code, 0u) << result.err;
    EXPECT_EQ(result.out, row.output);
  }
}

// 0x83 opens a character in code page 932 and takes the "<" after it along,
// so the same page merges differently there than in a single-byte page. It
// is no UTF-8 either, so with no --encoding it is read in the ANSI page.
TEST_F(MergeExeTest, TextThatIsNotUtf8IsReadInTheSystemsAnsiCodePage) {
  const std::string page = "<text>\x83</text>\nX\n";
  const std::string in_932 = "<text>X\n";
  const std::string in_single_byte = "<text>X</text>\n";
  EXPECT_EQ(RunMerge({L"--encoding=cp932"}, page).out, in_932);
  EXPECT_EQ(RunMerge({L"--encoding=windows-1252"}, page).out, in_single_byte);
  const Result result = RunMerge({}, page);
  EXPECT_EQ(result.out, ::GetACP() == 932 ? in_932 : in_single_byte) << "GetACP() = " << ::GetACP();
}

TEST_F(MergeExeTest, FileNamesInFullUnicode) {
  // The last character lies outside the Basic Multilingual Plane and is a surrogate pair in the
  // wide string, so the name also tests that pairs survive.
  const fs::path input = folder_ / L"ページ \u00e9\u4e2d\U0001F600.txt";
  const fs::path output = folder_ / L"出力 \u0436.xml";
  WriteFileBytes(input, "<text>Lamp</text>\r\nLampe\r\n");
  const Result result = RunMerge({L"--encoding=utf-8", L"-o", output.wstring(), input.wstring()}, "");
  EXPECT_EQ(result.exit_code, 0u) << result.err;
  EXPECT_EQ(ReadFileBytes(output), "<text>Lampe</text>\r\n");
  EXPECT_TRUE(Leftovers({input.filename().wstring(), output.filename().wstring()}).empty());
}

TEST_F(MergeExeTest, OutputReplacedOnlyWhenTheRunWentWell) {
  const fs::path page = folder_ / L"page.txt";
  const fs::path out = folder_ / L"out.xml";
  WriteFileBytes(page, "<text>a</text>\nb\n");
  WriteFileBytes(out, "old text\n");

  // The failing run comes first, while OUT still holds the old text that it must leave alone.
  const Result failed = RunMerge({L"-o", out.wstring(), (folder_ / L"missing.txt").wstring()}, "");
  EXPECT_EQ(failed.exit_code, 2u);
  EXPECT_EQ(ReadFileBytes(out), "old text\n");
  EXPECT_TRUE(Leftovers({L"page.txt", L"out.xml"}).empty());

  const Result done = RunMerge({L"-o", out.wstring(), page.wstring()}, "");
  EXPECT_EQ(done.exit_code, 0u) << done.err;
  EXPECT_EQ(ReadFileBytes(out), "<text>b</text>\n");
  EXPECT_TRUE(Leftovers({L"page.txt", L"out.xml"}).empty());

  // An OUT that does not exist yet is created.
  const fs::path fresh = folder_ / L"new.xml";
  EXPECT_EQ(RunMerge({L"-o", fresh.wstring(), page.wstring()}, "").exit_code, 0u);
  EXPECT_EQ(ReadFileBytes(fresh), "<text>b</text>\n");
}

// The system's own text for an error, as the program words it: one line,
// without the closing full stop.
std::string SystemText(DWORD error) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text != nullptr ? text : "", length);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

// OUT held open by another program that shares it with no one: the run
// says why it cannot replace it, a sharing violation and not a permission.
TEST_F(MergeExeTest, OutHeldOpenByAnotherProgramIsASharingViolation) {
  const fs::path page = folder_ / L"page.txt";
  const fs::path out = folder_ / L"out.xml";
  WriteFileBytes(page, kPage);
  WriteFileBytes(out, "precious");
  const HANDLE held = ::CreateFileW(out.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Result result = RunMerge({L"--encoding=utf-8", L"-o", out.wstring(), page.wstring()}, "");
  ::CloseHandle(held);
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.err, "orvane-merge: " + out.string() +
                            ": cannot replace the file: " + SystemText(ERROR_SHARING_VIOLATION) + "\n");
  EXPECT_EQ(ReadFileBytes(out), "precious");
  EXPECT_TRUE(Leftovers({L"page.txt", L"out.xml"}).empty());
}

// The input named as OUT is replaced whole; standard output that is the
// input file is refused, as cat refuses it.
TEST_F(MergeExeTest, OutputThatIsTheInputIsReplacedOrRefused) {
  const fs::path page = folder_ / L"page.txt";
  WriteFileBytes(page, kPage);
  const Result replaced =
      RunMerge({L"--encoding=utf-8", L"-o", (folder_ / L"." / L"PAGE.TXT").wstring(), page.wstring()}, "");
  EXPECT_EQ(replaced.exit_code, 0u) << replaced.err;
  EXPECT_EQ(ReadFileBytes(page), kMerged);

  WriteFileBytes(page, kPage);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE appended = ::CreateFileW(page.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(appended, INVALID_HANDLE_VALUE);
  const Result refused = RunMerge({L"--encoding=utf-8", page.wstring()}, "", nullptr, 0, std::string::npos, appended);
  ::CloseHandle(appended);
  EXPECT_EQ(refused.exit_code, 2u);
  EXPECT_EQ(refused.err, "orvane-merge: <stdout>: this output is the input " + page.string() +
                             ", which writing into it while it is read would destroy; name the file with -o to "
                             "have it replaced\n");
  EXPECT_EQ(ReadFileBytes(page), kPage);
  EXPECT_TRUE(Leftovers({L"page.txt"}).empty());
}

// Every mistake a user can make: one line on standard error, status 2,
// nothing on standard output.
TEST_F(MergeExeTest, ErrorsAreOneLineAndStatusTwo) {
  // In order: a missing input, a folder as input, an unknown encoding, an OUT in a folder that
  // does not exist, and an unknown option. Each row needs at least one argument, since the last
  // one labels the trace.
  const std::vector<std::vector<std::wstring>> rows = {
      {(folder_ / L"missing.txt").wstring()},
      {folder_.wstring()},
      {L"--encoding=klingon"},
      {L"-o", (folder_ / L"no such folder" / L"out.xml").wstring()},
      {L"--no-such-option"},
  };
  for (const auto& arguments : rows) {
    SCOPED_TRACE(testing::PrintToString(fs::path(arguments.back()).string()));
    const Result result = RunMerge(arguments, "text\n");
    EXPECT_EQ(result.exit_code, 2u);
    EXPECT_EQ(result.out, "");
    // Stops the test here on empty output, because size() - 1 below would wrap around.
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.rfind("orvane-merge: ", 0), 0u) << result.err;
    // The first line break being the last byte proves that there is exactly one line and that it
    // is complete.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
}

// Folders past MAX_PATH, named as a user types them or in the \\?\ form.
TEST_F(MergeExeTest, OutputInAFolderPastMaxPath) {
  struct Row {
    std::size_t folder_length;
    bool out_exists;
    bool extended_form;
  };
  const Row rows[] = {{270, false, false}, {270, true, false}, {420, true, false}, {420, false, true}};
  int count = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.folder_length << " characters, OUT " << (row.out_exists ? "there" : "new")
                                    << (row.extended_form ? ", \\\\?\\ form" : ""));
    std::wstring folder = folder_.wstring() + L"\\" + std::to_wstring(count++);
    ASSERT_TRUE(::CreateDirectoryW(Long(folder).c_str(), nullptr));
    while (folder.size() < row.folder_length) {
      folder += L"\\" + std::wstring(40, L'f');
      ASSERT_TRUE(::CreateDirectoryW(Long(folder).c_str(), nullptr));
    }
    const std::wstring page = folder + L"\\page.txt";
    const std::wstring out = folder + L"\\out.xml";
    WriteFileBytes(Long(page), kPage);
    if (row.out_exists) WriteFileBytes(Long(out), "old text\n");
    const std::wstring form = row.extended_form ? L"\\\\?\\" : L"";
    const Result result = RunMerge({L"-o", form + out, form + page}, "");
    EXPECT_EQ(result.exit_code, 0u) << result.err;
    EXPECT_EQ(ReadFileBytes(Long(out)), kMerged);
    EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"out.xml", L"page.txt"}));
  }
}

// Attributes are a Windows file's mode. A read-only OUT is refused and left
// as it was, attribute included; a replaced one keeps the others, with the
// archive bit any write sets.
TEST_F(MergeExeTest, ReadOnlyOutIsRefusedAndOtherAttributesAreKept) {
  struct Row {
    DWORD attributes;
    bool refused;
  };
  const Row rows[] = {
      {FILE_ATTRIBUTE_READONLY, true},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, true},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
  };
  const fs::path page = folder_ / L"page.txt";
  const fs::path out = folder_ / L"out.xml";
  WriteFileBytes(page, kPage);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "attributes 0x" << std::hex << row.attributes);
    WriteFileBytes(out, "old text\n");
    ASSERT_TRUE(::SetFileAttributesW(out.c_str(), row.attributes));
    // As the system has them: wine adds the archive bit to every file.
    const DWORD before = ::GetFileAttributesW(out.c_str());
    ASSERT_EQ(before & row.attributes, row.attributes) << "the file system keeps no such attributes";
    const Result result = RunMerge({L"-o", out.wstring(), page.wstring()}, "");
    if (row.refused) {
      EXPECT_EQ(result.exit_code, 2u);
      EXPECT_EQ(result.err, "orvane-merge: " + out.string() +
                                ": the file is read-only; clear its read-only attribute to have it replaced\n");
      EXPECT_EQ(ReadFileBytes(out), "old text\n");
      EXPECT_EQ(::GetFileAttributesW(out.c_str()), before);
    } else {
      EXPECT_EQ(result.exit_code, 0u) << result.err;
      EXPECT_EQ(ReadFileBytes(out), kMerged);
      EXPECT_EQ(::GetFileAttributesW(out.c_str()), before | FILE_ATTRIBUTE_ARCHIVE);
    }
    EXPECT_TRUE(Leftovers({L"page.txt", L"out.xml"}).empty());
    ::SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(out.c_str());
  }
}

// A reader of standard output that goes away, on a pipe of the system's own
// as cmd.exe makes for `| more`: the run ends quietly with status 2, as the
// Linux program does where SIGPIPE is ignored.
TEST_F(MergeExeTest, ReaderThatGoesAwayEndsTheRunQuietly) {
  const fs::path page = folder_ / L"page.txt";
  std::string text;
  for (int k = 0; k < 200000; ++k) text += "<text>a</text>\r\nb\r\n";  // far more than the pipe holds
  WriteFileBytes(page, text);
  const Result result = RunMerge({L"--encoding=utf-8", page.wstring()}, "", nullptr, 0, 100);
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.err, "");
}

TEST_F(MergeExeTest, CheckTurnsWarningsIntoStatusOne) {
  const Result quiet = RunMerge({L"--check", L"--encoding=utf-8"}, "<text>a</text>\nb\n");
  EXPECT_EQ(quiet.exit_code, 0u) << quiet.err;
  const Result warned = RunMerge({L"--check", L"--encoding=utf-8"}, "<text>a</text>\n\n");
  EXPECT_EQ(warned.exit_code, 1u);
  EXPECT_NE(warned.err.find("<stdin>:1: warning: line 2 is blank"), std::string::npos) << warned.err;
}

}  // namespace
