// What every program says about itself, worded once for all of them: its
// version, copyright and licence, and where to report bugs.
#pragma once

#include <string>
#include <string_view>

namespace orvane::i18n {

/// What --version prints, as GNU programs word it: "`program` VERSION" (the
/// project's one version), the copyright, the licence and the warranty.
[[nodiscard]] std::string VersionText(std::string_view program);

/// The lines --help ends with, as GNU programs end it: where to report bugs
/// and the project's home page (the addresses the packages' metadata give).
[[nodiscard]] std::string BugReportText();

}  // namespace orvane::i18n
