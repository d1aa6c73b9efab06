// The dialog fixture itself: a test whose dialog never comes up, or whose
// body never runs, must not pass.
#include <gtest/gtest-spi.h>

#include "dialog_fixture.h"

namespace {

// A template id the resources do not have: DoModal reports it and gives -1.
class MissingTemplateDlg : public CConverterDlg {
public:
  MissingTemplateDlg() { m_nIDTemplate = 0x7FFF; }
};

// Ends during OnInitDialog, before its modal loop would start.
class EndsAtOnceDlg : public CConverterDlg {
protected:
  BOOL OnInitDialog() override {
    CConverterDlg::OnInitDialog();
    EndDialog(IDCANCEL);
    return TRUE;
  }
};

}  // namespace

TEST_F(DialogTest, FailsWhenTheTemplateIsMissing) {
  MissingTemplateDlg dlg;
  bool ran = false;
  EXPECT_NONFATAL_FAILURE(Run(dlg, [&](CConverterDlg&) { ran = true; }), "the test body did not run");
  EXPECT_FALSE(ran);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("missing"), std::string::npos) << boxes_[0].text;
}

TEST_F(DialogTest, FailsWhenTheDialogEndsBeforeItsLoop) {
  EndsAtOnceDlg dlg;
  bool ran = false;
  EXPECT_NONFATAL_FAILURE(Run(dlg, [&](CConverterDlg&) { ran = true; }), "the test body did not run");
  EXPECT_FALSE(ran);
}

TEST_F(DialogTest, RunsTheBodyInsideTheOpenDialog) {
  bool ran = false;
  const INT_PTR result = Run([&](CConverterDlg& dlg) {
    ran = true;
    EXPECT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(Window()->isVisible());
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, kLeftOpen);
}
