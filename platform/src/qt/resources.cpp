// The program's resources and the icons loaded from them.

#include <QImage>
#include <QPixmap>

#include <map>

#include "platform/resources.h"
#include "internal.h"

namespace platform {
namespace {

// Keeps the registered resource modules in one list and answers lookups of dialogs and icons by
// number from it. A search goes through the modules in the order of registration, so the first
// match wins when two share a number. LoadIcon builds an icon from its raw pixels on first use and
// hands out the same handle afterwards.
std::vector<const ResourceModule*>& Modules() {
  static std::vector<const ResourceModule*> modules;
  return modules;
}

}  // namespace

void RegisterResourceModule(const ResourceModule& module) { Modules().push_back(&module); }

namespace detail {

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
  if (name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
  static std::map<unsigned, std::unique_ptr<HICON__>> loaded;
  if (auto found = loaded.find(id); found != loaded.end()) return found->second.get();
  const platform::IconResource* resource = platform::detail::FindIconResource(id);
  // A miss is not stored, so a module registered later can still supply this number.
  if (resource == nullptr) return nullptr;

  auto icon = std::make_unique<HICON__>();
  for (std::size_t i = 0; i < resource->image_count; ++i) {
    const platform::IconImage& image = resource->images[i];
    // The QImage only refers to the resource's pixels; the pixmap made from it is what the icon
    // keeps.
    icon->icon.addPixmap(
        QPixmap::fromImage(QImage(image.rgba, image.width, image.height, image.width * 4, QImage::Format_RGBA8888)));
  }
  // Taken before the move empties the pointer; the map owns the icon until the program ends.
  HICON handle = icon.get();
  loaded.emplace(id, std::move(icon));
  return handle;
}
