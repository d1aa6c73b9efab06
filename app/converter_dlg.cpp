#include "converter_dlg.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "resource.h"
#include "core/box_lines.h"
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

// The merged text as the pass hands it out: each line with the break it
// came with, which in the box is its own between lines and none after the
// last, the join of the merge's output.
struct BoxTextSink {
  orvane::MbString& out;
  void Merged(const orvane::MergeEvent& /*event*/) noexcept {}
  void Line(orvane::SourceLine line, bool /*is_last*/) {
    out.Append(line.text);
    out.Append(line.line_break);
  }
  void PlainRun(orvane::PlainRun run) { out.Append(run.bytes); }
  void ElementMerged(const orvane::ElementHit& hit, std::ptrdiff_t /*line_index*/, bool /*is_last*/) {
    out.Append(hit.line.substr(0, hit.text_offset));
    out.Append(hit.translation);
    out.Append("</text>");
    out.Append(hit.line_break);
  }
};

// Whether the box's lines are exactly the cursor's: every LF ends a line
// (with the CR before it where the box's break is CR LF), and no CR the
// cursor would take into a break stands in a line of a box that breaks at
// LF alone.
bool CursorReadsTheBoxsLines(std::string_view bytes, std::string_view line_break) {
  const bool crlf = line_break == "\r\n";
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    if ((at > 0 && bytes[at - 1] == '\r') != crlf) return false;
  }
  return true;
}

// The box's text merged in one piece: the same lines the line source would
// hand over, read from the bytes the box keeps, at the filter's pace.
orvane::MbString MergeBoxText(std::string_view bytes, const orvane::CodePage& code_page) {
  orvane::MbString out;
  // Translation lines go: the result is seldom longer than the page.
  out.Reserve(bytes.size());
  BoxTextSink sink{out};
  orvane::BoxLineCursor lines(bytes);
  orvane::MergeScratch scratch;
  orvane::RunMergePass(lines, code_page, sink, scratch);
  return out;
}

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
  CWaitCursor wait;
  const orvane::CodePage codePage = orvane::CodePage::FromNumber(m_edit.GetTextCodePage());
  std::string_view lineBreak;
  const std::string_view bytes = m_edit.GetTextBytes(lineBreak);
  orvane::MbString result;
  if (CursorReadsTheBoxsLines(bytes, lineBreak)) {
    result = MergeBoxText(bytes, codePage);
  } else {
    CEditLineSource source(m_edit);
    result = orvane::ConvertLines(source, codePage);
  }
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
