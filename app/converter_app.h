// The converter's application object.
#pragma once

#include "platform/classlib.h"

class CConverterApp : public CWinApp {
public:
  CConverterApp();

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

// The single application object, constructed during static initialisation, before InitInstance
// runs.
extern CConverterApp theApp;
