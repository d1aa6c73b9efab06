// The edit control as the program sees it: bytes of the box's code page
// (EditCodePage), CR LF between lines. The wide text is converted once per
// change of the box, and the start of every line is kept with it, so a pass
// that reads every line costs one conversion.
//
// A multiline box attached to its object keeps its text in a local memory
// block that changes hands (EM_GETHANDLE, EM_SETHANDLE): its text is read
// where the box keeps it, a whole new text is written into a block the box
// is given, and the block it gave back is the one step of Undo, instead of
// the copies the control's own Undo would make of it.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory.h"
#include "i18n/messages.h"
#include "internal.h"

namespace platform::detail {
namespace {

struct EditState {
  EditCodePage code_page_rule;  // outlives each conversion
  bool valid = false;
  UINT system_code_page = 0;  // GetACP() when converted
  EditTextIndex text;
  // The text before the last whole replacement, for Undo; null when the
  // box's own Undo applies.
  HLOCAL kept = nullptr;
  // The block the box holds was asked for since the box was last given one:
  // wine's control then leaves it to the program to free.
  bool block_asked = false;
};

std::map<HWND, EditState>& Edits() {
  static std::map<HWND, EditState> edits;
  return edits;
}

// UTF-8 holds every character but a lone surrogate, which it flags only
// when asked to; the best-fit flag is refused for it.
DWORD EncodeFlags(UINT code_page) { return code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS; }

// The bytes `wide` takes in `code_page`, or -1 when one of its characters
// has none there.
int EncodedLength(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return 0;
  BOOL used_default = FALSE;
  const int length =
      ::WideCharToMultiByte(code_page, EncodeFlags(code_page), wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                            nullptr, code_page == CP_UTF8 ? nullptr : &used_default);
  return length == 0 || used_default ? -1 : length;
}

bool TryToCodePage(std::wstring_view text, UINT code_page, std::string& bytes) {
  const int length = EncodedLength(text, code_page);
  if (length < 0) return false;
  bytes.assign(static_cast<std::size_t>(length), '\0');
  if (length > 0) {
    ::WideCharToMultiByte(code_page, EncodeFlags(code_page), text.data(), static_cast<int>(text.size()), bytes.data(),
                          length, nullptr, nullptr);
  }
  return true;
}

// Says which character of which line the code page cannot hold: the line
// first, then the character in it, a handful of conversions rather than
// one per character.
[[noreturn]] void RefuseUnrepresentable(std::wstring_view text, UINT code_page) {
  std::size_t line_number = 1;
  std::wstring_view line = text;
  for (std::size_t start = 0;;) {
    const std::size_t newline = text.find(L'\n', start);
    line = text.substr(start, newline == std::wstring_view::npos ? std::wstring_view::npos : newline - start);
    if (newline == std::wstring_view::npos || EncodedLength(line, code_page) < 0) break;
    start = newline + 1;
    ++line_number;
  }
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t width =
        IS_HIGH_SURROGATE(line[i]) && i + 1 < line.size() && IS_LOW_SURROGATE(line[i + 1]) ? 2 : 1;
    const std::wstring_view character = line.substr(i, width);
    if (EncodedLength(character, code_page) < 0) {
      const char32_t code_point = width == 2 ? 0x10000 + ((static_cast<char32_t>(line[i]) - 0xD800) << 10) +
                                                   (static_cast<char32_t>(line[i + 1]) - 0xDC00)
                                             : static_cast<char32_t>(line[i]);
      RefuseCharacter(line_number, Utf8FromWide(character), code_point, code_page);
    }
    i += width;
  }
  RefuseText(code_page);
}

std::wstring WindowTextOf(HWND hWnd) {
  const int length = ::GetWindowTextLengthW(hWnd);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  const int got = ::GetWindowTextW(hWnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// Whether the box's text lives in a block that may change hands: a
// multiline box whose messages pass the layer, which gives the blocks back
// when it goes.
bool HasTextBlock(HWND edit) {
  return ClassProcOf(edit) != nullptr && (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_MULTILINE) != 0;
}

// Sent to the control itself, past the layer's own answers.
LRESULT ToControl(HWND edit, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::CallWindowProcW(ClassProcOf(edit), edit, message, wParam, lParam);
}

// The box's wide text for as long as the object lives, during which the box
// takes no message: in place where the box keeps it, else a copy.
class WideText {
public:
  explicit WideText(HWND edit) {
    if (!HasTextBlock(edit)) {
      copy_ = WindowTextOf(edit);
      text_ = copy_;
      return;
    }
    const auto length = static_cast<std::size_t>(std::max<LRESULT>(ToControl(edit, WM_GETTEXTLENGTH), 0));
    block_ = reinterpret_cast<HLOCAL>(ToControl(edit, EM_GETHANDLE));
    Edits()[edit].block_asked = true;
    const auto* locked = block_ == nullptr ? nullptr : static_cast<const wchar_t*>(::LocalLock(block_));
    if (locked == nullptr) {
      block_ = nullptr;
      copy_ = WindowTextOf(edit);
      text_ = copy_;
      return;
    }
    text_ = std::wstring_view(locked, length);
  }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  ~WideText() {
    if (block_ != nullptr) ::LocalUnlock(block_);
  }
  [[nodiscard]] std::wstring_view view() const noexcept { return text_; }

private:
  HLOCAL block_ = nullptr;
  std::wstring copy_;
  std::wstring_view text_;
};

EditTextIndex& Convert(HWND edit) {
  EditState& state = Edits()[edit];
  const UINT system_code_page = SystemCodePage();
  if (state.valid && state.system_code_page == system_code_page) return state.text;
  const WideText wide(edit);
  struct Encoder final : EditTextEncoder {
    std::wstring_view text;
    std::string bytes;
    bool Encode(UINT code_page) override { return TryToCodePage(text, code_page, bytes); }
    void Refuse(UINT code_page) override { RefuseUnrepresentable(text, code_page); }
  } encoder;
  encoder.text = wide.view();
  const UINT code_page = state.code_page_rule.HandOver(system_code_page, encoder);
  state.text = EditTextIndex(std::move(encoder.bytes), code_page, "\r\n");
  state.system_code_page = system_code_page;
  state.valid = true;
  return state.text;
}

// Whether `bytes` are whole UTF-8 characters but for the first bytes of
// one at their end.
bool Utf8EndsInsideACharacter(std::string_view bytes) {
  std::size_t lead = bytes.size();
  std::size_t continuation = 0;
  while (lead > 0 && continuation < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0u) == 0x80u) {
    --lead;
    ++continuation;
  }
  if (lead == 0) return false;
  --lead;
  const auto first = static_cast<unsigned char>(bytes[lead]);
  const std::size_t length = first < 0xC2 ? 0 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF5 ? 4 : 0;
  if (length == 0 || continuation + 1 >= length) return false;
  if (continuation > 0) {
    // The second byte's range narrows after these leads (no overlong forms,
    // surrogates or code points past U+10FFFF).
    const auto second = static_cast<unsigned char>(bytes[lead + 1]);
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second > 0x9F) || (first == 0xF0 && second < 0x90) ||
        (first == 0xF4 && second > 0x8F)) {
      return false;
    }
  }
  return lead == 0 ||
         ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(lead), nullptr, 0) != 0;
}

// Whether `bytes` are whole characters of `code_page` but for the first
// bytes of one at their end: the refusal says which it was.
bool EndsInsideACharacter(std::string_view bytes, UINT code_page) {
  if (code_page == CP_UTF8) return Utf8EndsInsideACharacter(bytes);
  return ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes.back())) != 0 &&
         (bytes.size() == 1 || ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                                     static_cast<int>(bytes.size() - 1), nullptr, 0) != 0);
}

std::wstring WideFromBytes(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) return {};
  const int length =
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length == 0) {
    if (EndsInsideACharacter(bytes, code_page)) RefuseCutCharacter(code_page);
    RefuseInvalidBytes(code_page);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  // The system's window text ends at its first NUL: rather than lose what
  // follows, the box keeps what it had.
  if (const std::size_t nul = wide.find(L'\0'); nul != std::wstring::npos) {
    RefuseNul(
        1 + static_cast<std::size_t>(std::count(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(nul), L'\n')));
  }
  return wide;
}

// Text put into the box is read in the code page it last handed its text
// over in: the text given back is what came of it.
UINT IncomingCodePage(HWND hWnd) {
  if (!IsEditControl(hWnd)) return SystemCodePage();
  const auto found = Edits().find(hWnd);
  return found == Edits().end() ? SystemCodePage() : found->second.code_page_rule.Incoming(SystemCodePage());
}

// Positions cross between the wide text and the bytes through the prefix
// before them.
std::size_t WideToByte(HWND edit, const EditTextIndex& text, std::size_t wide_offset) {
  if (wide_offset == 0) return 0;
  const WideText whole(edit);
  const std::wstring_view wide = whole.view();
  wide_offset = std::min(wide_offset, wide.size());
  const int bytes = ::WideCharToMultiByte(text.code_page(), 0, wide.data(), static_cast<int>(wide_offset), nullptr, 0,
                                          nullptr, nullptr);
  return static_cast<std::size_t>(std::max(bytes, 0));
}

// The bytes are CR LF between lines, as the messages count.
LPARAM ByteToWide(const EditTextIndex& text, LPARAM byte_offset) {
  if (byte_offset <= 0) return byte_offset;
  const std::size_t offset = std::min(static_cast<std::size_t>(byte_offset), text.bytes().size());
  return ::MultiByteToWideChar(text.code_page(), 0, text.bytes().data(), static_cast<int>(offset), nullptr, 0);
}

std::size_t CaretByte(HWND edit, const EditTextIndex& text) {
  DWORD start = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return WideToByte(edit, text, start);
}

}  // namespace

bool IsEditControl(HWND hWnd) {
  // A class name too long for the buffer is cut to 15 characters, so it still cannot compare equal
  // to "Edit".
  wchar_t name[16] = {};
  return hWnd != nullptr && ::GetClassNameW(hWnd, name, 16) > 0 && ::lstrcmpiW(name, L"Edit") == 0;
}

void ForgetEditText(HWND edit) noexcept {
  const auto found = Edits().find(edit);
  if (found == Edits().end()) return;
  EditState& state = found->second;
  state.valid = false;
  state.text.Forget();
}

void ForgetEdit(HWND edit) noexcept { Edits().erase(edit); }

UINT EditTextCodePage(HWND edit) { return IsEditControl(edit) ? Convert(edit).code_page() : SystemCodePage(); }

const std::string& EditBytes(HWND edit) { return Convert(edit).bytes(); }

std::string_view EditTextBytes(HWND edit, std::string_view& line_break) {
  line_break = "\r\n";
  return IsEditControl(edit) ? std::string_view(EditBytes(edit)) : std::string_view();
}

LRESULT EditByteMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  if (IsEditTextMessage(message)) {
    EditTextIndex& text = Convert(edit);
    LRESULT result = 0;
    (void)AnswerEditTextMessage(
        text, message, wParam, lParam, [&] { return text.LineOfOffset(CaretByte(edit, text)); }, result);
    return result;
  }
  switch (message) {
  case EM_SETSEL: {
    // 0 and -1 are the same in bytes and in characters: selecting the whole
    // box must work when the code page cannot hold its text.
    if (static_cast<LPARAM>(wParam) <= 0 && lParam <= 0) return ::SendMessageW(edit, EM_SETSEL, wParam, lParam);
    const EditTextIndex& text = Convert(edit);
    return ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(ByteToWide(text, static_cast<LPARAM>(wParam))),
                          ByteToWide(text, lParam));
  }
  case EM_GETSEL: {
    const EditTextIndex& text = Convert(edit);
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto byte_start = static_cast<DWORD>(WideToByte(edit, text, start));
    const auto byte_end = static_cast<DWORD>(WideToByte(edit, text, end));
    if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = byte_start;
    if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = byte_end;
    return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(byte_start, 0xFFFF), std::min<DWORD>(byte_end, 0xFFFF)));
  }
  default: handled = false; return 0;
  }
}

void SetTextFromBytes(HWND hWnd, std::string_view bytes) {
  const std::wstring wide = WideFromBytes(bytes, IncomingCodePage(hWnd));
  ForgetEditText(hWnd);
  ::SetWindowTextW(hWnd, wide.c_str());
  ForgetEditText(hWnd);
}

}  // namespace platform::detail

namespace platform::detail {
namespace {

void Notify(HWND edit, WORD code) {
  ::SendMessageW(::GetParent(edit), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(edit)), code),
                 reinterpret_cast<LPARAM>(edit));
}

// The box takes `block` for its text and hands back the one it held, which
// the caller then owns. Taking a block empties the control's Undo and
// clears its modified flag: the box says what a change of its text says.
HLOCAL GiveBlock(HWND edit, HLOCAL block) {
  const auto held = reinterpret_cast<HLOCAL>(ToControl(edit, EM_GETHANDLE));
  ToControl(edit, EM_SETHANDLE, reinterpret_cast<WPARAM>(block));
  Edits()[edit].block_asked = false;
  ForgetEditText(edit);
  ToControl(edit, EM_SETMODIFY, TRUE);
  return held;
}

void FreeKept(EditState& state) noexcept {
  if (state.kept != nullptr) ::LocalFree(state.kept);
  state.kept = nullptr;
}

// A new block for `bytes`, read in `code_page`, NUL-terminated. Throws
// TextConversionError, allocating nothing, for bytes the box cannot take.
HLOCAL BlockFromBytes(std::string_view bytes, UINT code_page) {
  int length = 0;
  if (!bytes.empty()) {
    length = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                   nullptr, 0);
    if (length == 0) {
      if (EndsInsideACharacter(bytes, code_page)) RefuseCutCharacter(code_page);
      RefuseInvalidBytes(code_page);
    }
  }
  // No multi-byte character of these code pages holds a NUL or an LF byte.
  if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
    RefuseNul(1 + static_cast<std::size_t>(
                      std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(nul), '\n')));
  }
  HLOCAL block = ::LocalAlloc(LMEM_MOVEABLE, (static_cast<std::size_t>(length) + 1) * sizeof(wchar_t));
  auto* wide = block == nullptr ? nullptr : static_cast<wchar_t*>(::LocalLock(block));
  if (wide == nullptr) {
    if (block != nullptr) ::LocalFree(block);
    throw orvane::OutOfMemory();
  }
  if (length > 0) ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide, length);
  wide[length] = L'\0';
  ::LocalUnlock(block);
  return block;
}

// The whole text replaced as the control's replace-with-undo leaves it: the
// caret after the new text and in view, the box modified, its parent told;
// the old text kept for Undo.
void ReplaceWholeText(HWND edit, std::string_view bytes) {
  const UINT code_page = IncomingCodePage(edit);
  // Nothing replaced by nothing is no edit: what the box could undo stays.
  if (bytes.empty() && ToControl(edit, WM_GETTEXTLENGTH) == 0) return;
  EditState& state = Edits()[edit];
  // The box's bytes are let go of before the new text is made, unless they
  // are the new text.
  const std::string& cached = state.text.bytes();
  if (bytes.data() < cached.data() || bytes.data() >= cached.data() + cached.size()) ForgetEditText(edit);
  HLOCAL block = BlockFromBytes(bytes, code_page);
  HLOCAL old = GiveBlock(edit, block);
  FreeKept(state);
  state.kept = old;
  const LRESULT end = ToControl(edit, WM_GETTEXTLENGTH);
  ToControl(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  ToControl(edit, EM_SCROLLCARET);
  Notify(edit, EN_CHANGE);
}

// The kept text comes back as the control's Undo brings back what it
// replaced: selected, the caret at its end and in view; what it replaces is
// kept for the next Undo.
void UndoWholeText(HWND edit, EditState& state) {
  HLOCAL back = state.kept;
  state.kept = nullptr;
  state.kept = GiveBlock(edit, back);
  const LRESULT end = ToControl(edit, WM_GETTEXTLENGTH);
  ToControl(edit, EM_SETSEL, 0, end);
  ToControl(edit, EM_SCROLLCARET);
  Notify(edit, EN_CHANGE);
}

// The box's menu while its Undo is the layer's: the control's own menu
// offers Undo only for what the control itself can undo. Its items, and
// what enables them, are the control's.
void ShowBoxMenu(HWND edit, LPARAM at) {
  DWORD start = 0;
  DWORD end = 0;
  ToControl(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool selected = start != end;
  const bool writable = (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) == 0;
  struct Item {
    const char* label;  // null for a separator
    UINT message;
    LPARAM lParam;
    bool enabled;
  };
  using orvane::i18n::TranslateLater;
  const Item items[] = {
      {TranslateLater("&Undo"), WM_UNDO, 0, writable},
      {nullptr, 0, 0, false},
      {TranslateLater("Cu&t"), WM_CUT, 0, selected && writable},
      {TranslateLater("&Copy"), WM_COPY, 0, selected},
      {TranslateLater("&Paste"), WM_PASTE, 0, writable && ::IsClipboardFormatAvailable(CF_UNICODETEXT) != 0},
      {TranslateLater("&Delete"), WM_CLEAR, 0, selected && writable},
      {nullptr, 0, 0, false},
      {TranslateLater("Select &All"), EM_SETSEL, -1,
       start != 0 || static_cast<LRESULT>(end) != ToControl(edit, WM_GETTEXTLENGTH)},
  };
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  UINT id = 0;
  for (const Item& item : items) {
    ++id;
    if (item.label == nullptr) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenuW(menu, static_cast<UINT>(MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED)), id,
                    WideFromUtf8(orvane::i18n::Translate(item.label)).c_str());
    }
  }
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (point.x == -1 && point.y == -1) {
    // From the keyboard: in the middle of the box.
    RECT client{};
    ::GetClientRect(edit, &client);
    point = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ::ClientToScreen(edit, &point);
  }
  if (::GetFocus() != edit) ::SetFocus(edit);
  const auto chosen = static_cast<UINT>(::TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, edit, nullptr));
  ::DestroyMenu(menu);
  if (chosen != 0 && chosen <= std::size(items)) {
    ::SendMessageW(edit, items[chosen - 1].message, 0, items[chosen - 1].lParam);
  }
}

}  // namespace

// The control makes its own copies of the text it takes, and of what it
// replaces for its Undo: the bytes need not be held beside them.
void ReplaceSelectionFromBytes(HWND edit, std::string_view bytes, bool can_undo) {
  if (!IsEditControl(edit)) return;
  if (can_undo && HasTextBlock(edit)) {
    DWORD start = 0;
    DWORD end = 0;
    ToControl(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start == 0 && static_cast<LRESULT>(end) == ToControl(edit, WM_GETTEXTLENGTH)) {
      ReplaceWholeText(edit, bytes);
      return;
    }
  }
  const std::wstring wide = WideFromBytes(bytes, IncomingCodePage(edit));
  ForgetEditText(edit);
  ::SendMessageW(edit, EM_REPLACESEL, can_undo ? TRUE : FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  ForgetEditText(edit);
}

bool AnswerBoxUndo(HWND edit, UINT message, LPARAM lParam, LRESULT& result) {
  const auto found = Edits().find(edit);
  if (found == Edits().end() || found->second.kept == nullptr) return false;
  EditState& state = found->second;
  switch (message) {
  case WM_UNDO:
  case EM_UNDO:
    UndoWholeText(edit, state);
    result = TRUE;
    return true;
  case EM_CANUNDO: result = TRUE; return true;
  case WM_CONTEXTMENU:
    ShowBoxMenu(edit, lParam);
    result = 0;
    return true;
  // A text put in anew, or an Undo emptied, leaves nothing to undo.
  case WM_SETTEXT:
  case EM_REPLACESEL:
  case EM_SETHANDLE:
  case EM_EMPTYUNDOBUFFER: FreeKept(state); return false;
  default: return false;
  }
}

// Every edit records itself in the control's own Undo, which a block given
// to the box has emptied: the first one the user makes ends the kept step.
void AfterBoxMessage(HWND edit) noexcept {
  const auto found = Edits().find(edit);
  if (found == Edits().end() || found->second.kept == nullptr) return;
  if (ToControl(edit, EM_CANUNDO) != 0) FreeKept(found->second);
}

void DropBoxUndo(HWND edit) noexcept {
  if (const auto found = Edits().find(edit); found != Edits().end()) FreeKept(found->second);
}

void ReleaseBoxBlocks(HWND edit) noexcept {
  const auto found = Edits().find(edit);
  if (found == Edits().end()) return;
  EditState& state = found->second;
  FreeKept(state);
  if (!state.block_asked || !HasTextBlock(edit)) return;
  // The box is given an empty block to free as it goes, and the one it
  // handed over is freed here, as the messages' documentation asks.
  HLOCAL empty = ::LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(wchar_t));
  if (empty == nullptr) return;
  const auto held = reinterpret_cast<HLOCAL>(ToControl(edit, EM_GETHANDLE));
  ToControl(edit, EM_SETHANDLE, reinterpret_cast<WPARAM>(empty));
  state.block_asked = false;
  if (held != nullptr) ::LocalFree(held);
}

}  // namespace platform::detail
