// The dialog's window and its widget, shared by the code that builds them
// from a template and the code that runs them.
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QMargins>
#include <QPainter>
#include <QTimer>

#include "internal.h"

namespace platform::detail {

// Base units of a dialog font: the average width of its letters and its
// height, as the dialog manager measures them.
struct BaseUnits {
  int x = 4;
  int y = 8;
};

struct DialogWindow final : HWND__ {
  using HWND__::HWND__;
  LRESULT DefProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  BaseUnits units;
  bool modal_running = false;
  bool ended = false;
  int result = -1;
};

/// Paints through WM_PAINT, closes through WM_CLOSE, and Esc (reject) is
/// the IDCANCEL command.
class DialogWidget final : public QDialog {
public:
  DialogWidget(DialogWindow* handle, QWidget* parent, Qt::WindowFlags flags)
      : QDialog(parent, flags), handle_(handle) {}

  void reject() override {
    DispatchFromSystem(handle_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    handle_->painter = &painter;
    DispatchFromSystem(handle_, WM_PAINT);
    handle_->painter = nullptr;
  }

  void closeEvent(QCloseEvent* event) override {
    // The close box asks; only the dialog's own handling ends it.
    event->ignore();
    if (isVisible()) DispatchFromSystem(handle_, WM_CLOSE);
  }

  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (!property("orvane_centred").toBool()) return;
    // The window manager adds the frame after the window is mapped; centre
    // the framed window again once the frame is known. This happens within
    // moments of the window appearing, before anyone could move it.
    for (int delay_ms : {0, 50, 150, 400}) {
      QTimer::singleShot(delay_ms, this, [this] { Recentre(); });
    }
  }

private:
  void Recentre() {
    if (!isVisible()) return;
    const QMargins margins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                           frameGeometry().right() - geometry().right(),
                           frameGeometry().bottom() - geometry().bottom());
    if (margins == centred_margins_) return;
    centred_margins_ = margins;
    if (CWnd* wnd = CWnd::FromHandle(handle_)) wnd->CenterWindow();
  }

  DialogWindow* handle_;
  QMargins centred_margins_;
};

}  // namespace platform::detail
