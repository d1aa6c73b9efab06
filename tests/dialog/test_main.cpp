// The dialog tests run inside one application: the converter's own
// application object (linked in), started the way the entry point starts it
// but without running InitInstance.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classlib.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The tests read the layer's English texts, whatever language the
  // environment asks for.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  AfxWinInit(argc, argv);
  return RUN_ALL_TESTS();
}
