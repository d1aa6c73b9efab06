// Resource ids of the converter, shared by the resource script and the code.
#pragma once

#define IDD_ORVANECONVERTER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_EDIT 1000
