// The catalogues compiled into the program (made from po/*.po at build time).
#pragma once

#include <cstddef>

namespace orvane::i18n::detail {

struct Message {
  const char* english;
  const char* translation;
};

/// One language's messages, sorted by their English bytes.
struct Catalogue {
  const char* language;  // as po/LINGUAS names it: "ja"
  const Message* messages;
  std::size_t message_count;
};

extern const Catalogue kCatalogues[];
extern const std::size_t kCatalogueCount;

}  // namespace orvane::i18n::detail
