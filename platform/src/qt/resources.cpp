// The program's resources and the icons loaded from them.

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <map>

#include "platform/resources.h"
#include "internal.h"

namespace platform {
namespace {

// Keeps the registered resource modules and finds dialogs and icons in them by number.
// Registration appends a pointer to one shared list, which is built on first use so that modules
// can register during static initialisation; each module must therefore outlive its use here.
// Lookups walk the list in registration order, so the first module wins when two share an id.
// LoadIcon builds on such a lookup and keeps each decoded icon for later calls.
std::vector<const ResourceModule*>& Modules() {
  static std::vector<const ResourceModule*> modules;
  return modules;
}

}  // namespace

void RegisterResourceModule(const ResourceModule& module) { Modules().push_back(&module); }

namespace detail {

// A view into the list, not a copy: registering another module may move the elements and leave an
// older span dangling.
std::span<const ResourceModule* const> ResourceModules() { return Modules(); }

const DialogTemplate* FindDialogTemplate(unsigned id) {
  for (const ResourceModule* module : ResourceModules()) {
    for (std::size_t i = 0; i < module->dialog_count; ++i) {
      if (module->dialogs[i].id == id) return &module->dialogs[i];
    }
  }
  return nullptr;
}

const IconResource* FindIconResource(unsigned id) {
  for (const ResourceModule* module : ResourceModules()) {
    for (std::size_t i = 0; i < module->icon_count; ++i) {
      if (module->icons[i].id == id) return &module->icons[i];
    }
  }
  return nullptr;
}

}  // namespace detail
}  // namespace platform

HICON LoadIcon(HINSTANCE, LPCTSTR name) {
  // Only numbers packed into the pointer are accepted; a real string name gives null.
  if (name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  // Owns the icons, so callers get the same handle for the same id and must not delete it. Failed
  // loads are not remembered.
  static std::map<unsigned, std::unique_ptr<HICON__>> loaded;
  if (auto found = loaded.find(id); found != loaded.end()) return found->second.get();
  const platform::IconResource* resource = platform::detail::FindIconResource(id);
  if (resource == nullptr) return nullptr;

  // Of the images of one size, the one with the most colours, as the
  // Windows loader picks it; Qt's .ico reader tells each one's depth.
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(resource->data), static_cast<qsizetype>(resource->size));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "ico");
  std::map<int, std::pair<int, QImage>> best;
  for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
    QImage image = reader.read();
    if (image.isNull()) continue;
    const int depth = image.text(QStringLiteral("_q_icoOrigDepth")).toInt();
    // For width 32 with depths 4, 8, 8, the second image replaces the first and the third is
    // dropped, since only a greater depth wins.
    auto [at, added] = best.try_emplace(image.width(), depth, image);
    if (!added && depth > at->second.first) at->second = {depth, std::move(image)};
  }
  if (best.empty()) return nullptr;
  auto icon = std::make_unique<HICON__>();
  for (const auto& [size, image] : best) icon->icon.addPixmap(QPixmap::fromImage(image.second));
  // Taken before the move below, which leaves `icon` empty.
  HICON handle = icon.get();
  loaded.emplace(id, std::move(icon));
  return handle;
}
