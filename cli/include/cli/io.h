// The filter's dealings with the system: reading the input in blocks, and
// writing the output where it is asked for without ever leaving a
// half-written file in its place.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

/// A failure the user can act on; `what()` is the whole message line.
class IoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Makes the process safe to run whatever it was started with: closed
/// standard descriptors are opened on /dev/null (so nothing meant for one of
/// them lands in a file opened later; an Output on a standard output closed
/// so fails instead of writing there), and signals that end the run remove
/// the temporary output first. Signals that were ignored at start stay
/// ignored; SIGXFSZ is ignored, so a file-size limit is a failed write.
void PrepareProcess();

/// The input, read front to back with read() in large blocks. "-" is
/// standard input.
class Input {
public:
  Input(const std::string& path, const std::string& display_name);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /// Reads into `buffer` until it is full or the input ends; returns the
  /// number of bytes read, 0 at the end. Throws IoError.
  [[nodiscard]] std::size_t Read(char* buffer, std::size_t byte_count);

private:
#ifdef _WIN32
  void* handle_ = nullptr;
  bool owns_handle_ = false;
#else
  int fd_ = 0;
  bool owns_fd_ = false;
#endif
  std::string display_name_;
};

/// Where the merged text goes.
///
/// Standard output, or OUT. A regular OUT (reached through any symbolic
/// links, which stay links) is replaced only on Commit: the text is written
/// to a temporary file beside it, which takes OUT's mode, owner and group
/// where it may, is synced and is then renamed over it, so a failed run
/// leaves OUT as it was; another hard link to OUT keeps the old text. Any
/// other kind of OUT (a FIFO, a device, /dev/stdout) is written directly.
class Output {
public:
  /// Empty `path`: standard output. Throws IoError, also for a standard
  /// output that was closed when the process started.
  Output(const std::string& path, const std::string& display_name);
  ~Output();  // without Commit, the temporary file is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  /// Writes all of `bytes`. Throws IoError; a closed pipe on standard output
  /// throws ClosedPipe.
  void Write(std::string_view bytes);
  /// For a replaced file: syncs it and renames it into place. Throws IoError.
  void Commit();

private:
#ifdef _WIN32
  void* handle_ = nullptr;
  bool owns_handle_ = false;
  bool target_exists_ = false;
  std::wstring target_path_;  // the file replaced; empty when written directly
  std::wstring temp_path_;
#else
  int fd_ = 1;
  std::string target_path_;  // the file renamed over; empty when written directly
  std::string temp_path_;
  std::size_t written_ = 0;
#endif
  std::string display_name_;
  bool committed_ = false;
};

/// A write to standard output found its reader gone.
class ClosedPipe : public std::exception {
public:
  [[nodiscard]] const char* what() const noexcept override { return "closed pipe"; }
};

/// Writes `text`, a message, to standard error, ignoring a closed or full
/// one. Messages are in the locale's codeset on Linux; on Windows they are
/// UTF-8 and go to a console as Unicode, elsewhere in the console's code
/// page, as the system's own programs write theirs.
void WriteToStandardError(std::string_view text) noexcept;

/// Writes `text`, a message such as the help, to standard output as
/// WriteToStandardError writes to standard error. Throws IoError, and
/// ClosedPipe when the reader has gone.
void WriteMessageToStandardOutput(std::string_view text);

/// The codeset of the locale the environment names, for the code page to
/// walk text in; sets `not_installed` to the locale's name when the system
/// does not have it (the codeset is then ASCII's).
[[nodiscard]] std::string LocaleCodeset(std::string& not_installed);

/// The cores this process may run on (its affinity, as taskset sets it).
[[nodiscard]] unsigned UsableCores() noexcept;

/// "cause" for an errno value.
[[nodiscard]] std::string ErrorText(int error);

#ifdef _WIN32
/// The arguments of wmain (without the program name) as UTF-8.
[[nodiscard]] std::vector<std::string> ArgumentsFromWide(int argc, wchar_t** argv);
#endif

}  // namespace orvane::cli
