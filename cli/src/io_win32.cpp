// The filter's system calls on Windows. Paths and arguments arrive as UTF-8
// and go to the system as UTF-16; the text itself is never converted, and
// the standard handles are read and written with ReadFile and WriteFile, so
// no C runtime ever turns LF into CR LF.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli/io.h"
#include "core/utf16.h"
#include "i18n/messages.h"

namespace orvane::cli {
namespace {

using i18n::Format;
using i18n::Translate;

// The temporary output of the run, for the console handler: Ctrl+C or a
// closed console leaves no half-written file behind.
std::atomic<const wchar_t*> g_temp_path{nullptr};

// The status a POSIX shell reports for the signal each event stands for,
// 128 + its number, as the Linux program ends by that signal.
UINT StatusForEvent(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT: return 128 + 2;      // SIGINT
  case CTRL_BREAK_EVENT: return 128 + 3;  // SIGQUIT, Ctrl+\ on a terminal
  case CTRL_CLOSE_EVENT: return 128 + 1;  // SIGHUP, the terminal gone
  default: return 128 + 15;               // SIGTERM: logoff, shutdown
  }
}

// An interrupt ends the run here, with a status of its own: the system's
// default handling would end it with status 0, as if it had gone well.
BOOL WINAPI EndOnInterrupt(DWORD event) {
  if (const wchar_t* path = g_temp_path.exchange(nullptr); path != nullptr) ::DeleteFileW(path);
  // At once, as a signal ends the POSIX program: the other threads may hold
  // locks that an orderly exit would wait for.
  ::TerminateProcess(::GetCurrentProcess(), StatusForEvent(event));
  return TRUE;
}

std::wstring Wide(const std::string& utf8) { return orvane::WideFromUtf8(utf8); }

std::string Utf8(const wchar_t* wide, int length) {
  return orvane::Utf8FromWide(std::wstring_view(wide, static_cast<std::size_t>(length)));
}

// The system's own text for a GetLastError value, on one line and without
// the closing full stop, like strerror's: in the language of the program's
// messages when the system has that language's texts (a Japanese Windows
// may hold no English ones), else in the system's own.
std::string SystemErrorText(DWORD error) {
  const std::string_view language = i18n::MessageLanguage();
  const std::wstring locale = language.empty() ? L"en-US" : Wide(std::string(language));
  const LCID lcid = ::LocaleNameToLCID(locale.c_str(), 0);
  const DWORD wanted = lcid != 0 ? LANGIDFROMLCID(lcid) : 0;
  wchar_t* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = ::FormatMessageW(flags, nullptr, error, wanted, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 && wanted != 0) {
    length = ::FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  std::string message = length > 0 ? Utf8(text, static_cast<int>(length)) : "";
  if (text != nullptr) ::LocalFree(text);
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // Trailing blanks and full stops, the ideographic one too.
  for (;;) {
    if (!message.empty() && (message.back() == ' ' || message.back() == '.')) {
      message.pop_back();
    } else if (message.ends_with("\u3002")) {
      message.resize(message.size() - 3);
    } else {
      break;
    }
  }
  if (message.empty()) message = Format(Translate("system error %1"), {std::to_string(error)});
  return message;
}

bool StartsWith(const std::wstring& text, const wchar_t* start) { return text.rfind(start, 0) == 0; }

// `path` in the \\?\ form, which reaches past MAX_PATH: made full and
// normalised as the system would, so that it names the same file. Devices
// (\\.\NUL) stay as they are.
std::wstring LongForm(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;
  std::wstring full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      full.empty() ? 0 : ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  if (StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A folder as messages show it: without the \\?\ form, and without its last
// separator unless it is a drive's root.
std::string ShownFolder(std::wstring folder) {
  if (StartsWith(folder, L"\\\\?\\UNC\\")) {
    folder = L"\\\\" + folder.substr(8);
  } else if (StartsWith(folder, L"\\\\?\\")) {
    folder = folder.substr(4);
  }
  if (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
      !(folder.size() == 3 && folder[1] == L':')) {
    folder.pop_back();
  }
  if (folder.empty()) folder = L".";
  return Utf8(folder.data(), static_cast<int>(folder.size()));
}

// Opens `given` as it is written, and failing that in its long form.
// As written first: CONIN$ and CONOUT$ are the console by those names only.
HANDLE OpenExisting(const std::wstring& given, const std::wstring& long_form, DWORD access, DWORD share, DWORD flags) {
  HANDLE handle = ::CreateFileW(given.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE && long_form != given) {
    handle = ::CreateFileW(long_form.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  return handle;
}

// The path of the file `handle` is open on, symbolic links followed; empty
// when the system cannot say.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // the size it needs, with the terminating null
  }
  return {};
}

// A file of its own beside OUT, .orvane-merge-XXXXXXXX.tmp with a number
// new for each attempt. GetTempFileNameW is no help: it writes into a
// MAX_PATH buffer, however long the folder.
HANDLE CreateTemporary(const std::wstring& folder, DWORD attributes, std::wstring& path, DWORD& error) {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  std::uint64_t state =
      static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32);
  error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // splitmix64: each attempt a name unlike the one before.
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t number = state;
    number = (number ^ (number >> 30)) * 0xBF58476D1CE4E5B9ULL;
    number = (number ^ (number >> 27)) * 0x94D049BB133111EBULL;
    number ^= number >> 31;
    std::wstring name = L".orvane-merge-";
    for (int shift = 28; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(number >> shift) & 0xF];
    std::wstring candidate = folder + name + L".tmp";
    // Shared for deletion, so that the console handler can remove it while open.
    const HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      path = std::move(candidate);
      return handle;
    }
    error = ::GetLastError();
    // A name that is taken, also by a file still being deleted, which the
    // system refuses to open at all.
    const bool taken =
        error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        (error == ERROR_ACCESS_DENIED && (::GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES ||
                                          ::GetLastError() == ERROR_ACCESS_DENIED));
    if (!taken) break;
  }
  return INVALID_HANDLE_VALUE;
}

// The attributes a replaced file keeps. Read-only ones are never replaced,
// and the archive bit is set, as by any write.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HANDLE NullDevice(DWORD access) {
  return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The other end of a pipe is gone. ERROR_PIPE_NOT_CONNECTED is what wine
// reports for a POSIX pipe, as a shell's `| head` makes.
bool IsBrokenPipe(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

// The identity of the file `handle` is open on, as FileIdentity counts
// them: files on a disk.
std::optional<FileIdentity> HandleIdentity(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  // The 128-bit id where the system has it (ReFS needs all of it); wine
  // gives it for a POSIX descriptor it was handed, which the older call
  // refuses.
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
    std::uint64_t halves[2] = {};
    static_assert(sizeof halves == sizeof id.FileId.Identifier);
    std::memcpy(halves, id.FileId.Identifier, sizeof halves);
    return FileIdentity{id.VolumeSerialNumber, halves[0], halves[1]};
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(handle, &information) == 0) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// What `path` names, opened to ask only.
struct NamedFile {
  bool exists = false;
  bool on_disk = false;  // no console, NUL or pipe
  std::optional<FileIdentity> identity;
};

NamedFile LookUp(const std::string& path) {
  const std::wstring given = Wide(path);
  const HANDLE handle = OpenExisting(given, LongForm(given), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     FILE_FLAG_BACKUP_SEMANTICS);
  NamedFile named;
  if (handle == INVALID_HANDLE_VALUE) return named;
  named.exists = true;
  named.on_disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  named.identity = HandleIdentity(handle);
  ::CloseHandle(handle);
  return named;
}

// Whether another program holds `target` open without sharing its deletion,
// which a rename over it needs: an open for deletion tells.
bool HeldWithoutSharing(const std::wstring& target) {
  const HANDLE probe = ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

std::optional<FileIdentity> InputIdentity(const std::string& path) {
  if (path == "-") return HandleIdentity(::GetStdHandle(STD_INPUT_HANDLE));
  return LookUp(path).identity;
}

OutputMatch MatchOutput(const std::string& path, std::span<const std::optional<FileIdentity>> inputs,
                        const std::string& /*display_name*/) {
  OutputMatch match;
  std::optional<FileIdentity> identity;
  if (path.empty()) {
    identity = HandleIdentity(::GetStdHandle(STD_OUTPUT_HANDLE));
  } else {
    // As Output writes it: a file on a disk, or a new one, is replaced.
    const NamedFile named = LookUp(path);
    match.way = !named.exists || named.on_disk ? OutputMatch::Way::kReplaced : OutputMatch::Way::kDirect;
    identity = named.identity;
  }
  match.input = FindFile(identity, inputs);
  return match;
}

std::string ErrorText(int error) {
  // The C runtime's texts are English whatever the language; the one this
  // program reports itself is its own.
  if (error == EISDIR) return Translate("this is a folder, not a file");
  return std::strerror(error);
}

std::vector<std::string> ArgumentsFromWide(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i], static_cast<int>(std::wcslen(argv[i]))));
  return arguments;
}

unsigned UsableCores() noexcept {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0) return 1;
  const int count = std::popcount(static_cast<unsigned long long>(process));
  return count > 0 ? static_cast<unsigned>(count) : 1U;
}

void PrepareProcess() {
  // No error boxes: a missing drive or a crash is a message and a status.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : standard) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      ::SetStdHandle(which, NullDevice(which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE));
    }
  }
  // Nothing of the C runtime should ever write through a text-mode stream.
  ::_setmode(_fileno(stdin), _O_BINARY);
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleCtrlHandler(EndOnInterrupt, TRUE);
}

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// A message for a redirected stream, in the code page a reader on this
// system expects: the console's, else the ANSI one.
std::string InConsoleCodePage(std::string_view utf8) {
  UINT code_page = ::GetConsoleOutputCP();
  if (code_page == 0) code_page = ::GetACP();
  if (code_page == CP_UTF8) return std::string(utf8);
  const std::wstring wide = Wide(std::string(utf8));
  if (wide.empty()) return {};
  const int length =
      ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string(utf8);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr,
                        nullptr);
  return bytes;
}

void WriteToConsole(HANDLE handle, std::string_view utf8) {
  const std::wstring wide = Wide(std::string(utf8));
  DWORD put = 0;
  ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
}

}  // namespace

void WriteToStandardError(std::string_view text) noexcept {
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  try {
    if (IsConsole(handle)) {
      WriteToConsole(handle, text);
      return;
    }
    const std::string bytes = InConsoleCodePage(text);
    std::string_view left = bytes;
    while (!left.empty()) {
      DWORD put = 0;
      if (::WriteFile(handle, left.data(), static_cast<DWORD>(left.size()), &put, nullptr) == 0 || put == 0) return;
      left.remove_prefix(put);
    }
  } catch (...) {}
}

void WriteMessageToStandardOutput(std::string_view text) {
  if (IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE))) {
    WriteToConsole(::GetStdHandle(STD_OUTPUT_HANDLE), text);
    return;
  }
  Output out("", "<stdout>");
  out.Write(InConsoleCodePage(text));
  out.Commit();
}

std::string LocaleCodeset(std::string& /*not_installed*/) {
  // The system's ANSI code page: 932 on a Japanese Windows.
  return "cp" + std::to_string(::GetACP());
}

Input::Input(const std::string& path, const std::string& display_name) : display_name_(display_name) {
  if (path == "-") {
    handle_ = ::GetStdHandle(STD_INPUT_HANDLE);
    return;
  }
  const std::wstring given = Wide(path);
  const std::wstring long_form = LongForm(given);
  if (IsDirectory(long_form)) throw IoError(display_name_ + ": " + ErrorText(EISDIR));
  handle_ = OpenExisting(given, long_form, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         FILE_FLAG_SEQUENTIAL_SCAN);
  if (handle_ == INVALID_HANDLE_VALUE) throw IoError(display_name_ + ": " + SystemErrorText(::GetLastError()));
  owns_handle_ = true;
}

std::optional<FileIdentity> Input::identity() const { return HandleIdentity(handle_); }

Input::~Input() {
  if (owns_handle_) ::CloseHandle(handle_);
}

std::size_t Input::Read(char* buffer, std::size_t byte_count) {
  std::size_t filled = 0;
  while (filled < byte_count) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(byte_count - filled, 1U << 30));
    DWORD got = 0;
    if (::ReadFile(handle_, buffer + filled, chunk, &got, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      if (IsBrokenPipe(error) || error == ERROR_HANDLE_EOF) break;  // the writer closed its end
      throw IoError(display_name_ + ": " + SystemErrorText(error));
    }
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

Output::Output(const std::string& path, const std::string& display_name,
               std::span<const std::optional<FileIdentity>> /*inputs*/)
    : display_name_(display_name) {
  if (path.empty()) {
    handle_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return;
  }
  const std::wstring given = Wide(path);
  std::wstring target = LongForm(given);
  if (IsDirectory(target)) throw IoError(display_name_ + ": " + ErrorText(EISDIR));
  const HANDLE existing =
      OpenExisting(given, target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_ATTRIBUTE_NORMAL);
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (existing != INVALID_HANDLE_VALUE) {
    const DWORD type = ::GetFileType(existing);
    if (type == FILE_TYPE_DISK) {
      BY_HANDLE_FILE_INFORMATION information{};
      if (::GetFileInformationByHandle(existing, &information) != 0) attributes = information.dwFileAttributes;
      // Through a symbolic link to the file it names: the link stays a link.
      if (std::wstring final_path = FinalPath(existing); !final_path.empty()) target = std::move(final_path);
    }
    ::CloseHandle(existing);
    if (type != FILE_TYPE_DISK) {
      // NUL, CON, a named pipe: written to directly.
      handle_ = OpenExisting(given, target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
      if (handle_ == INVALID_HANDLE_VALUE) throw IoError(display_name_ + ": " + SystemErrorText(::GetLastError()));
      owns_handle_ = true;
      return;
    }
    // The system itself refuses to delete or rename over a read-only file,
    // and copy refuses to write one: left as it is, attribute and all.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      throw IoError(display_name_ + ": " +
                    Translate("the file is read-only; clear its read-only attribute to have it replaced"));
    }
    target_exists_ = true;
  }
  // With its last separator: the folder of a file in a drive's root is the
  // root, C:\ and not C:.
  const std::wstring folder = target.substr(0, target.find_last_of(L"\\/") + 1);
  DWORD error = 0;
  handle_ = CreateTemporary(
      folder, target_exists_ ? (attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL,
      temp_path_, error);
  if (handle_ == INVALID_HANDLE_VALUE) {
    throw IoError(
        display_name_ + ": " +
        Format(Translate("cannot create a temporary file in %1: %2"), {ShownFolder(folder), SystemErrorText(error)}));
  }
  g_temp_path.store(temp_path_.c_str());
  owns_handle_ = true;
  target_path_ = std::move(target);
}

Output::~Output() {
  if (owns_handle_ && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  if (!temp_path_.empty() && !committed_) {
    g_temp_path.store(nullptr);
    ::DeleteFileW(temp_path_.c_str());
  }
}

void Output::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD put = 0;
    if (::WriteFile(handle_, bytes.data(), chunk, &put, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      if (IsBrokenPipe(error) && temp_path_.empty() && !owns_handle_) throw ClosedPipe();
      throw IoError(display_name_ + ": " + Format(Translate("write failed: %1"), {SystemErrorText(error)}));
    }
    bytes.remove_prefix(put);
  }
}

void Output::Commit() {
  if (temp_path_.empty()) {
    committed_ = true;
    return;
  }
  // `what`: a message with %1 for the system's text of `error`.
  const auto fail = [this](const std::string& what, DWORD error) {
    g_temp_path.store(nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    ::DeleteFileW(temp_path_.c_str());
    committed_ = true;
    throw IoError(display_name_ + ": " + Format(what, {SystemErrorText(error)}));
  };
  if (::FlushFileBuffers(handle_) == 0) fail(Translate("write failed: %1"), ::GetLastError());
  const HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  if (::CloseHandle(handle) == 0) fail(Translate("write failed: %1"), ::GetLastError());
  // Said as the system says it, before ReplaceFileW tries (and leaves a
  // file of its own behind under wine): its error and the move's after it
  // would say only that access was denied.
  if (target_exists_ && HeldWithoutSharing(target_path_)) {
    fail(Translate("cannot replace the file: %1"), ERROR_SHARING_VIOLATION);
  }
  // ReplaceFileW keeps the replaced file's attributes, security and other
  // streams, as the POSIX side keeps mode, owner and group.
  DWORD replace_error = ERROR_SUCCESS;
  const bool replaced = target_exists_ && ::ReplaceFileW(target_path_.c_str(), temp_path_.c_str(), nullptr,
                                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  if (target_exists_ && !replaced) replace_error = ::GetLastError();
  if (!replaced && ::MoveFileExW(temp_path_.c_str(), target_path_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    // The first failure says why; the move after it may fail for a reason of its own.
    fail(Translate("cannot replace the file: %1"), replace_error != ERROR_SUCCESS ? replace_error : ::GetLastError());
  }
  committed_ = true;
  g_temp_path.store(nullptr);
}

}  // namespace orvane::cli
