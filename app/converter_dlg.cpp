#include "converter_dlg.h"

#include <chrono>
#include <string>
#include <utility>
#include <string_view>

#include "box_merge.h"
#include "resource.h"
#include "core/code_page.h"
#include "core/mb_string.h"

CConverterDlg::CConverterDlg(CWnd* pParent) : CDialog(IDD, pParent) { m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME); }

void CConverterDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EDIT, m_edit);
}

BEGIN_MESSAGE_MAP(CConverterDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDCANCEL, &CConverterDlg::OnCancelCommand)
  ON_BN_CLICKED(IDOK, &CConverterDlg::OnExecute)
END_MESSAGE_MAP()

BOOL CConverterDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  return TRUE;
}

// Minimised, the dialog draws its icon in the middle of its client area.
void CConverterDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);

    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;

    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CConverterDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CConverterDlg::OnCancelCommand() { OnCancel(); }

// Ctrl+A selects the whole box wherever the focus is in the dialog, with
// Shift or Alt held too.
BOOL CConverterDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) != 0 && pMsg->wParam == 'A') {
    m_edit.SendMessage(EM_SETSEL, 0, -1);
    m_edit.SendMessage(EM_SCROLLCARET);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// Folds every translation line into the "<text>" line above it, in the box.
// The merge walks the bytes in the code page the box hands its lines over
// in. A failure leaves before the box is touched, so it keeps its text.
void CConverterDlg::OnExecute() {
  // A second Enter or click that came while the merge ran was meant for
  // the page as it was: run on the result, it would take each blank line
  // after a merged entry as an empty translation.
  if (m_executing) return;
  m_executing = true;
  try {
    Execute();
  } catch (...) {
    DeliverWaitingInput();
    throw;
  }
  DeliverWaitingInput();
}

void CConverterDlg::Execute() {
  // A page merged in a moment leaves the cursor alone.
  CWaitCursor wait(std::chrono::milliseconds(100));
  const orvane::CodePage codePage = orvane::CodePage::FromNumber(m_edit.GetTextCodePage());
  std::string_view lineBreak;
  const std::string_view bytes = m_edit.GetTextBytes(lineBreak);
  wait.Check();
  orvane::MbString result;
  if (BoxTextReadsAsItsLines(bytes, lineBreak)) {
    result = MergeBoxText(bytes, codePage, &wait);
  } else {
    result = MergeBoxLines(m_edit, codePage);
  }
  // The box takes its new text in one step that cannot look at the clock,
  // at up to a hundred and thirty times the cost of reading and merging the
  // page: the system's edit control under wine lays out every line as it
  // takes the text, which it reads in place; Qt's box takes it at about ten.
  wait.Check(127);
  // The whole text replaced as one edit the box can undo: Ctrl+Z right
  // after brings back the page as it was. The length goes with the text:
  // a NUL pasted into the box is part of it.
  m_edit.SetSel(0, -1, TRUE);
  m_edit.ReplaceSel(result.c_str(), result.byte_length(), TRUE);
  m_edit.SetSel(0, 0);
}

// What the user did while Execute ran takes effect now, in order; only
// what would run it again is dropped, by OnExecute.
void CConverterDlg::DeliverWaitingInput() {
  AfxDeliverWaitingInput();
  m_executing = false;
}
