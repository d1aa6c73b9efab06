// The Qt backend's own seams of platform/testing.h, over the hooks it leaves
// for them.

#include "platform/testing.h"

#include <cstring>

#include "dialog_window.h"

namespace platform::testing {

void SetActiveCodePage(UINT code_page) { detail::Hooks().code_page = code_page; }

QWidget* WidgetOf(HWND hWnd) { return hWnd == nullptr ? nullptr : hWnd->widget.data(); }

QIcon IconOf(HICON hIcon) { return hIcon == nullptr ? QIcon() : hIcon->icon; }

void MapDialogRect(HWND dialog, RECT& rect) {
  if (dialog == nullptr) return;
  const detail::BaseUnits units = static_cast<detail::DialogWindow*>(dialog)->units;
  rect.left = detail::MulDiv(rect.left, units.x, 4);
  rect.right = detail::MulDiv(rect.right, units.x, 4);
  rect.top = detail::MulDiv(rect.top, units.y, 8);
  rect.bottom = detail::MulDiv(rect.bottom, units.y, 8);
}

const DialogTemplate* FindDialogTemplate(unsigned id) { return detail::FindDialogTemplate(id); }

const VersionInfo* FindVersionInfo() {
  for (const ResourceModule* module : detail::ResourceModules()) {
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

}  // namespace platform::testing
