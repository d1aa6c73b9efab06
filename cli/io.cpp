#include "cli/io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvane::cli {
namespace {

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
    const int error = errno;
    if (!is_stdin) ::close(fd);
    throw IoError(Describe(display_name, error));
  }
  if (S_ISDIR(info.st_mode)) {
    if (!is_stdin) ::close(fd);
    throw IoError(display_name + ": Is a directory");
  }
  try {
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
  buffer_ = static_cast<char*>(std::malloc(kBufferBytes));
  if (buffer_ == nullptr) throw IoError(display_name_ + ": Out of memory.");
  if (path_.empty()) return;

  struct stat existing {};
  const bool exists = ::stat(path_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    std::free(buffer_);
    throw IoError(display_name_ + ": Is a directory");
  }
  std::string pattern = FolderOf(path_) + "/." + BaseOf(path_) + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    std::free(buffer_);
    throw IoError(display_name_ + ": cannot create a temporary file in " + FolderOf(path_) + ": " +
                  std::strerror(error));
  }
  temp_path_ = pattern;
  // The new file takes the old one's permissions, or the usual ones for a new file.
  mode_t mode = 0;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
}

Output::~Output() {
  if (!path_.empty() && !committed_) {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temp_path_.c_str());
  }
  std::free(buffer_);
}

void Output::Fail(const char* what, int error) const {
  throw IoError(display_name_ + ": " + what + ": " + std::strerror(error));
}

void Output::WriteFully(const char* bytes, std::size_t byte_length) {
  while (byte_length > 0) {
    const ssize_t put = ::write(fd_, bytes, byte_length);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("write failed", errno);
    }
    bytes += put;
    byte_length -= static_cast<std::size_t>(put);
  }
}

void Output::Flush() {
  WriteFully(buffer_, used_);
  used_ = 0;
}

void Output::WriteSlow(std::string_view bytes) {
  Flush();
  if (bytes.size() >= kBufferBytes) {
    WriteFully(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_, bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void Output::Commit() {
  Flush();
  if (path_.empty()) {
    committed_ = true;
    return;
  }
  if (::fsync(fd_) != 0) Fail("write failed", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("write failed", errno);
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) Fail("cannot replace the file", errno);
  committed_ = true;
}

} // namespace orvane::cli
