// The filter's system calls on POSIX systems.
#include "cli/io.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Restores the default action and raises the signal again, so the process ends by that signal and
// its parent sees the true cause. The signal is blocked while its handler runs, so the raised one
// arrives on return, after the unlink.
extern "C" void RemoveTempAndDie(int signal_number) {
  if (const char* path = g_temp_path.load(); path != nullptr) ::unlink(path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" gives ".", so the result can be put before
// "/name" in each case.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

struct ResolvedPath {
  std::string path;
  bool through_proc = false;  // a link led into /proc, whose links are not paths to rename over
  int descriptor = -1;        // the link is descriptor N of this process (/dev/fd/N, /proc/self/fd/N)
};

// The text of the symbolic link `path`.
std::string LinkText(const std::string& path, std::size_t size_hint, const std::string& display_name) {
  std::string target(std::max<std::size_t>(size_hint, 255) + 1, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) throw IoError(display_name + ": " + ErrorText(errno));
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool SameInode(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor of this process that the link `path` stands for, or -1:
// a link named by a number in this process's own folder of descriptors,
// however that folder was reached (/dev/fd, /proc/self/fd, /proc/PID/fd).
int OwnDescriptorLink(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return -1;
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat info {};
    if (::stat(own, &info) == 0 && SameInode(info, folder)) return std::stoi(name);
  }
  return -1;
}

// `path` with its symbolic links followed, the last one possibly dangling,
// up to a link that is a descriptor of this process.
ResolvedPath FollowLinks(const std::string& path, const std::string& display_name) {
  ResolvedPath resolved{path};
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(resolved.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
    resolved.descriptor = OwnDescriptorLink(resolved.path);
    if (resolved.descriptor >= 0) return resolved;
    const std::string target = LinkText(resolved.path, static_cast<std::size_t>(info.st_size), display_name);
    if (target.rfind("/proc/", 0) == 0) resolved.through_proc = true;
    resolved.path = target.front() == '/' ? target : FolderOf(resolved.path) + "/" + target;
  }
  throw IoError(display_name + ": " + ErrorText(ELOOP));
}

// The identity of a file as FileIdentity counts them: files and pipes only.
std::optional<FileIdentity> IdentityOf(const struct stat& info) {
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> DescriptorIdentity(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

// Where an output goes, as MatchOutput tells and Output writes.
struct Destination {
  OutputMatch match;
  std::string path;     // kReplaced: the file renamed over; kDirect without a descriptor: what to open
  int descriptor = -1;  // kDirect: the descriptor written through, when it is one
  bool exists = false;  // kReplaced: the file is there
  struct stat existing {};
};

Destination Locate(const std::string& path, std::span<const std::optional<FileIdentity>> inputs,
                   const std::string& display_name) {
  using Way = OutputMatch::Way;
  Destination where;
  const ResolvedPath resolved = path.empty() ? ResolvedPath{path, false, 1} : FollowLinks(path, display_name);
  if (resolved.descriptor == 1) {
    if (!g_stdout_closed) where.match.input = FindFile(DescriptorIdentity(1), inputs);
    return where;
  }
  if (resolved.descriptor >= 0) {
    // Written through as standard output is, keeping its way of writing
    // (appending, a pipe); only an input is replaced, by the name the system
    // keeps for it, when that name still leads to it.
    if (::fstat(resolved.descriptor, &where.existing) != 0) throw IoError(display_name + ": " + ErrorText(errno));
    if (S_ISDIR(where.existing.st_mode)) throw IoError(display_name + ": " + ErrorText(EISDIR));
    where.match = {Way::kDirect, FindFile(IdentityOf(where.existing), inputs)};
    where.descriptor = resolved.descriptor;
    if (where.match.input >= 0 && S_ISREG(where.existing.st_mode)) {
      const std::string name = LinkText("/proc/self/fd/" + std::to_string(resolved.descriptor), 0, display_name);
      struct stat named {};
      if (name.front() == '/' && ::stat(name.c_str(), &named) == 0 && SameInode(named, where.existing)) {
        where.match.way = Way::kReplaced;
        where.path = name;
        where.descriptor = -1;
        where.exists = true;
      }
    }
    return where;
  }
  where.exists = ::stat(resolved.path.c_str(), &where.existing) == 0;
  if (where.exists && S_ISDIR(where.existing.st_mode)) throw IoError(display_name + ": " + ErrorText(EISDIR));
  if (where.exists) where.match.input = FindFile(IdentityOf(where.existing), inputs);
  if ((where.exists && !S_ISREG(where.existing.st_mode)) || resolved.through_proc) {
    // Not a file to replace: a FIFO, a device, a link into /proc.
    where.match.way = Way::kDirect;
    where.path = path;
    return where;
  }
  where.match.way = Way::kReplaced;
  where.path = resolved.path;
  return where;
}

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

unsigned UsableCores() noexcept {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // Counts the cores this process may run on, not those installed; when the mask cannot be read,
  // one core is assumed.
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
    // Errors are dropped, since there is no other place to report them.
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
    // The variables stand in the order in which the locale takes them, so the first one that is
    // not empty names the locale that failed. `not_installed` is left alone when setlocale
    // succeeds.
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
    // Saved first, because close may change errno. The close is done by hand as no destructor runs
    // for a constructor that throws.
    const int error = errno;
    if (owns_fd_) ::close(fd_);
    throw IoError(display_name_ + ": " + ErrorText(error));
  }
  // Opening a directory for reading succeeds, so it is refused here and not at the first read.
  if (S_ISDIR(info.st_mode)) {
    if (owns_fd_) ::close(fd_);
    throw IoError(display_name_ + ": " + ErrorText(EISDIR));
  }
}

std::optional<FileIdentity> Input::identity() const { return DescriptorIdentity(fd_); }

std::optional<FileIdentity> InputIdentity(const std::string& path) {
  if (path == "-") return DescriptorIdentity(0);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

OutputMatch MatchOutput(const std::string& path, std::span<const std::optional<FileIdentity>> inputs,
                        const std::string& display_name) {
  return Locate(path, inputs, display_name).match;
}

Input::~Input() {
  if (owns_fd_) ::close(fd_);
}

// Returns less than `byte_count` only at the end of the input; Reader::Fill relies on this to tell
// that the input is over. A pipe that hands out small blocks is therefore read repeatedly.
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

Output::Output(const std::string& path, const std::string& display_name,
               std::span<const std::optional<FileIdentity>> inputs)
    : display_name_(display_name) {
  const Destination where = Locate(path, inputs, display_name_);
  if (where.match.way == OutputMatch::Way::kStandardOutput) {
    if (g_stdout_closed) throw IoError(display_name_ + ": " + ErrorText(EBADF));
    return;
  }
  if (where.match.way == OutputMatch::Way::kDirect) {
    fd_ = where.descriptor >= 0 ? ::fcntl(where.descriptor, F_DUPFD_CLOEXEC, 3)
                                : ::open(where.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw IoError(display_name_ + ": " + ErrorText(errno));
    return;
  }
  const bool exists = where.exists;
  const struct stat& existing = where.existing;
  const std::string folder = FolderOf(where.path);
  std::string pattern = folder + "/.orvane-merge-XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    throw IoError(display_name_ + ": " +
                  Format(Translate("cannot create a temporary file in %1: %2"), {folder, ErrorText(errno)}));
  }
  temp_path_ = std::move(pattern);
  target_path_ = where.path;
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
    // Cleared after the unlink, so a signal in between still finds the path, and before temp_path_
    // is destroyed.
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
      // Only standard output losing its reader is a ClosedPipe; a FIFO given as OUT reports a
      // failed write.
      if (errno == EPIPE && fd_ == 1) throw ClosedPipe();
      throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {ErrorText(errno)}));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // A length of 0 would mean "to the end of the file", so empty writes are left out. Writes of 100
  // and 50 bytes start the ranges at 0 and 100.
  if (!temp_path_.empty() && byte_count > 0) {
    // Starts the disk writing now, so that the sync before the rename has
    // little left to wait for.
    ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(byte_count), SYNC_FILE_RANGE_WRITE);
    written_ += byte_count;
  }
}

void Output::Commit() {
  if (temp_path_.empty()) {
    // Set before the close, so that the destructor does not close the descriptor again when this
    // throws.
    committed_ = true;
    if (fd_ > 2 && ::close(fd_) != 0)
      throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {ErrorText(errno)}));
    return;
  }
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file. On failure committed_ stays false and the destructor removes the temporary
  // file.
  if (::fsync(fd_) != 0)
    throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {ErrorText(errno)}));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_path_.c_str());
    // Here it means that nothing is left to clean up, not that the target was replaced.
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
