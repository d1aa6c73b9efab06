// The active code page and the conversions between it and the widgets' text.

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>

#include "core/code_page.h"
#include "i18n/messages.h"
#include "internal.h"

namespace platform::detail {
namespace {

using orvane::i18n::Format;
using orvane::i18n::Translate;

// The box holds Unicode and no bytes leave it but through the messages, so
// a locale whose codeset is ASCII or not a known page (C, POSIX, EUC-JP,
// ...) would only make every Japanese character unrepresentable: such
// locales give UTF-8. The known codesets keep their page.
UINT LocaleCodePage() {
  // The environment's locale, read without touching the process's own.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return 65001;
  const std::optional<unsigned> code_page = orvane::CodePageForName(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  if (!code_page || *code_page == 20127) return 65001;
  return *code_page;
}

std::string ConverterName(UINT code_page) {
  const orvane::KnownEncoding* encoding = orvane::FindKnownEncoding(code_page);
  if (encoding != nullptr) return std::string(encoding->converter_name);
  return "windows-" + std::to_string(code_page);
}

// Converters are built where they are used and never moved: Qt 6.4's
// ICU-backed converters count invalid characters through a pointer to their
// own state, and a moved converter silently stops reporting them.
void RequireConverter(const QStringConverter& converter, UINT code_page) {
  if (!converter.isValid()) {
    throw TextConversionError(
        Format(Translate("Code page %1 has no converter on this system, so the text cannot be handed over in it."),
               {std::to_string(code_page)}));
  }
}

bool Encodes(UINT code_page, QStringView text) {
  QStringEncoder encoder(ConverterName(code_page).c_str());
  RequireConverter(encoder, code_page);
  (void)QByteArray(encoder.encode(text));
  return !encoder.hasError();
}

[[noreturn]] void ThrowUnrepresentable(const QString& text, UINT code_page) {
  // Find the line, then the character, with a handful of conversions rather
  // than one per character.
  qsizetype line_start = 0;
  qsizetype line_number = 1;
  QStringView line;
  for (;;) {
    const qsizetype newline = text.indexOf(u'\n', line_start);
    line = QStringView(text).mid(line_start, (newline < 0 ? text.size() : newline) - line_start);
    if (newline < 0 || !Encodes(code_page, line)) break;
    line_start = newline + 1;
    ++line_number;
  }
  // Within the line, one converter is fed a character at a time until it
  // fails: that character is the one.
  QStringEncoder encoder(ConverterName(code_page).c_str());
  RequireConverter(encoder, code_page);
  qsizetype at = 0;
  while (at < line.size()) {
    const qsizetype width = line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate() ? 2 : 1;
    (void)QByteArray(encoder.encode(line.mid(at, width)));
    if (encoder.hasError()) break;
    at += width;
  }
  at = std::clamp<qsizetype>(at, 0, std::max<qsizetype>(0, line.size() - 1));
  QString shown;
  char32_t code_point = 0;
  if (!line.isEmpty()) {
    shown = QString(line[at]);
    code_point = line[at].unicode();
    if (at + 1 < line.size() && line[at].isHighSurrogate() && line[at + 1].isLowSurrogate()) {
      code_point = QChar::surrogateToUcs4(line[at], line[at + 1]);
      shown = line.mid(at, 2).toString();
    }
  }
  const QString message =
      QString::fromUtf8(Translate("Line %1 holds the character \"%2\" (U+%3), which code page %4 cannot represent, "
                                  "so the text cannot be read in it. Nothing was changed."))
          .arg(line_number)
          .arg(shown)
          .arg(QString::number(static_cast<unsigned>(code_point), 16).toUpper().rightJustified(4, u'0'))
          .arg(code_page);
  throw TextConversionError(message.toUtf8().toStdString());
}

}  // namespace

QString DecodeFromCodePage(std::string_view bytes, UINT code_page) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Stateless: the bytes are the whole text, so a character cut short at
  // their end is an error, not something to wait for.
  QStringDecoder decoder(ConverterName(code_page).c_str(), QStringConverter::Flag::Stateless);
  RequireConverter(decoder, code_page);
  QString text = decoder.decode(view);
  if (!decoder.hasError()) return text;
  // Told apart only for the message: a decoder that keeps state leaves the
  // cut-short character pending instead of flagging it.
  QStringDecoder waiting(ConverterName(code_page).c_str());
  (void)QString(waiting.decode(view));
  if (!waiting.hasError()) {
    throw TextConversionError(Format(Translate("The new text ends in the middle of a character of code page %1, so it "
                                               "was not put in the box. Nothing was changed."),
                                     {std::to_string(code_page)}));
  }
  throw TextConversionError(Format(Translate("The new text holds bytes that are not valid in code page %1, so it was "
                                             "not put in the box. Nothing was changed."),
                                   {std::to_string(code_page)}));
}

QString DecodeWholeCharacters(std::string_view bytes, UINT code_page) {
  QStringDecoder decoder(ConverterName(code_page).c_str());
  RequireConverter(decoder, code_page);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QByteArray EncodeToCodePage(const QString& text, UINT code_page) {
  QStringEncoder encoder(ConverterName(code_page).c_str());
  RequireConverter(encoder, code_page);
  QByteArray bytes = encoder.encode(text);
  if (encoder.hasError()) ThrowUnrepresentable(text, code_page);
  return bytes;
}

}  // namespace platform::detail

UINT GetACP() {
  if (const UINT replaced = platform::detail::Hooks().code_page; replaced != 0) return replaced;
  static const UINT code_page = platform::detail::LocaleCodePage();
  return code_page;
}
