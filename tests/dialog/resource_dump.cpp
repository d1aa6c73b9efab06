// Prints the resources the program registered, as the layer finds them, in
// JSON on standard output: every dialog with its items, every icon as the
// hex of its .ico file, and the version block.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>

#include "platform/testing.h"

namespace {

// Reads the resource strings as UTF-8, so Japanese captions survive; a null pointer comes out as
// an empty JSON string, just as an empty text does.
QJsonValue Text(const char* text) { return QString::fromUtf8(text); }

// Items go out in the order the template holds them, and each rect is x, y, width and height in
// dialog units, not pixels.
QJsonObject Dialog(const platform::DialogTemplate& d) {
  QJsonArray items;
  for (std::size_t i = 0; i < d.item_count; ++i) {
    const platform::DialogItemTemplate& item = d.items[i];
    // Styles are widened to qint64 because QJsonValue has no unsigned constructor and an int could
    // not hold the high bit: 0x90C800E0 prints as 2429026528, not as a negative number.
    items.append(QJsonObject{{"id", item.id},
                             {"class", Text(item.class_name)},
                             {"text", Text(item.text)},
                             {"rect", QJsonArray{item.x, item.y, item.cx, item.cy}},
                             {"style", static_cast<qint64>(item.style)},
                             {"ex_style", static_cast<qint64>(item.ex_style)}});
  }
  return QJsonObject{{"id", static_cast<qint64>(d.id)},
                     {"style", static_cast<qint64>(d.style)},
                     {"ex_style", static_cast<qint64>(d.ex_style)},
                     {"rect", QJsonArray{d.x, d.y, d.cx, d.cy}},
                     {"caption", Text(d.caption)},
                     {"font", QJsonArray{d.point_size, d.weight, d.italic ? 1 : 0, d.charset, Text(d.font_face)}},
                     {"items", items}};
}

QJsonObject Version(const platform::VersionInfo& v) {
  QJsonArray tables;
  for (std::size_t t = 0; t < v.table_count; ++t) {
    QJsonArray strings;
    for (std::size_t i = 0; i < v.tables[t].string_count; ++i) {
      // Each string is a key and value pair in an array, since a QJsonObject would sort the keys
      // and keep only one of any duplicates.
      strings.append(QJsonArray{Text(v.tables[t].strings[i].key), Text(v.tables[t].strings[i].value)});
    }
    tables.append(QJsonArray{Text(v.tables[t].name), strings});
  }
  QJsonArray translations;
  for (std::size_t i = 0; i < v.translation_count; ++i) {
    translations.append(QJsonArray{v.translations[i].language, v.translations[i].code_page});
  }
  QJsonArray file, product;
  // file_version and product_version must each hold at least four elements, as the loop reads that
  // many without a count from the block.
  for (int i = 0; i < 4; ++i) {
    file.append(v.file_version[i]);
    product.append(v.product_version[i]);
  }
  return QJsonObject{{"file", file},
                     {"product", product},
                     {"fixed", QJsonArray{static_cast<qint64>(v.file_flags_mask), static_cast<qint64>(v.file_flags),
                                          static_cast<qint64>(v.file_os), static_cast<qint64>(v.file_type),
                                          static_cast<qint64>(v.file_subtype)}},
                     {"tables", tables},
                     {"translations", translations}};
}

}  // namespace

int main() {
  QJsonArray dialogs, icons, versions;
  for (const platform::ResourceModule* module : platform::testing::ResourceModules()) {
    for (std::size_t i = 0; i < module->dialog_count; ++i) dialogs.append(Dialog(module->dialogs[i]));
    for (std::size_t i = 0; i < module->icon_count; ++i) {
      const platform::IconResource& icon = module->icons[i];
      // QByteArray takes char, hence the cast; toHex then writes two digits per byte, so the bytes
      // 00 01 become "0001".
      const QByteArray bytes(reinterpret_cast<const char*>(icon.data), static_cast<qsizetype>(icon.size));
      icons.append(QJsonObject{{"id", static_cast<qint64>(icon.id)}, {"ico", QString::fromLatin1(bytes.toHex())}});
    }
    // A module may come without a version block, so versions can be shorter than the list of
    // modules, or empty.
    if (module->version != nullptr) versions.append(Version(*module->version));
  }
  const QByteArray json =
      QJsonDocument(QJsonObject{{"dialogs", dialogs}, {"icons", icons}, {"versions", versions}}).toJson();
  // The count written is compared with the whole size, so a short write ends the process with
  // status 1 instead of 0.
  return std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout) ==
                 static_cast<std::size_t>(json.size())
             ? 0
             : 1;
}
