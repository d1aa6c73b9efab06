// What stands behind the handles, and the pieces of the layer that its
// sources share. Qt lives here and in platform/src only.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common.h"
#include "platform/classlib.h"
#include "platform/resources.h"

/// One window: its widget, the object attached to it, and the window class's
/// own procedure (DefProc). Owns its child windows.
struct HWND__ {
  HWND__(int control_id, DWORD window_style, DWORD ex_window_style, HWND parent_window)
      : parent(parent_window), id(control_id), style(window_style), ex_style(ex_window_style) {}
  HWND__(const HWND__&) = delete;
  HWND__& operator=(const HWND__&) = delete;
  virtual ~HWND__();

  /// Binds `w` to this handle; the handle deletes it when it goes.
  void SetWidget(QWidget* w);

  /// What the window class does with a message nobody handled.
  virtual LRESULT DefProc(UINT message, WPARAM wParam, LPARAM lParam);
  [[nodiscard]] virtual QString Text() const;
  virtual void SetText(const QString& text);

  QPointer<QWidget> widget;
  CWnd* attached = nullptr;         // the permanent object, if any
  std::unique_ptr<CWnd> temporary;  // for FromHandle on an unattached window
  HWND parent;
  int id;
  DWORD style;
  DWORD ex_style;
  HICON big_icon = nullptr;
  HICON small_icon = nullptr;
  QPainter* painter = nullptr;  // set while a WM_PAINT may draw
  std::vector<std::unique_ptr<HWND__>> children;
};

struct HICON__ {
  QIcon icon;
};

struct HDC__ {
  QPainter* painter;
};

struct HINSTANCE__ {
  int unused;
};

namespace platform::detail {

/// WM_SETTEXT with a length: lParam points to a std::string_view of the
/// bytes. The layer's own message, below the range programs may use.
inline constexpr UINT WM_SETTEXTBYTES = 0x03F0;

/// "An unexpected error occurred." in the user's language, for a failure
/// that is no std::exception.
QString UnexpectedErrorText();

/// The widget behind a window, or null.
[[nodiscard]] inline QWidget* WidgetOf(HWND hWnd) { return hWnd == nullptr ? nullptr : hWnd->widget.data(); }

/// The handle of `widget` or of the nearest widget around it that has one.
[[nodiscard]] HWND HandleOf(const QWidget* widget);

/// Delivers a message that comes from the window system (an event), as the
/// outermost dispatch: what a handler throws is reported, never passed on.
LRESULT DispatchFromSystem(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

/// The modifiers of the input event being handled (GetKeyState).
void SetInputModifiers(Qt::KeyboardModifiers modifiers);

/// The resource modules registered so far, in order.
[[nodiscard]] std::span<const ResourceModule* const> ResourceModules();
[[nodiscard]] const DialogTemplate* FindDialogTemplate(unsigned id);
[[nodiscard]] const IconResource* FindIconResource(unsigned id);

/// Text in code page `code_page` to Unicode; throws TextConversionError when
/// the bytes are not valid in it, a character cut short at their end included.
[[nodiscard]] QString DecodeFromCodePage(std::string_view bytes, UINT code_page);
/// The characters that end within `bytes`, for positions: a character cut
/// short at the end is left out.
[[nodiscard]] QString DecodeWholeCharacters(std::string_view bytes, UINT code_page);
/// Unicode to code page `code_page`; false, leaving `bytes` empty, when the
/// code page cannot hold a character of `text`.
[[nodiscard]] bool TryEncodeToCodePage(const QString& text, UINT code_page, QByteArray& bytes);
/// Throws TextConversionError naming the first line and character of `text`
/// (lines separated by '\n') that `code_page` cannot hold.
[[noreturn]] void RefuseUnrepresentable(const QString& text, UINT code_page);
/// Unicode to code page `code_page`, or RefuseUnrepresentable.
[[nodiscard]] QByteArray EncodeToCodePage(const QString& text, UINT code_page);

/// A window for a dialog template, not yet shown; children built and bound.
[[nodiscard]] std::unique_ptr<HWND__> CreateDialogWindow(unsigned template_id, HWND parent);
/// Runs the modal loop of a dialog window until it is ended with `result`.
[[nodiscard]] int RunModal(HWND dialog);
void EndModal(HWND dialog, int result);

/// Installs the filter that shows keyboard input to PreTranslateMessage first.
void InstallKeyboardFilter();

[[nodiscard]] constexpr int MulDiv(int number, int numerator, int denominator) noexcept {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  const long long half = denominator / 2;
  const bool negative = (product < 0) != (denominator < 0);
  return static_cast<int>(negative ? (product - half) / denominator : (product + half) / denominator);
}

}  // namespace platform::detail
