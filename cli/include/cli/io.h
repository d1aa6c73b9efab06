// The filter's dealings with the system: reading the input in blocks, and
// writing the output where it is asked for without ever leaving a
// half-written file in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

/// A file as the system tells one file from another, whatever name or
/// descriptor leads to it: device and inode on Linux, volume serial number
/// and file index on Windows. Only files and pipes have one here: what is
/// written into them is what they give back, so writing into an input among
/// them loses it; a terminal or a device may be read and written at once.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t index_high = 0;  // Windows' file ids have 128 bits
};

/// Whether two identities are of one file. A volume of 0 is one the system
/// did not name (wine says none for a POSIX descriptor it was handed) and
/// matches any: a refusal too many, never a file lost.
[[nodiscard]] constexpr bool SameFile(const FileIdentity& a, const FileIdentity& b) noexcept {
  return a.index == b.index && a.index_high == b.index_high && (a.volume == b.volume || a.volume == 0 || b.volume == 0);
}

/// Where `file` stands in `files` (SameFile), or -1.
[[nodiscard]] inline std::ptrdiff_t FindFile(const std::optional<FileIdentity>& file,
                                             std::span<const std::optional<FileIdentity>> files) noexcept {
  for (std::size_t k = 0; file && k < files.size(); ++k) {
    if (files[k] && SameFile(*files[k], *file)) return static_cast<std::ptrdiff_t>(k);
  }
  return -1;
}

/// The identity of what `path` names ("-": standard input), links followed;
/// nullopt when it has none or cannot be reached.
[[nodiscard]] std::optional<FileIdentity> InputIdentity(const std::string& path);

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

  /// The identity of the file being read (FileIdentity).
  [[nodiscard]] std::optional<FileIdentity> identity() const;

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

/// How a run's output is written, and whether it is one of the run's inputs.
struct OutputMatch {
  enum class Way {
    kStandardOutput,  // standard output, named "-" or by one of its names (/dev/stdout, /dev/fd/1)
    kReplaced,        // a regular file (or a new one), replaced by a temporary file renamed over it
    kDirect,          // a FIFO, a device, a descriptor of the process: written into as it stands
  };
  Way way = Way::kStandardOutput;
  /// The index in `inputs` of the input the output is, by FileIdentity; -1 when none.
  std::ptrdiff_t input = -1;
};

/// Whether the output `path` names ("": standard output) is one of `inputs`
/// or standard output, by file identity, however it is spelled: a link, a
/// path with "./", /dev/stdin, /dev/stdout, /dev/fd/N, /proc/self/fd/N. The
/// one rule both programs judge OUT by; Output writes where this says.
/// Throws IoError for a name it cannot follow (a loop of links).
[[nodiscard]] OutputMatch MatchOutput(const std::string& path, std::span<const std::optional<FileIdentity>> inputs,
                                      const std::string& display_name);

/// Where the merged text goes.
///
/// Standard output, or OUT. A regular OUT (reached through any symbolic
/// links, which stay links) is replaced only on Commit: the text is written
/// to a temporary file beside it, which takes OUT's mode, owner and group
/// where it may, is synced and is then renamed over it, so a failed run
/// leaves OUT as it was; another hard link to OUT keeps the old text. Any
/// other kind of OUT (a FIFO, a device) is written directly. A descriptor
/// named as OUT (/dev/stdout, /dev/fd/N) is written through as standard
/// output is with "-", appending where it appends, unless it is open on an
/// input file: that file is replaced by its name.
class Output {
public:
  /// Empty `path`: standard output. Where it goes is what MatchOutput says
  /// with the same `inputs`. Throws IoError, also for a standard output
  /// that was closed when the process started.
  Output(const std::string& path, const std::string& display_name,
         std::span<const std::optional<FileIdentity>> inputs = {});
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
