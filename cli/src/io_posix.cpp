// The filter's system calls on POSIX systems.
#include "cli/io.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "i18n/messages.h"

namespace orvane::cli {
namespace {

using i18n::Format;
using i18n::Translate;

// The temporary output of the run, for the signal handler: an interrupted
// run leaves no half-written file behind.
std::atomic<const char*> g_temp_path{nullptr};

// Descriptor 1 was closed at start and stands on /dev/null only to keep
// files opened later off it: text meant for standard output has nowhere to go.
bool g_stdout_closed = false;

extern "C" void RemoveTempAndDie(int signal_number) {
  if (const char* path = g_temp_path.load(); path != nullptr) ::unlink(path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

struct ResolvedPath {
  std::string path;
  bool through_proc = false;  // a link led into /proc, whose links are not paths to rename over
};

// `path` with its symbolic links followed, the last one possibly dangling.
ResolvedPath FollowLinks(const std::string& path, const std::string& display_name) {
  ResolvedPath resolved{path};
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(resolved.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t length = ::readlink(resolved.path.c_str(), target.data(), target.size());
      if (length < 0) throw IoError(display_name + ": " + ErrorText(errno));
      if (static_cast<std::size_t>(length) < target.size()) {
        target.resize(static_cast<std::size_t>(length));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (target.rfind("/proc/", 0) == 0) resolved.through_proc = true;
    resolved.path = target.front() == '/' ? target : FolderOf(resolved.path) + "/" + target;
  }
  throw IoError(display_name + ": " + ErrorText(ELOOP));
}

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

unsigned UsableCores() noexcept {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count > 0 ? static_cast<unsigned>(count) : 1U;
}

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is this one.
      if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) std::_Exit(2);
      if (fd == 1) g_stdout_closed = true;
    }
  }
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

void WriteToStandardError(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t put = ::write(2, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

void WriteMessageToStandardOutput(std::string_view text) {
  Output out("", "<stdout>");
  out.Write(text);
  out.Commit();
}

std::string LocaleCodeset(std::string& not_installed) {
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        not_installed = value;
        break;
      }
    }
  }
  const char* codeset = nl_langinfo(CODESET);
  return codeset == nullptr ? "" : codeset;
}

Input::Input(const std::string& path, const std::string& display_name) : display_name_(display_name) {
  if (path != "-") {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw IoError(display_name_ + ": " + ErrorText(errno));
    owns_fd_ = true;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    if (owns_fd_) ::close(fd_);
    throw IoError(display_name_ + ": " + ErrorText(error));
  }
  if (S_ISDIR(info.st_mode)) {
    if (owns_fd_) ::close(fd_);
    throw IoError(display_name_ + ": " + ErrorText(EISDIR));
  }
}

Input::~Input() {
  if (owns_fd_) ::close(fd_);
}

std::size_t Input::Read(char* buffer, std::size_t byte_count) {
  std::size_t filled = 0;
  while (filled < byte_count) {
    const ssize_t got = ::read(fd_, buffer + filled, byte_count - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking descriptor: wait until there is something to read.
        pollfd ready{fd_, POLLIN, 0};
        ::poll(&ready, 1, -1);
        continue;
      }
      throw IoError(display_name_ + ": " + ErrorText(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

Output::Output(const std::string& path, const std::string& display_name) : display_name_(display_name) {
  if (path.empty()) {
    if (g_stdout_closed) throw IoError(display_name_ + ": " + ErrorText(EBADF));
    return;
  }
  const ResolvedPath resolved = FollowLinks(path, display_name_);
  struct stat existing {};
  const bool exists = ::stat(resolved.path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw IoError(display_name_ + ": " + ErrorText(EISDIR));
  if ((exists && !S_ISREG(existing.st_mode)) || resolved.through_proc) {
    // Not a file to replace: a FIFO, a device, a descriptor of this process.
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw IoError(display_name_ + ": " + ErrorText(errno));
    return;
  }
  const std::string folder = FolderOf(resolved.path);
  std::string pattern = folder + "/.orvane-merge-XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    throw IoError(display_name_ + ": " +
                  Format(Translate("cannot create a temporary file in %1: %2"), {folder, ErrorText(errno)}));
  }
  temp_path_ = std::move(pattern);
  target_path_ = resolved.path;
  g_temp_path.store(temp_path_.c_str());
  if (exists) {
    // Owner and group as far as this user may give them; the mode after
    // them, since a change of owner clears the set-id bits.
    if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0)
      (void)::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
    ::fchmod(fd_, existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
}

Output::~Output() {
  if (!temp_path_.empty() && !committed_) {
    ::close(fd_);
    ::unlink(temp_path_.c_str());
    g_temp_path.store(nullptr);
  } else if (fd_ > 2 && !committed_) {
    ::close(fd_);
  }
}

void Output::Write(std::string_view bytes) {
  const std::size_t byte_count = bytes.size();
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && fd_ == 1) throw ClosedPipe();
      throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {ErrorText(errno)}));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (!temp_path_.empty() && byte_count > 0) {
    // Starts the disk writing now, so that the sync before the rename has
    // little left to wait for. scripts/bench-filter.sh, -o OUT on the 200 MB
    // generated page: 51 ms with it, 58 ms without.
    ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(byte_count), SYNC_FILE_RANGE_WRITE);
    written_ += byte_count;
  }
}

void Output::Commit() {
  if (temp_path_.empty()) {
    committed_ = true;
    if (fd_ > 2 && ::close(fd_) != 0)
      throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {ErrorText(errno)}));
    return;
  }
  if (::fsync(fd_) != 0)
    throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {ErrorText(errno)}));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_path_.c_str());
    committed_ = true;
    g_temp_path.store(nullptr);
    throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {ErrorText(error)}));
  }
  if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_path_.c_str());
    committed_ = true;
    g_temp_path.store(nullptr);
    throw IoError(display_name_ + ": " + Format(Translate("cannot replace the file: %1"), {ErrorText(error)}));
  }
  committed_ = true;
  g_temp_path.store(nullptr);
}

}  // namespace orvane::cli
