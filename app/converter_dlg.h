// The converter's dialog: an "Execute" button and the edit box it converts.
#pragma once

#include "resource.h"
#include "platform/classlib.h"

class CConverterDlg : public CDialog {
public:
  explicit CConverterDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_ORVANECONVERTER_DIALOG };

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnCancelCommand();
  void OnExecute();
  void Execute();
  void DeliverWaitingInput();

  HICON m_hIcon;
  CEdit m_edit;
  bool m_executing = false;  // from Execute's start until the input that came meanwhile is delivered

  DECLARE_MESSAGE_MAP()
};
