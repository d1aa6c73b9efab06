// The active code page and the conversions between code pages and the
// widgets' text.

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>

#include "core/code_page.h"
#include "internal.h"

namespace platform::detail {
namespace {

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
  if (!converter.isValid()) RefuseMissingConverter(code_page);
}

// Not Stateless: Qt's own Latin-1 encoder counts no errors without its
// state. So the whole text's last high surrogate, which the encoder keeps
// waiting for its other half, is an error of its own.
bool Encoded(const QStringEncoder& encoder, QStringView text) {
  return !encoder.hasError() && (text.isEmpty() || !text.back().isHighSurrogate());
}

bool Encodes(UINT code_page, QStringView text) {
  QStringEncoder encoder(ConverterName(code_page).c_str());
  RequireConverter(encoder, code_page);
  (void)QByteArray(encoder.encode(text));
  return Encoded(encoder, text);
}

}  // namespace

void RefuseUnrepresentable(const QString& text, UINT code_page) {
  // Find the line, then the character, with a handful of conversions rather
  // than one per character.
  qsizetype line_start = 0;
  std::size_t line_number = 1;
  QStringView line;
  for (;;) {
    const qsizetype newline = text.indexOf(u'\n', line_start);
    line = QStringView(text).mid(line_start, (newline < 0 ? text.size() : newline) - line_start);
    if (newline < 0 || !Encodes(code_page, line)) break;
    line_start = newline + 1;
    ++line_number;
  }
  // Within the line, one character at a time until one fails: that
  // character is the one.
  for (qsizetype at = 0; at < line.size();) {
    const qsizetype width = line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate() ? 2 : 1;
    const QStringView character = line.mid(at, width);
    if (!Encodes(code_page, character)) {
      const char32_t code_point =
          width == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : char32_t{character[0].unicode()};
      RefuseCharacter(line_number, character.toUtf8().toStdString(), code_point, code_page);
    }
    at += width;
  }
  RefuseText(code_page);
}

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
  if (!waiting.hasError()) RefuseCutCharacter(code_page);
  RefuseInvalidBytes(code_page);
}

QString DecodeWholeCharacters(std::string_view bytes, UINT code_page) {
  QStringDecoder decoder(ConverterName(code_page).c_str());
  RequireConverter(decoder, code_page);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool TryEncodeToCodePage(const QString& text, UINT code_page, QByteArray& bytes) {
  QStringEncoder encoder(ConverterName(code_page).c_str());
  RequireConverter(encoder, code_page);
  bytes = encoder.encode(text);
  if (Encoded(encoder, text)) return true;
  bytes = QByteArray();
  return false;
}

QByteArray EncodeToCodePage(const QString& text, UINT code_page) {
  QByteArray bytes;
  if (!TryEncodeToCodePage(text, code_page, bytes)) RefuseUnrepresentable(text, code_page);
  return bytes;
}

}  // namespace platform::detail

UINT GetACP() {
  if (const UINT replaced = platform::detail::Hooks().code_page; replaced != 0) return replaced;
  static const UINT code_page = platform::detail::LocaleCodePage();
  return code_page;
}
