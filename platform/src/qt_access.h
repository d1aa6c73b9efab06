// For tests of the layer: the widget behind a handle. Not for app/.
#pragma once

#include <QWidget>

#include "platform/win_types.h"

namespace platform {
[[nodiscard]] QWidget* WidgetOf(HWND hWnd);
} // namespace platform
