// Systems without libintl: the messages are the English they are written in.
#include "i18n/messages.h"

namespace orvane::i18n {

void UseLocaleLanguage(Encoding /*encoding*/) {}

const char* Translate(const char* english) noexcept { return english; }

}  // namespace orvane::i18n
