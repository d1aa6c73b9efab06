// Systems without catalogue files (Windows, the web page): the catalogues are
// compiled in, and the language is chosen as gettext would choose it.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "catalogue_table.h"
#include "i18n/messages.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvane::i18n {
namespace {

using detail::Catalogue;
using detail::kCatalogueCount;
using detail::kCatalogues;

std::atomic<const Catalogue*> g_catalogue{nullptr};

// "ja_JP.UTF-8", "ja-JP" and "ja" all find "ja"; a catalogue for the
// country ("pt_BR") comes before the language's.
const Catalogue* FindCatalogue(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  std::string wanted(name);
  std::replace(wanted.begin(), wanted.end(), '-', '_');
  for (int pass = 0; pass < 2 && !wanted.empty(); ++pass) {
    for (std::size_t k = 0; k < kCatalogueCount; ++k) {
      if (wanted == kCatalogues[k].language) return &kCatalogues[k];
    }
    wanted = wanted.substr(0, wanted.find('_'));
  }
  return nullptr;
}

#ifdef _WIN32
std::string EnvironmentVariable(const wchar_t* name) {
  wchar_t value[256];
  const DWORD length = ::GetEnvironmentVariableW(name, value, 256);
  if (length == 0 || length >= 256) return {};
  std::string narrow;
  for (DWORD k = 0; k < length; ++k) narrow += value[k] < 0x80 ? static_cast<char>(value[k]) : '?';
  return narrow;
}

// The language of the user's interface, as Windows reports it ("ja-JP").
std::string InterfaceLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID locale = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (::LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
  std::string narrow;
  for (const wchar_t* at = name; *at != 0; ++at) narrow += *at < 0x80 ? static_cast<char>(*at) : '?';
  return narrow;
}
#endif

// The entry of `table` whose English is `english`, or null.
template <typename Entry>
const Entry* Find(const Entry* table, std::size_t count, std::string_view english) {
  if (table == nullptr) return nullptr;
  const Entry* end = table + count;
  const Entry* found = std::lower_bound(table, end, english, [](const Entry& entry, std::string_view text) {
    return std::string_view(entry.english) < text;
  });
  return found != end && english == found->english ? found : nullptr;
}

}  // namespace

void UseLocaleLanguage(Encoding /*encoding*/) {
#ifdef _WIN32
  // LANGUAGE as gettext reads it: the first language of the list that has
  // a catalogue, else English; only without it the interface language.
  const std::string list = EnvironmentVariable(L"LANGUAGE");
  if (!list.empty()) {
    const Catalogue* found = nullptr;
    for (std::size_t start = 0; start < list.size() && found == nullptr;) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      found = FindCatalogue(std::string_view(list).substr(start, end - start));
      start = end + 1;
    }
    g_catalogue.store(found);
    return;
  }
  UseLanguage(InterfaceLanguage());
#endif
}

void UseLanguage(std::string_view language) { g_catalogue.store(FindCatalogue(language)); }

std::string_view MessageLanguage() noexcept {
  const Catalogue* catalogue = g_catalogue.load();
  return catalogue != nullptr ? catalogue->language : "";
}

const char* Translate(const char* english) noexcept {
  const Catalogue* catalogue = g_catalogue.load();
  if (catalogue == nullptr) return english;
  const detail::Message* found = Find(catalogue->messages, catalogue->message_count, english);
  return found != nullptr ? found->translation : english;
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count) noexcept {
  const char* english = count == 1 ? singular : plural;
  const Catalogue* catalogue = g_catalogue.load();
  if (catalogue == nullptr) return english;
  const detail::PluralMessage* found = Find(catalogue->plurals, catalogue->plural_count, singular);
  if (found == nullptr) return english;
  const std::size_t form = catalogue->plural_form(count);
  return form < found->form_count ? found->forms[form] : english;
}

}  // namespace orvane::i18n
