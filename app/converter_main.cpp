// The converter's entry point on Linux: --help and --version are answered
// on the terminal; everything else opens the dialog.
#include <optional>
#include <string>
#include <vector>

#include "i18n/messages.h"
#include "platform/classlib.h"
#include "terminal.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const std::optional<TerminalRequest> request = FindTerminalRequest(arguments)) {
    // For a terminal, in the locale's codeset.
    orvane::i18n::UseLocaleLanguage(orvane::i18n::Encoding::kLocale);
    return WriteTerminalText(TerminalText(*request));
  }
  return AfxWinMain(argc, argv);
}
