#include "cli/command.h"

#include <new>

#include "cli/io.h"
#include "i18n/messages.h"

namespace orvane::cli {

int FailCommand(const char* program, const std::string& message) {
  WriteToStandardError(std::string(program) + ": " + message + "\n");
  return 2;
}

int RunCommand(const char* program, const std::function<int()>& body) {
  PrepareProcess();
  try {
    i18n::UseLocaleLanguage(i18n::Encoding::kLocale);
    return body();
  } catch (const ClosedPipe&) {
    // The reader of standard output went away: end quietly, as cat does.
    return 2;
  } catch (const IoError& error) {
    return FailCommand(program, error.what());
  } catch (const std::bad_alloc&) {
    // What failed was a large request; the lookup needs little, and gives
    // the English text when it cannot have the translation.
    return FailCommand(program, i18n::Translate("Out of memory."));
  }
}

}  // namespace orvane::cli
