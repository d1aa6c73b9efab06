// Reading the whole input and writing the output safely.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace orvane::cli {

/// A failure the user can act on; `what()` names the file and the cause.
class IoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The bytes of a file or of standard input, held for the whole run: a
/// regular file is mapped, anything else is read to its end.
class InputBytes {
public:
  /// `path` "-" is standard input. `display_name` is used in messages.
  InputBytes(const std::string& path, const std::string& display_name);
  ~InputBytes();
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  [[nodiscard]] std::string_view bytes() const noexcept { return {data_, byte_length_}; }

private:
  void ReadAll(int fd, const std::string& display_name);

  char* data_ = nullptr;
  std::size_t byte_length_ = 0;
  std::size_t mapped_length_ = 0;  // non-zero when `data_` is a mapping
};

/// Buffered output to standard output or to a file that replaces OUT only
/// on Commit: it is written as a temporary file in OUT's folder and renamed
/// into place, so a failed run leaves OUT as it was.
///
/// Full buffers are written by a thread of their own while the next one
/// fills, so the system's write time overlaps the merge. A failed write is
/// reported (IoError) by the next Write that hands over a buffer, or by Commit.
class Output {
public:
  /// Empty `path`: standard output.
  explicit Output(const std::string& path);
  ~Output();  // without Commit, the temporary file is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() <= kBufferBytes - used_) {
      std::char_traits<char>::copy(filling_ + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    WriteSlow(bytes);
  }
  /// `text` followed by `line_break` (at most two bytes).
  void WriteLine(std::string_view text, std::string_view line_break) {
    if (text.size() + line_break.size() <= kBufferBytes - used_) {
      std::char_traits<char>::copy(filling_ + used_, text.data(), text.size());
      used_ += text.size();
      for (char c : line_break) filling_[used_++] = c;
      return;
    }
    Write(text);
    Write(line_break);
  }
  /// Flushes and, for a file, syncs and renames it into place. Throws IoError.
  void Commit();
  [[nodiscard]] const std::string& display_name() const noexcept { return display_name_; }

private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  void WriteSlow(std::string_view bytes);
  void HandOver();        // gives `filling_` to the writer and takes the other buffer
  void WaitForWriter();   // until the writer holds no buffer; rethrows its failure
  void WriterLoop();
  void StopWriter() noexcept;
  [[noreturn]] void Fail(const char* what, int error) const;

  int fd_ = 1;
  std::string path_;  // empty for standard output
  std::string temp_path_;
  std::string display_name_;
  char* buffers_[2] = {nullptr, nullptr};
  char* filling_ = nullptr;
  std::size_t used_ = 0;
  bool committed_ = false;

  // Shared with the writer thread, under `mutex_`.
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* pending_ = nullptr;  // a buffer to write, or null
  std::size_t pending_bytes_ = 0;
  std::size_t written_ = 0;  // by the writer thread alone
  int write_error_ = 0;
  bool stopping_ = false;
  std::thread writer_;
};

/// "NAME: cause" for the current errno-style code.
[[nodiscard]] std::string Describe(const std::string& display_name, int error);

} // namespace orvane::cli
