// The compiled form of a resource script: what the resource compiler
// (platform/tools/rc.py) writes and the class library loads. Texts are UTF-8.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace platform {

/// One control of a dialog template; position and size in dialog units.
struct DialogItemTemplate {
  int id;
  const char* class_name;  // "BUTTON", "EDIT" or "STATIC"
  const char* text;
  short x, y, cx, cy;
  DWORD style;
  DWORD ex_style;
};

/// An extended dialog template; position and size of the client area in
/// dialog units. Items are in tab order.
struct DialogTemplate {
  unsigned id;
  DWORD style;
  DWORD ex_style;
  short x, y, cx, cy;
  const char* caption;
  const char* font_face;
  unsigned short point_size;
  unsigned short weight;  // 0 means normal
  bool italic;
  unsigned char charset;
  const DialogItemTemplate* items;
  std::size_t item_count;
};

/// An icon group: the .ico file the script names, byte for byte.
struct IconResource {
  unsigned id;
  const unsigned char* data;
  std::size_t size;
};

struct VersionString {
  const char* key;
  const char* value;
};

/// One string block of the version resource, named for its language and
/// code page in hex ("041103a4").
struct VersionStringTable {
  const char* name;
  const VersionString* strings;
  std::size_t string_count;
};

struct VersionTranslation {
  unsigned short language;   // e.g. 0x0411
  unsigned short code_page;  // e.g. 932
};

struct VersionInfo {
  unsigned short file_version[4];
  unsigned short product_version[4];
  DWORD file_flags_mask;
  DWORD file_flags;
  DWORD file_os;
  DWORD file_type;
  DWORD file_subtype;
  /// In the script's order; the first is the program's own language.
  const VersionStringTable* tables;
  std::size_t table_count;
  const VersionTranslation* translations;
  std::size_t translation_count;
};

struct ResourceModule {
  const DialogTemplate* dialogs;
  std::size_t dialog_count;
  const IconResource* icons;
  std::size_t icon_count;
  const VersionInfo* version;  // null when the script has none
  /// The name of the program's desktop entry without ".desktop"
  /// ("net.orvane.converter"), which its windows carry for the desktop to
  /// match them to their launcher; null when the program gave none.
  const char* desktop_id = nullptr;
};

/// Adds a compiled script's resources to the program's; the generated source
/// calls it during static initialisation. Later modules do not hide earlier ones.
void RegisterResourceModule(const ResourceModule& module);

}  // namespace platform
