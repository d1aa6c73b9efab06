// The merge of "Execute" on the dialog's edit box, in its two ways of
// reading the box: the same lines and the same result either way.
#pragma once

#include <string_view>

#include "core/code_page.h"
#include "core/mb_string.h"
#include "platform/classlib.h"

/// Whether the box's text in one piece (CEdit::GetTextBytes), with
/// `lineBreak` between its lines, splits into exactly the box's lines at
/// each LF: MergeBoxText then gives what MergeBoxLines gives.
[[nodiscard]] bool BoxTextReadsAsItsLines(std::string_view bytes, std::string_view lineBreak);

/// The merge of the box's text in one piece, at the filter's pace: each
/// line keeps the break it came with, and the last has none. `wait`, when
/// given, is checked as the result grows.
[[nodiscard]] orvane::MbString MergeBoxText(std::string_view bytes, const orvane::CodePage& codePage,
                                            CWaitCursor* wait = nullptr);

/// The merge of the box's lines as the edit messages hand them over, one
/// at a time (EM_LINEINDEX, EM_LINELENGTH, EM_GETLINE), joined by CR LF.
[[nodiscard]] orvane::MbString MergeBoxLines(CEdit& edit, const orvane::CodePage& codePage);
