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

std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

std::string Drain(HANDLE pipe) {
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) bytes.append(buffer, got);
  return bytes;
}

// Starts the program with `arguments`; `started` sees the process while its
// standard input is still open.
Result RunMerge(const std::vector<std::wstring>& arguments, const std::string& input,
                const std::function<void(const PROCESS_INFORMATION&)>& started = nullptr, DWORD flags = 0) {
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
  startup.hStdOutput = out_write;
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
  std::thread out_reader([&] { result.out = Drain(out_read); });
  std::thread err_reader([&] { result.err = Drain(err_read); });
  DWORD put = 0;
  if (!input.empty()) ::WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &put, nullptr);
  if (started) started(process);
  ::CloseHandle(in_write);
  ::WaitForSingleObject(process.hProcess, 60000);
  ::GetExitCodeProcess(process.hProcess, &result.exit_code);
  out_reader.join();
  err_reader.join();
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return result;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

class MergeExeTest : public ::testing::Test {
protected:
  void SetUp() override {
    wchar_t base[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, base);
    folder_ = fs::path(base) /
              (L"orvane-merge-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter_++));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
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

  const Result failed = RunMerge({L"-o", out.wstring(), (folder_ / L"missing.txt").wstring()}, "");
  EXPECT_EQ(failed.exit_code, 2u);
  EXPECT_EQ(ReadFileBytes(out), "old text\n");
  EXPECT_TRUE(Leftovers({L"page.txt", L"out.xml"}).empty());

  const Result done = RunMerge({L"-o", out.wstring(), page.wstring()}, "");
  EXPECT_EQ(done.exit_code, 0u) << done.err;
  EXPECT_EQ(ReadFileBytes(out), "<text>b</text>\n");
  EXPECT_TRUE(Leftovers({L"page.txt", L"out.xml"}).empty());

  const fs::path fresh = folder_ / L"new.xml";
  EXPECT_EQ(RunMerge({L"-o", fresh.wstring(), page.wstring()}, "").exit_code, 0u);
  EXPECT_EQ(ReadFileBytes(fresh), "<text>b</text>\n");
}

// Every mistake a user can make: one line on standard error, status 2,
// nothing on standard output.
TEST_F(MergeExeTest, ErrorsAreOneLineAndStatusTwo) {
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
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.rfind("orvane-merge: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
}

TEST_F(MergeExeTest, CheckTurnsWarningsIntoStatusOne) {
  const Result quiet = RunMerge({L"--check", L"--encoding=utf-8"}, "<text>a</text>\nb\n");
  EXPECT_EQ(quiet.exit_code, 0u) << quiet.err;
  const Result warned = RunMerge({L"--check", L"--encoding=utf-8"}, "<text>a</text>\n\n");
  EXPECT_EQ(warned.exit_code, 1u);
  EXPECT_NE(warned.err.find("<stdin>:1: warning: line 2 is blank"), std::string::npos) << warned.err;
}

}  // namespace
