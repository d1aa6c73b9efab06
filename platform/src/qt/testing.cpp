// The seams of platform/testing.h, over the hooks the layer leaves for them.

#include "platform/testing.h"

#include <cstring>

#include "dialog_window.h"

namespace platform::testing {

void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler) {
  if (!handler) {
    detail::Hooks().message_box = nullptr;
    return;
  }
  detail::Hooks().message_box = [handler = std::move(handler)](const QString& text, const QString& caption, UINT type) {
    return handler(MessageBoxCall{text.toStdString(), caption.toStdString(), type});
  };
}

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
  if (version == nullptr || version->table_count == 0) return nullptr;
  const VersionStringTable& own = version->tables[0];
  for (std::size_t i = 0; i < own.string_count; ++i) {
    if (std::strcmp(own.strings[i].key, key) == 0) return own.strings[i].value;
  }
  return nullptr;
}

std::span<const ResourceModule* const> ResourceModules() { return detail::ResourceModules(); }

}  // namespace platform::testing
