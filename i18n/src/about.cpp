/*
 * Builds the version and bug-report texts from build-time macros and catalogue messages, looked up
 * at each call, so the language must be chosen first.
 */
#include "i18n/about.h"

#include <string>
#include <string_view>

#include "i18n/messages.h"

#ifndef ORVANE_VERSION
// A definition from the build must be a quoted literal too, since it is joined to its neighbours
// at compile time.
#define ORVANE_VERSION "0"
#endif
#ifndef ORVANE_HOMEPAGE_URL
#define ORVANE_HOMEPAGE_URL ""
#endif
#ifndef ORVANE_BUG_REPORT_URL
#define ORVANE_BUG_REPORT_URL ""
#endif

namespace orvane::i18n {

std::string VersionText(std::string_view program) {
  // Only the notice is translated; with the fallback version, "tool" gives "tool 0" as the first
  // line.
  return std::string(program) + " " ORVANE_VERSION "\n" +
         Translate("Copyright (C) 2026 ORVANE Wiki Japanese Translation Project\n"
                   "License MIT: <https://opensource.org/licenses/MIT>.\n"
                   "This is free software: you are free to change and redistribute it.\n"
                   "There is NO WARRANTY, to the extent permitted by law.\n");
}

// The order of the values is fixed: %1 is the bug address, %2 the home page, wherever a
// translation puts them.
std::string BugReportText() {
  // The addresses stay out of the catalogue: a new one needs no new translation.
  return Format(Translate("Report bugs to: %1\n"
                          "ORVANE Wiki Text Converter home page: %2\n"),
                {"<" ORVANE_BUG_REPORT_URL ">", "<" ORVANE_HOMEPAGE_URL ">"});
}

}  // namespace orvane::i18n
