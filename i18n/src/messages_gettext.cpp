// GNU gettext, as the C library has it.
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "i18n/messages.h"

namespace orvane::i18n {
namespace {

// ../share/locale from the folder of the running program, when it is there:
// /usr/bin/x finds /usr/share/locale, build/cli/x finds build/share/locale.
std::string CatalogueFolder() {
  std::string program(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
  if (length > 0 && static_cast<std::size_t>(length) < program.size()) {
    program.resize(static_cast<std::size_t>(length));
    if (const std::size_t slash = program.rfind('/'); slash != std::string::npos) {
      const std::string folder = program.substr(0, slash) + "/../share/locale";
      struct stat info {};
      if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return folder;
    }
  }
  return ORVANE_LOCALE_DIR;
}

}  // namespace

void UseLocaleLanguage(Encoding encoding) {
  // A locale the system does not have leaves the category at "C": English.
  (void)std::setlocale(LC_CTYPE, "");
  (void)std::setlocale(LC_MESSAGES, "");
  (void)::bindtextdomain(ORVANE_TEXT_DOMAIN, CatalogueFolder().c_str());
  if (encoding == Encoding::kUtf8) (void)::bind_textdomain_codeset(ORVANE_TEXT_DOMAIN, "UTF-8");
}

const char* Translate(const char* english) noexcept { return ::dgettext(ORVANE_TEXT_DOMAIN, english); }

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) noexcept {
  return ::dngettext(ORVANE_TEXT_DOMAIN, singular, plural, count);
}

}  // namespace orvane::i18n
