// The program's resources and the icons loaded from them.

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

#include <cstring>
#include <map>

#include "platform/resources.h"
#include "platform/src/internal.h"

namespace platform {
namespace {

std::vector<const ResourceModule*>& Modules() {
  static std::vector<const ResourceModule*> modules;
  return modules;
}

// The images of an .ico file to use: for each size, the one with the most
// colours. Indexes are those of the file's directory.
std::vector<int> BestImagePerSize(const unsigned char* bytes, std::size_t byte_count) {
  std::vector<int> chosen;
  // The directory header takes 6 bytes, with the number of entries at offset 4.
  if (byte_count < 6) return chosen;
  const auto read16 = [bytes](std::size_t at) { return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8)); };
  const unsigned count = read16(4);
  std::map<unsigned, std::pair<unsigned, int>> best;  // size -> (bits per pixel, index)
  // Each entry takes 16 bytes, and the loop ends at the first that does not fit whole, whatever
  // the header claims: 40 bytes hold two entries (6 + 32 = 38), not three.
  for (unsigned i = 0; i < count && 6 + 16 * (i + 1) <= byte_count; ++i) {
    const std::size_t entry = 6 + 16 * std::size_t{i};
    // The width has a single byte, in which 0 stands for 256.
    const unsigned size = bytes[entry] == 0 ? 256 : bytes[entry];
    const unsigned bits = read16(entry + 6);
    auto [it, inserted] = best.try_emplace(size, bits, static_cast<int>(i));
    // Only a greater depth replaces the earlier choice, so the first of equals stays.
    if (!inserted && bits > it->second.first) it->second = {bits, static_cast<int>(i)};
  }
  // The map is ordered by size, so the indexes come out from the smallest image to the largest.
  for (const auto& [size, pick] : best) chosen.push_back(pick.second);
  return chosen;
}

// Qt's ico reader ignores the AND mask of 24-bit images and shows their
// transparent pixels black; this applies it from the file's own bytes.
QImage WithAndMask(const QImage& image, const unsigned char* bytes, std::size_t byte_count, int index) {
  const auto read16 = [bytes](std::size_t at) { return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8)); };
  const auto read32 = [bytes](std::size_t at) {
    return static_cast<std::size_t>(bytes[at]) | (static_cast<std::size_t>(bytes[at + 1]) << 8) |
           (static_cast<std::size_t>(bytes[at + 2]) << 16) | (static_cast<std::size_t>(bytes[at + 3]) << 24);
  };
  const std::size_t entry = 6 + 16 * static_cast<std::size_t>(index);
  if (entry + 16 > byte_count) return image;
  // The last four bytes of a directory entry say where the image data starts in the file.
  const std::size_t offset = read32(entry + 12);
  if (offset + 40 > byte_count || read32(offset) != 40) return image;  // a PNG or an unknown header
  const unsigned bits = read16(offset + 14);
  if (bits != 24) return image;
  const auto width = static_cast<std::size_t>(image.width());
  const auto height = static_cast<std::size_t>(image.height());
  // Rows are padded to whole 4-byte units. At a width of 17, a colour row of 51 bytes takes 52,
  // and a mask row of 17 bits takes 4.
  const std::size_t xor_stride = (width * bits + 31) / 32 * 4;
  const std::size_t and_stride = (width + 31) / 32 * 4;
  // The mask follows the 40-byte header and all colour rows. The height comes from the decoded
  // image, because the one in the header counts colour and mask rows together.
  const std::size_t mask_at = offset + 40 + xor_stride * height;
  if (mask_at + and_stride * height > byte_count) return image;
  // Gives each pixel an alpha channel and the 32-bit layout that the QRgb pointer below relies on.
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  for (std::size_t y = 0; y < height; ++y) {
    const unsigned char* row = bytes + mask_at + and_stride * (height - 1 - y);  // bottom-up
    auto* pixels = reinterpret_cast<QRgb*>(masked.scanLine(static_cast<int>(y)));
    for (std::size_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit means
      // transparent.
      if ((static_cast<unsigned>(row[x / 8]) >> (7U - x % 8U)) & 1U) pixels[x] = qRgba(0, 0, 0, 0);
    }
  }
  return masked;
}

} // namespace

void RegisterResourceModule(const ResourceModule& module) { Modules().push_back(&module); }

const DialogTemplate* FindDialogTemplate(unsigned id) {
  for (const ResourceModule* module : Modules()) {
    for (std::size_t i = 0; i < module->dialog_count; ++i) {
      if (module->dialogs[i].id == id) return &module->dialogs[i];
    }
  }
  return nullptr;
}

const IconResource* FindIconResource(unsigned id) {
  for (const ResourceModule* module : Modules()) {
    for (std::size_t i = 0; i < module->icon_count; ++i) {
      if (module->icons[i].id == id) return &module->icons[i];
    }
  }
  return nullptr;
}

const VersionInfo* FindVersionInfo() {
  for (const ResourceModule* module : Modules()) {
    // Modules without version data are skipped, so they may be registered in any place.
    if (module->version != nullptr) return module->version;
  }
  return nullptr;
}

const char* FindVersionString(const char* key) {
  const VersionInfo* version = FindVersionInfo();
  if (version == nullptr) return nullptr;
  for (std::size_t i = 0; i < version->string_count; ++i) {
    if (std::strcmp(version->strings[i].key, key) == 0) return version->strings[i].value;
  }
  return nullptr;
}

} // namespace platform

HICON LoadIcon(HINSTANCE, LPCTSTR name) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  static std::map<unsigned, std::unique_ptr<HICON__>> loaded;
  if (auto found = loaded.find(id); found != loaded.end()) return found->second.get();
  const platform::IconResource* resource = platform::FindIconResource(id);
  // A miss is not stored, so a module registered later can still supply this number.
  if (resource == nullptr) return nullptr;

  auto icon = std::make_unique<HICON__>();
  // Refers to the resource's bytes without copying them; they must stay in place while the reader
  // works.
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(resource->ico_bytes),
                                                   static_cast<qsizetype>(resource->byte_count));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  for (int index : platform::BestImagePerSize(resource->ico_bytes, resource->byte_count)) {
    // An image that cannot be reached or decoded is left out, and the others still count. If none
    // can be read, the handle is valid but its icon is empty, and it is stored all the same.
    if (!reader.jumpToImage(index)) continue;
    const QImage image = reader.read();
    if (!image.isNull()) {
      // The index must be the one from the file's directory, since WithAndMask looks up the same
      // entry again.
      icon->icon.addPixmap(QPixmap::fromImage(platform::WithAndMask(image, resource->ico_bytes, resource->byte_count, index)));
    }
  }
  // Taken before the move empties the pointer; the map owns the icon from then on.
  HICON handle = icon.get();
  loaded.emplace(id, std::move(icon));
  return handle;
}
