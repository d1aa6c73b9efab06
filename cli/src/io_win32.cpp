// The filter's system calls on Windows. Paths and arguments arrive as UTF-8
// and go to the system as UTF-16; the text itself is never converted, and
// the standard handles are read and written with ReadFile and WriteFile, so
// no C runtime ever turns LF into CR LF.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/io.h"

namespace orvane::cli {
namespace {

// The temporary output of the run, for the console handler: Ctrl+C or a
// closed console leaves no half-written file behind.
std::atomic<const wchar_t*> g_temp_path{nullptr};

BOOL WINAPI RemoveTempOnInterrupt(DWORD) {
  if (const wchar_t* path = g_temp_path.exchange(nullptr); path != nullptr) ::DeleteFileW(path);
  return FALSE;  // the default handling still ends the process
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const wchar_t* wide, int length) {
  if (length == 0) return {};
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

// The system's own text for a GetLastError value, on one line and without
// the closing full stop, like strerror's.
std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Utf8(text, static_cast<int>(length)) : "";
  if (text != nullptr) ::LocalFree(text);
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  if (message.empty()) message = "system error " + std::to_string(error);
  return message;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

HANDLE NullDevice(DWORD access) {
  return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool IsBrokenPipe(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA; }

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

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
  ::SetConsoleCtrlHandler(RemoveTempOnInterrupt, TRUE);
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
  const std::wstring wide = Wide(path);
  if (IsDirectory(wide)) throw IoError(display_name_ + ": " + ErrorText(EISDIR));
  handle_ = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw IoError(display_name_ + ": " + SystemErrorText(::GetLastError()));
  owns_handle_ = true;
}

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

Output::Output(const std::string& path, const std::string& display_name) : display_name_(display_name) {
  if (path.empty()) {
    handle_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return;
  }
  std::wstring target = Wide(path);
  if (IsDirectory(target)) throw IoError(display_name_ + ": " + ErrorText(EISDIR));
  const HANDLE existing = ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    const DWORD type = ::GetFileType(existing);
    if (type == FILE_TYPE_DISK) {
      // Through a symbolic link to the file it names: the link stays a link.
      std::wstring final_path(MAX_PATH, L'\0');
      DWORD length = ::GetFinalPathNameByHandleW(existing, final_path.data(), MAX_PATH, FILE_NAME_NORMALIZED);
      if (length >= MAX_PATH) {
        final_path.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(existing, final_path.data(), length + 1, FILE_NAME_NORMALIZED);
      }
      if (length > 0 && length < final_path.size()) target = final_path.substr(0, length);
    }
    ::CloseHandle(existing);
    if (type != FILE_TYPE_DISK) {
      // NUL, CON, a named pipe: written to directly.
      handle_ = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE) throw IoError(display_name_ + ": " + SystemErrorText(::GetLastError()));
      owns_handle_ = true;
      return;
    }
  }
  target_exists_ = existing != INVALID_HANDLE_VALUE;
  const std::wstring folder = FolderOf(target);
  std::wstring temp(MAX_PATH + 1, L'\0');
  if (::GetTempFileNameW(folder.c_str(), L"orv", 0, temp.data()) == 0) {
    throw IoError(display_name_ + ": cannot create a temporary file in " +
                  Utf8(folder.data(), static_cast<int>(folder.size())) + ": " + SystemErrorText(::GetLastError()));
  }
  temp.resize(std::wcslen(temp.c_str()));
  // Shared for deletion, so that the console handler can remove it while open.
  handle_ = ::CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, TRUNCATE_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    throw IoError(display_name_ + ": cannot create a temporary file in " +
                  Utf8(folder.data(), static_cast<int>(folder.size())) + ": " + SystemErrorText(error));
  }
  owns_handle_ = true;
  temp_path_ = std::move(temp);
  target_path_ = std::move(target);
  g_temp_path.store(temp_path_.c_str());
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
      throw IoError(display_name_ + ": write failed: " + SystemErrorText(error));
    }
    bytes.remove_prefix(put);
  }
}

void Output::Commit() {
  if (temp_path_.empty()) {
    committed_ = true;
    return;
  }
  const auto fail = [this](const std::string& what, DWORD error) {
    g_temp_path.store(nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    ::DeleteFileW(temp_path_.c_str());
    committed_ = true;
    throw IoError(display_name_ + ": " + what + SystemErrorText(error));
  };
  if (::FlushFileBuffers(handle_) == 0) fail("write failed: ", ::GetLastError());
  const HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  if (::CloseHandle(handle) == 0) fail("write failed: ", ::GetLastError());
  // ReplaceFileW keeps the replaced file's attributes, security and other
  // streams, as the POSIX side keeps mode, owner and group.
  bool replaced = target_exists_ && ::ReplaceFileW(target_path_.c_str(), temp_path_.c_str(), nullptr,
                                                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  if (!replaced && ::MoveFileExW(temp_path_.c_str(), target_path_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    fail("cannot replace the file: ", ::GetLastError());
  }
  committed_ = true;
  g_temp_path.store(nullptr);
}

}  // namespace orvane::cli
