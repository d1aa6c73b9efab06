// The catalogues compiled into the program (made from po/*.po at build time).
#pragma once

#include <cstddef>

namespace orvane::i18n::detail {

struct Message {
  const char* english;
  const char* translation;
};

/// A message with plural forms, known by its English singular.
struct PluralMessage {
  const char* english;
  const char* const* forms;  // in the order of the language's plural rule
  std::size_t form_count;
};

/// One language's messages, each table sorted by its English bytes.
struct Catalogue {
  const char* language;  // as po/LINGUAS names it: "ja"
  const Message* messages;
  std::size_t message_count;
  const PluralMessage* plurals;  // null when there are none
  std::size_t plural_count;
  /// The catalogue's Plural-Forms rule: the index of the form for `count`.
  std::size_t (*plural_form)(unsigned long count);
};

extern const Catalogue kCatalogues[];
extern const std::size_t kCatalogueCount;

}  // namespace orvane::i18n::detail
