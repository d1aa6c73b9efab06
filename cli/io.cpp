/*
 * Holds the whole input in memory and sends output through two buffers that trade places between
 * the caller and a writer thread. When the buffer being filled is full, HandOver waits until the
 * writer is done with the other one, passes the full one over and swaps. The writer records its
 * first error under the mutex, and WaitForWriter throws it on the caller's side. Commit must be
 * the last call: it drains the buffers and joins the writer, then for a file syncs, closes and
 * renames. A global copy of the temporary path lets a signal handler unlink it.
 */
#include "cli/io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvane::cli {
namespace {

// The temporary file shares OUT's folder because rename cannot cross file systems. "a/b.txt" gives
// "a", "b.txt" gives "." and "/b.txt" gives "/".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file of the Output being written, for the signal handler:
// an interrupted run leaves no half-written file behind.
char g_temp_path[4096];
volatile sig_atomic_t g_have_temp = 0;

// Makes only calls that are allowed inside a signal handler. Restoring the default action and
// raising the signal again ends the process by that signal, so its parent sees the real cause.
extern "C" void RemoveTempAndDie(int signal_number) {
  if (g_have_temp != 0) ::unlink(g_temp_path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void WatchTemp(const std::string& path) {
  if (path.size() >= sizeof g_temp_path) return;
  std::memcpy(g_temp_path, path.c_str(), path.size() + 1);
  g_have_temp = 1;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

void UnwatchTemp() { g_have_temp = 0; }

} // namespace

std::string Describe(const std::string& display_name, int error) {
  return display_name + ": " + std::strerror(error);
}

InputBytes::InputBytes(const std::string& path, const std::string& display_name) {
  const bool is_stdin = path == "-";
  const int fd = is_stdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IoError(Describe(display_name, errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Closing the descriptor may overwrite errno, so it is saved first.
    const int error = errno;
    if (!is_stdin) ::close(fd);
    throw IoError(Describe(display_name, error));
  }
  if (S_ISDIR(info.st_mode)) {
    if (!is_stdin) ::close(fd);
    throw IoError(display_name + ": Is a directory");
  }
  try {
    // An empty file cannot be mapped, and some special files report size 0 yet have content, so
    // both are read instead.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
      const auto length = static_cast<std::size_t>(info.st_size);
      void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapping != MAP_FAILED) {
        ::madvise(mapping, length, MADV_SEQUENTIAL | MADV_WILLNEED);
        data_ = static_cast<char*>(mapping);
        byte_length_ = length;
        mapped_length_ = length;
      } else {
        ReadAll(fd, display_name);
      }
    } else {
      ReadAll(fd, display_name);
    }
  } catch (...) {
    // The destructor does not run when the constructor throws, so a buffer from ReadAll is freed
    // here.
    if (mapped_length_ == 0) std::free(data_);
    if (!is_stdin) ::close(fd);
    throw;
  }
  if (!is_stdin) ::close(fd);
}

void InputBytes::ReadAll(int fd, const std::string& display_name) {
  std::size_t capacity = std::size_t{1} << 16;
  data_ = static_cast<char*>(std::malloc(capacity));
  if (data_ == nullptr) throw IoError(display_name + ": Out of memory.");
  for (;;) {
    // The buffer doubles whenever it is full: 100000 bytes from a pipe fill the first 65536, the
    // buffer grows to 131072, and the other 34464 fit before read returns 0.
    if (byte_length_ == capacity) {
      // realloc of a large block remaps pages instead of copying them.
      void* grown = std::realloc(data_, capacity * 2);
      if (grown == nullptr) throw IoError(display_name + ": Out of memory.");
      data_ = static_cast<char*>(grown);
      capacity *= 2;
    }
    const ssize_t got = ::read(fd, data_ + byte_length_, capacity - byte_length_);
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw IoError(Describe(display_name, errno));
    }
    byte_length_ += static_cast<std::size_t>(got);
  }
}

InputBytes::~InputBytes() {
  if (mapped_length_ > 0) {
    ::munmap(data_, mapped_length_);
  } else {
    std::free(data_);
  }
}

Output::Output(const std::string& path) : path_(path), display_name_(path.empty() ? "<stdout>" : path) {
  if (!path_.empty()) {
    struct stat existing {};
    const bool exists = ::stat(path_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw IoError(display_name_ + ": Is a directory");
    std::string pattern = FolderOf(path_) + "/." + BaseOf(path_) + ".XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
      throw IoError(display_name_ + ": cannot create a temporary file in " + FolderOf(path_) + ": " +
                    std::strerror(errno));
    }
    temp_path_ = pattern;
    WatchTemp(temp_path_);
    // The new file takes the old one's permissions, or the usual ones for a new file.
    mode_t mode = 0;
    if (exists) {
      mode = existing.st_mode & 07777;
    } else {
      // umask reports the old mask only while setting a new one, so the old one is put back at
      // once. With a mask of 022 a new file gets mode 0644.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
  }
  buffers_[0] = static_cast<char*>(std::malloc(kBufferBytes));
  buffers_[1] = static_cast<char*>(std::malloc(kBufferBytes));
  filling_ = buffers_[0];
  try {
    if (buffers_[0] == nullptr || buffers_[1] == nullptr) throw std::bad_alloc();
    writer_ = std::thread([this] { WriterLoop(); });
  } catch (...) {
    std::free(buffers_[0]);
    std::free(buffers_[1]);
    if (!path_.empty()) {
      ::close(fd_);
      ::unlink(temp_path_.c_str());
    }
    throw IoError(display_name_ + ": Out of memory.");
  }
}

Output::~Output() {
  // The writer may still be using a buffer and the descriptor, so it is joined before either is
  // released.
  StopWriter();
  if (!path_.empty() && !committed_) {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temp_path_.c_str());
  }
  if (!path_.empty()) UnwatchTemp();
  std::free(buffers_[0]);
  std::free(buffers_[1]);
}

void Output::Fail(const char* what, int error) const {
  throw IoError(display_name_ + ": " + what + ": " + std::strerror(error));
}

void Output::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    // A stop takes effect only when no buffer is pending, so one handed over before the stop is
    // still written.
    if (pending_ == nullptr) return;
    const char* bytes = pending_;
    const std::size_t byte_count = pending_bytes_;
    std::size_t left = byte_count;
    const bool failed = write_error_ != 0;
    // The lock is dropped during the write so that the caller can go on filling the other buffer.
    // pending_ stays set until the write is over, which marks this buffer as in use.
    lock.unlock();
    int error = 0;
    // After a failure nothing more is written; the main thread reports it.
    while (!failed && left > 0) {
      const ssize_t put = ::write(fd_, bytes, left);
      if (put < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      bytes += put;
      left -= static_cast<std::size_t>(put);
    }
    // Start the disk writing now, so that the sync before the rename has
    // little left to wait for.
    if (!failed && error == 0 && !path_.empty()) {
      ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(byte_count), SYNC_FILE_RANGE_WRITE);
      written_ += byte_count;
    }
    lock.lock();
    if (error != 0 && write_error_ == 0) write_error_ = error;
    pending_ = nullptr;
    changed_.notify_all();
  }
}

void Output::StopWriter() noexcept {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void Output::WaitForWriter() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  if (write_error_ != 0) Fail("write failed", write_error_);
}

void Output::HandOver() {
  // Once this wait returns, the writer holds no buffer, so the one taken below can be overwritten.
  WaitForWriter();
  {
    std::lock_guard lock(mutex_);
    pending_ = filling_;
    pending_bytes_ = used_;
  }
  changed_.notify_all();
  filling_ = filling_ == buffers_[0] ? buffers_[1] : buffers_[0];
  used_ = 0;
}

void Output::WriteSlow(std::string_view bytes) {
  while (!bytes.empty()) {
    // A full buffer is handed over only when more bytes arrive. With 1048570 bytes used, ten new
    // ones are split: 6 fill this buffer and 4 start the next.
    if (used_ == kBufferBytes) HandOver();
    const std::size_t piece = std::min(bytes.size(), kBufferBytes - used_);
    std::memcpy(filling_ + used_, bytes.data(), piece);
    used_ += piece;
    bytes.remove_prefix(piece);
  }
}

void Output::Commit() {
  if (used_ > 0) HandOver();
  WaitForWriter();
  StopWriter();
  if (path_.empty()) {
    committed_ = true;
    return;
  }
  // Syncing before the rename keeps a system crash from leaving OUT's name on data that had not
  // reached the disk.
  if (::fsync(fd_) != 0) Fail("write failed", errno);
  const int fd = fd_;
  // Cleared before the result of close is known, so that the destructor does not close the same
  // descriptor number again.
  fd_ = -1;
  if (::close(fd) != 0) Fail("write failed", errno);
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) Fail("cannot replace the file", errno);
  UnwatchTemp();
  // Set only after the rename has succeeded; until then a failure makes the destructor delete the
  // temporary file.
  committed_ = true;
}

} // namespace orvane::cli
