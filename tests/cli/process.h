// Runs orvane-merge as a user runs it: a process with arguments, an
// environment, standard streams, signals and limits, and an exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::test {

namespace fs = std::filesystem;

struct Result {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  long max_rss_kb = 0;  // peak resident memory, with RunOptions::measure_memory
};

struct RunOptions {
  std::string input;
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  bool close_stdout_early = false;    // the reader goes away before anything is written
  std::size_t stdout_read_limit = 0;  // the reader goes away after this many bytes (0: reads all)
  bool sigpipe_ignored = false;       // as a shell with SIGPIPE ignored starts it
  std::vector<int> ignored_signals;   // as nohup starts it
  std::vector<int> closed_fds;        // closed in the child before the program starts
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t address_space_limit = RLIM_INFINITY;  // bytes of memory the program may map
  std::string stdout_path;                     // redirect standard output to this file
  bool stdout_append = false;                  // ... appending to it, as >> does
  std::string stdin_path;                      // read standard input from this file instead of `input`
  bool measure_memory = false;                 // fills Result::max_rss_kb
  // Called once `input` has been written, before standard input closes;
  // `more_input` goes after it.
  std::function<void(pid_t)> after_input;
  std::string more_input;
  std::string program = ORVANE_MERGE_PATH;  // or a copy of it elsewhere
};

inline std::string ReadAll(int fd, std::size_t limit = 0) {
  std::string text;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    if (limit != 0 && text.size() >= limit) break;
  }
  return text;
}

inline Result RunMerge(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  EXPECT_EQ(::pipe(in_pipe), 0);
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(err_pipe), 0);
  // Everything the child needs is built before fork: a threaded parent may
  // not allocate in the child.
  char rss_path[] = "/tmp/orvane-rss-XXXXXX";
  if (options.measure_memory) ::close(::mkstemp(rss_path));
  std::vector<std::string> argv_storage;
  if (options.measure_memory) argv_storage = {ORVANE_PEAK_MEMORY, rss_path};
  argv_storage.push_back(options.program);
  argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_storage = options.environment;
  std::vector<char*> envp;
  for (std::string& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    if (!options.stdin_path.empty()) {
      ::dup2(::open(options.stdin_path.c_str(), O_RDONLY), 0);
    } else {
      ::dup2(in_pipe[0], 0);
    }
    if (!options.stdout_path.empty()) {
      const int fd =
          ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC), 0644);
      ::dup2(fd, 1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd > 2) ::close(fd);
    }
    for (int fd : options.closed_fds) ::close(fd);
    ::signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGXFSZ}) ::signal(signal_number, SIG_DFL);
    for (int signal_number : options.ignored_signals) ::signal(signal_number, SIG_IGN);
    if (options.file_size_limit != RLIM_INFINITY) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit != RLIM_INFINITY) {
      const rlimit limit{options.address_space_limit, options.address_space_limit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (options.close_stdout_early) ::close(out_pipe[0]);
  // A child that is gone makes the feeder's writes fail instead of ending the tests.
  ::signal(SIGPIPE, SIG_IGN);
  std::thread feeder([&] {
    auto feed = [&](std::string_view left) {
      while (!left.empty()) {
        const ssize_t put = ::write(in_pipe[1], left.data(), left.size());
        if (put <= 0) return;
        left.remove_prefix(static_cast<std::size_t>(put));
      }
    };
    feed(options.input);
    if (options.after_input) options.after_input(child);
    feed(options.more_input);
    ::close(in_pipe[1]);
  });
  Result result;
  std::thread err_reader([&] { result.err = ReadAll(err_pipe[0]); });
  if (!options.close_stdout_early) {
    result.out = ReadAll(out_pipe[0], options.stdout_read_limit);
    ::close(out_pipe[0]);
  }
  err_reader.join();
  feeder.join();
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (options.measure_memory) {
    std::ifstream(rss_path) >> result.max_rss_kb;
    ::unlink(rss_path);
  }
  return result;
}

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvane-cli-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] std::string File(const std::string& name, const std::string& content) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

inline std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace orvane::test
