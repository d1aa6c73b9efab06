// The class library the converter is written against: command targets with
// message maps, windows, dialogs built from templates, the edit control, paint
// device contexts, data exchange and the application object.
//
// Message maps: a class that handles messages writes DECLARE_MESSAGE_MAP() in
// its body and a BEGIN_MESSAGE_MAP(Class, Base) ... END_MESSAGE_MAP() block in
// its source. A message is looked up in the class's own map first, then in
// each base class's map in turn; the first entry that matches handles it.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "platform/win_api.h"
#include "platform/win_types.h"

class CCmdTarget;

/// Calls one handler; made by the ON_... macros.
using AFX_PMSG_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // 0 ends the map
  UINT nCode;     // WM_COMMAND: the notification code
  UINT nID;       // WM_COMMAND: the control or command id
  AFX_PMSG_THUNK pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                       \
protected:                                          \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {

// clang-format off: the entries end inside the macro.
#define END_MESSAGE_MAP()                                                           \
  { 0, 0, 0, nullptr }                                                              \
  }                                                                                 \
  ;                                                                                 \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &messageMap;                                                               \
  }
// clang-format on

#define ON_COMMAND(id, memberFxn)                                                            \
  {WM_COMMAND, 0, static_cast<UINT>(id), [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
     (static_cast<ThisClass*>(target)->*(memberFxn))();                                      \
     return 0;                                                                               \
   }},

#define ON_BN_CLICKED(id, memberFxn)                                                                  \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
     (static_cast<ThisClass*>(target)->*(memberFxn))();                                               \
     return 0;                                                                                        \
   }},

/// LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                                 \
  {static_cast<UINT>(message), 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
     return (static_cast<ThisClass*>(target)->*(memberFxn))(wParam, lParam);                           \
   }},

#define ON_WM_PAINT()                                                  \
  {WM_PAINT, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
     static_cast<ThisClass*>(target)->OnPaint();                       \
     return 0;                                                         \
   }},

#define ON_WM_QUERYDRAGICON()                                                              \
  {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {             \
     return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(target)->OnQueryDragIcon()); \
   }},

/// Anything that can receive commands through a message map.
class CCmdTarget {
public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  /// Runs the handler of command `nID` with notification `nCode`, if this
  /// target's map chain has one; returns whether it did.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  /// The first entry of the map chain for `message` (and, for WM_COMMAND,
  /// `nCode` and `nID`), or null.
  [[nodiscard]] const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT nCode, UINT nID) const;
};

class CWnd;

/// Carries the direction of one data exchange between a dialog and its members.
class CDataExchange {
public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

class CRect : public RECT {
public:
  CRect() noexcept : RECT{0, 0, 0, 0} {}
  CRect(LONG l, LONG t, LONG r, LONG b) noexcept : RECT{l, t, r, b} {}
  [[nodiscard]] int Width() const noexcept { return right - left; }
  [[nodiscard]] int Height() const noexcept { return bottom - top; }
  operator LPRECT() noexcept { return this; }
};

/// A window, and the object that handles its messages once attached.
class CWnd : public CCmdTarget {
public:
  CWnd() = default;
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  /// The object attached to `hWnd`, or a temporary one owned by the window.
  [[nodiscard]] static CWnd* FromHandle(HWND hWnd);

  /// Makes this object handle the messages of `hWnd`; false if either is taken.
  BOOL SubclassWindow(HWND hWnd);
  HWND Detach();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SetWindowText(LPCTSTR text);
  /// `byteLength` bytes of text, NUL bytes included.
  void SetWindowText(LPCTSTR text, std::size_t byteLength);
  int GetWindowText(LPTSTR buffer, int maxCount) const;
  [[nodiscard]] int GetWindowTextLength() const;
  [[nodiscard]] BOOL IsIconic() const;
  void GetClientRect(LPRECT rect) const;
  [[nodiscard]] DWORD GetStyle() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  /// Centres the window on `pAlternateOwner`, else on its visible parent,
  /// else on the work area of the screen it is on; its outer frame counts.
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  /// Runs DoDataExchange; `bSaveAndValidate` false fills the controls.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  /// The window procedure: the message map, else DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  /// Sees a keyboard message before it reaches the focused control; true
  /// keeps it from going further. Asked for the control and each window
  /// around it, innermost first.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void DoDataExchange(CDataExchange* pDX);
  /// The window class's own handling of the message now being handled.
  LRESULT Default();

  void OnPaint();
  HCURSOR OnQueryDragIcon();
};

class CDialog : public CWnd {
public:
  /// A dialog from template `nIDTemplate` of the resources.
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  /// Builds the dialog, runs OnInitDialog, centres and shows it, and serves
  /// its input until EndDialog; returns the value given to EndDialog, or -1
  /// when the dialog could not be built.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  /// Runs the data exchange into the controls; true gives the first focus to
  /// the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL OnCmdMsg(UINT nID, int nCode) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

private:
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  int m_nModalResult = -1;
  bool m_ended = false;

  DECLARE_MESSAGE_MAP()
};

/// The standard edit control. Everything it offers is reached by its messages.
class CEdit : public CWnd {
public:
  CEdit() = default;

  /// The code page of the box's bytes: its messages (EM_GETLINE,
  /// EM_LINELENGTH, GetWindowText, ...) count and hand its text over in it,
  /// and SetWindowText reads text put back in it. The system's (GetACP)
  /// when it holds every character of the box, else UTF-8 (65001), which
  /// holds them all. Throws when not even UTF-8 can carry the text (a lone
  /// surrogate).
  [[nodiscard]] UINT GetTextCodePage() const;
  /// The box's whole text in one piece, in that code page, without a copy:
  /// the bytes the edit messages hand over, with the window system's own
  /// line break between lines, which `lineBreak` is set to ("\r\n", or
  /// "\n" where the box keeps no CR or LF inside a line). Valid until the
  /// box's text changes; throws as GetTextCodePage does.
  [[nodiscard]] std::string_view GetTextBytes(std::string_view& lineBreak) const;

  /// Selects bytes `nStartChar` to `nEndChar` of the box; 0 and -1 select
  /// it all. Unless `bNoScroll`, the caret is scrolled into view.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  /// Puts `byteLength` bytes at `text`, NULs included, in place of the
  /// selection, read as SetWindowText reads them. With `bCanUndo`, the
  /// box's Undo (Ctrl+Z) brings back what was selected; without it the box
  /// forgets what it could undo.
  void ReplaceSel(LPCTSTR text, std::size_t byteLength, BOOL bCanUndo = FALSE);
};

/// A device context to draw with.
class CDC {
public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;

  HDC m_hDC = nullptr;
  [[nodiscard]] HDC GetSafeHdc() const noexcept { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
};

/// Painting of one WM_PAINT: begins in the constructor, ends in the
/// destructor. Outside a paint of the window, it draws nowhere.
class CPaintDC : public CDC {
public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

private:
  HWND m_hWnd;
#ifdef _WIN32
  PAINTSTRUCT m_ps{};
#endif
};

/// The wait cursor over the application's windows, for a handler that may
/// keep the user waiting; the cursor before it comes back when the object
/// goes. Objects may nest. Made with a delay, it shows only once the handler
/// has run that long: a handler that ends sooner leaves the cursor alone, as
/// an editor does, rather than flash it. The handler runs on the one thread
/// that draws, so it says where it may be shown: at each Check.
class CWaitCursor {
public:
  /// Shown at once.
  CWaitCursor();
  explicit CWaitCursor(std::chrono::milliseconds delay);
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  ~CWaitCursor();

  /// Shows the cursor if the handler has run for the delay, or will have by
  /// the end of a step ahead that costs `ahead` times what ran so far (a
  /// step that cannot look at the clock while it runs).
  void Check(unsigned ahead = 0);

private:
  void Show();

  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::duration m_delay;
  bool m_shown = false;
};

/// Binds dialog control `nIDC` to `rControl` when filling the controls.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

/// The application. Exactly one object of a class derived from it exists,
/// constructed before the program's entry point runs, which finds it and runs
/// InitInstance.
class CWinApp : public CCmdTarget {
public:
  /// A null name takes the executable's file name.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  /// The message loop of an application that keeps running after InitInstance.
  virtual int Run();
  /// Reports what a message handler threw, in a message box with its text
  /// (exclamation icon, modal over the application).
  virtual void ProcessWndProcException(const std::exception& error, const MSG* pMsg);

  [[nodiscard]] HICON LoadIcon(UINT nIDResource) const;

  /// The help command. The converter ships no help text, so it says so.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;
  LPCTSTR m_pszAppName = nullptr;

  DECLARE_MESSAGE_MAP()

private:
  friend int AfxWinMain(int argc, char** argv);
  void SetNamesFromExecutable(const char* argv0);
  std::string m_appName;
};

[[nodiscard]] CWinApp* AfxGetApp() noexcept;
[[nodiscard]] HINSTANCE AfxGetInstanceHandle() noexcept;
[[nodiscard]] HINSTANCE AfxGetResourceHandle() noexcept;

/// Starts the window system for this process. Idempotent; the program's
/// entry point calls it, and so can tests that have no application object.
BOOL AfxWinInit(int argc, char** argv);
/// Delivers the input that came while the message being handled ran (keys,
/// the characters they type, clicks), in the order it came, as the modal
/// loop would have, and returns once none of it is left. A handler that ran
/// long calls it last, so that what the user did meanwhile takes effect in
/// order; a handler met again through it is the user repeating it.
void AfxDeliverWaitingInput();
/// The program's entry point: AfxWinInit, then the application object's
/// InitInstance, then Run when InitInstance returns true, else ExitInstance.
int AfxWinMain(int argc, char** argv);
