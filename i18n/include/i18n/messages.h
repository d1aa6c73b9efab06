// The programs' messages in the user's language. Every text a user reads
// goes through Translate; xgettext finds them by that name (po/POTFILES
// lists the files it reads). English is the source language, and the
// fallback wherever a message has no translation. On Linux the catalogues
// are files GNU gettext reads; on Windows and in WebAssembly the same
// catalogues are compiled into the program.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane::i18n {

/// What translated messages are encoded in.
enum class Encoding {
  kLocale,  // the locale's codeset, for text written to a terminal
  kUtf8,    // UTF-8 whatever the locale, for a window system's strings
};

/// Takes the language of messages from the environment and, on Linux, the
/// catalogues from ../share/locale beside the running program, so that the
/// build tree and any unpacked or installed copy find their own. Linux reads
/// LANGUAGE, LC_ALL, LC_MESSAGES and LANG and sets the process's LC_CTYPE
/// and LC_MESSAGES from them; Windows reads LANGUAGE, then the user's
/// interface language. Call it once, before any thread starts. Without it,
/// every message stays in English.
void UseLocaleLanguage(Encoding encoding);

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
/// Messages in `language` ("ja", "ja-JP", "en"...) from now on; English
/// when no catalogue has it. For the web page, which follows the browser.
void UseLanguage(std::string_view language);

/// The language messages are in, as po/LINGUAS names it ("ja"); empty for
/// English, the source language. Texts the system composes (an error's
/// description) are asked for in it, so that they match the sentence around.
[[nodiscard]] std::string_view MessageLanguage() noexcept;
#endif

/// `english` in the language chosen, or `english` itself when the catalogue
/// has no translation of it.
[[nodiscard]] const char* Translate(const char* english) noexcept;

/// `english` as it is, marked for the catalogue (xgettext finds these calls
/// too): for a text kept in a table and translated where it is shown.
[[nodiscard]] constexpr const char* TranslateLater(const char* english) noexcept { return english; }

/// The form of a message about `count` things, as ngettext picks it: the
/// catalogue's plural rule chooses among its forms (Japanese has one), and
/// without a translation English takes `singular` for 1, else `plural`.
/// xgettext finds these calls too, with both English forms.
[[nodiscard]] const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) noexcept;

/// `pattern` with %1 to %9 replaced by `values` in order, so that a
/// translation may put them where its grammar wants them. A number with no
/// value stays as it is.
[[nodiscard]] std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace orvane::i18n
