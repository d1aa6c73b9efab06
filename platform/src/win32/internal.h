// The pieces of the Windows backend that its sources share.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common.h"
#include "core/utf16.h"
#include "platform/classlib.h"

namespace platform::detail {

using orvane::Utf8FromWide;
using orvane::WideFromUtf8;

/// Delivers a message taken from the queue as the modal loop of `dialog`
/// does: PreTranslateMessage first, from the window it is for out to the
/// dialog, then translated and dispatched unless one of them took it.
void DeliverInDialog(HWND dialog, MSG& msg);

/// Whether `hWnd` is a system edit control.
[[nodiscard]] bool IsEditControl(HWND hWnd);
/// The edit control's messages in bytes of the box's code page (the
/// system's own count characters of the wide text, and wine's ANSI ones
/// do too); sets `handled` when `message` is one of them.
LRESULT EditByteMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
/// The edit control's text in the box's code page; throws
/// TextConversionError when not even UTF-8 can carry it.
[[nodiscard]] const std::string& EditBytes(HWND edit);
/// Puts `bytes` into a window as its text: an edit box reads them in its
/// incoming code page, other windows in the active one. Throws
/// TextConversionError when they are not whole characters of it, or hold
/// a NUL.
void SetTextFromBytes(HWND hWnd, std::string_view bytes);
/// Forgets what was converted of the edit control's text: it changed.
void ForgetEditText(HWND edit) noexcept;
/// Forgets all the layer kept of the edit control: it is going.
void ForgetEdit(HWND edit) noexcept;

/// The window procedure of the window's class, behind the layer's own;
/// null for a window no object is attached to.
[[nodiscard]] WNDPROC ClassProcOf(HWND hWnd) noexcept;
/// Answers the Undo messages (WM_UNDO, EM_UNDO, EM_CANUNDO) and the menu
/// (WM_CONTEXTMENU) of an edit box that keeps the text a whole replacement
/// took the place of; a text put in anew or an emptied Undo lets it go.
/// False when the box's own Undo is to answer.
bool AnswerBoxUndo(HWND edit, UINT message, LPARAM lParam, LRESULT& result);
/// After each message of an attached window: the first edit the user makes
/// hands Undo back to the box.
void AfterBoxMessage(HWND edit) noexcept;
/// Frees what the layer kept for the box's Undo.
void DropBoxUndo(HWND edit) noexcept;
/// Frees the blocks of text the layer holds or asked for: the box is going.
void ReleaseBoxBlocks(HWND edit) noexcept;

}  // namespace platform::detail
