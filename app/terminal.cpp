/*
 * Answers the command lines that need no window. The arguments are scanned for a request, the
 * request is turned into text, and the text is written out with the result as exit status. The
 * three steps share no state here, but the text goes through the message translation, so the
 * caller selects the language before asking for it.
 */
#include "terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "i18n/about.h"
#include "i18n/messages.h"

namespace {
constexpr const char* kProgram = "orvane-converter";
}  // namespace

std::optional<TerminalRequest> FindTerminalRequest(const std::vector<std::string>& arguments) {
  // Only whole arguments match: "--version --help" gives kVersion, while "--help=x" matches
  // nothing and is passed over.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return TerminalRequest::kHelp;
    if (argument == "--version") return TerminalRequest::kVersion;
  }
  return std::nullopt;
}

std::string TerminalText(TerminalRequest request) {
  using orvane::i18n::Translate;
  if (request == TerminalRequest::kVersion) return orvane::i18n::VersionText(kProgram);
  // The options listed here are kept in step by hand with the comparisons in FindTerminalRequest.
  std::string help = Translate("Usage: orvane-converter [QT-OPTION]...\n"
                               "Open the dialog that folds the translations of a wiki page back into its\n"
                               "\"<text>\" lines: paste the page into the box, press Execute, select\n"
                               "everything with Ctrl+A and copy it out. Ctrl+Z right after Execute brings\n"
                               "the page back. Esc or the close box ends it; nothing is saved anywhere.\n"
                               "\n"
                               "The box's text is merged in the code page of the locale, and text that\n"
                               "code page cannot hold in UTF-8. orvane-merge merges files and pipes.\n"
                               "\n"
                               "Options:\n"
                               "  -h, --help     show this help and exit\n"
                               "      --version  show the version and exit\n"
                               "Every other option is Qt's, such as -display DISPLAY or -platform NAME.\n"
                               "\n"
                               "Exit status: 0 when the dialog was closed, 1 when no display could be\n"
                               "opened.\n");
  help += "\n" + orvane::i18n::BugReportText();
  return help;
}

int WriteTerminalText(const std::string& text) {
  // Cleared so that a code left by an earlier call is not reported as the cause.
  errno = 0;
  // fwrite may only fill the buffer, so a full disk can first show at the flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  // Saved at once, since the translation and string building below may change errno.
  const int error = errno;
  const std::string line = std::string(kProgram) + ": " +
                           orvane::i18n::Format(orvane::i18n::Translate("write failed: %1"),
                                                {error != 0 ? std::strerror(error) : std::strerror(EIO)}) +
                           "\n";
  std::fputs(line.c_str(), stderr);
  return 1;
}
