// Resource ids of controls.rc.
#pragma once

#define IDR_ICON 128
#define IDD_PLAIN 100
#define IDD_STYLED 101
#define IDC_TEXT 1000
#define IDC_CHECK 1001
#define IDC_FRAME 1002
#define IDC_LABEL 1003
#define IDC_NOTE 1004
