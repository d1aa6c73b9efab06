#include "converter_dlg.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "resource.h"
#include "core/code_page.h"
#include "core/merge.h"
#include "core/mb_string.h"
#include "core/memory.h"

namespace {

// The edit box's lines, each read with EM_LINEINDEX, EM_LINELENGTH and
// EM_GETLINE, as the merge asks for them.
class CEditLineSource final : public orvane::LineSource {
public:
  explicit CEditLineSource(CEdit& edit) : m_edit(edit) {}

  std::ptrdiff_t LineCount() override { return static_cast<std::ptrdiff_t>(m_edit.SendMessage(EM_GETLINECOUNT)); }

  orvane::MbString Line(std::ptrdiff_t index) override {
    const LRESULT first = m_edit.SendMessage(EM_LINEINDEX, static_cast<WPARAM>(index));
    const LRESULT length = m_edit.SendMessage(EM_LINELENGTH, static_cast<WPARAM>(first));
    if (first < 0 || length <= 0) return {};
    const auto byteLength = static_cast<std::size_t>(length);
    // The size word is 16 bits wide: a longer line is cut out of the box's
    // whole text instead.
    if (byteLength > std::numeric_limits<WORD>::max()) return ReadLongLine(static_cast<std::size_t>(first), byteLength);

    m_buffer.resize(std::max<std::size_t>(byteLength + 1, sizeof(WORD)));
    const auto size = static_cast<WORD>(byteLength);
    std::memcpy(m_buffer.data(), &size, sizeof size);
    const LRESULT copied =
        m_edit.SendMessage(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(m_buffer.data()));
    return orvane::MbString(m_buffer.data(),
                            std::min(byteLength, static_cast<std::size_t>(std::max<LRESULT>(copied, 0))));
  }

private:
  // The box's whole text is fetched once per pass, at the first such line:
  // the box does not change while the merge runs.
  orvane::MbString ReadLongLine(std::size_t first, std::size_t byteLength) {
    if (!m_haveWholeText) {
      const std::size_t needed = static_cast<std::size_t>(std::max(m_edit.GetWindowTextLength(), 0)) + 1;
      if (needed > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw orvane::OutOfMemory();
      m_wholeText.resize(needed);
      const int copied = m_edit.GetWindowText(m_wholeText.data(), static_cast<int>(needed));
      m_wholeText.resize(static_cast<std::size_t>(std::max(copied, 0)));
      m_haveWholeText = true;
    }
    if (m_wholeText.size() <= first) return {};
    return orvane::MbString(m_wholeText.data() + first, std::min(byteLength, m_wholeText.size() - first));
  }

  CEdit& m_edit;
  std::vector<char> m_buffer;
  std::vector<char> m_wholeText;
  bool m_haveWholeText = false;
};

}  // namespace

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
  CEditLineSource source(m_edit);
  const orvane::MbString result = orvane::ConvertLines(source, orvane::CodePage::FromNumber(m_edit.GetTextCodePage()));
  // The whole text replaced as one edit the box can undo: Ctrl+Z right
  // after brings back the page as it was. The length goes with the text:
  // a NUL pasted into the box is part of it.
  m_edit.SetSel(0, -1, TRUE);
  m_edit.ReplaceSel(result.c_str(), result.byte_length(), TRUE);
  m_edit.SetSel(0, 0);
  // A second Enter or click that came while the merge ran was meant for
  // the page as it was: run on the result, it would take each blank line
  // after a merged entry as an empty translation.
  MSG msg;
  while (::PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
  while (::PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
}
