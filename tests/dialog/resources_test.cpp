// The converter's dialog template and the version block, as compiled from the resource
// script, and the dialog the layer builds from the template.
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "dialog_fixture.h"

namespace {

// One row serves two tests: the template must hold these values unchanged, and the built window
// must show them after mapping. x, y, cx and cy are in dialog units, cx and cy being a width and a
// height.
struct ItemExpectation {
  int id;
  const char* class_name;
  const char* text;
  short x, y, cx, cy;
  DWORD style;
};

// In tab order.
constexpr ItemExpectation kItems[] = {
    {IDOK, "BUTTON", "Execute", 7, 7, 38, 16, 0x50010001u},
    {IDC_EDIT, "EDIT", "", 6, 29, 312, 217, 0x50B11084u},
};

}  // namespace

TEST(DialogTemplate, HoldsTheConverterDialog) {
  const platform::DialogTemplate* t = platform::testing::FindDialogTemplate(CConverterDlg::IDD);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, 0);
  EXPECT_EQ(t->y, 0);
  EXPECT_EQ(t->cx, 323);
  EXPECT_EQ(t->cy, 252);
  EXPECT_STREQ(t->caption, "ORVANE WIKI テキスト変換機");
  EXPECT_STREQ(t->font_face, "MS UI Gothic");
  EXPECT_EQ(t->point_size, 9);
  EXPECT_EQ(t->weight, 0);
  EXPECT_FALSE(t->italic);
  EXPECT_EQ(t->charset, 1);
  EXPECT_EQ(t->style, 0x90C800E0u);  // DS_LOCALEDIT too: the box's text block changes hands
  EXPECT_EQ(t->ex_style, 0x00040000u);
  // The counts must match before the loop, which uses one index for both arrays; an EXPECT here
  // would let a longer template read past the end of kItems.
  ASSERT_EQ(t->item_count, std::size(kItems));
  for (std::size_t i = 0; i < t->item_count; ++i) {
    const platform::DialogItemTemplate& item = t->items[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(item.id, kItems[i].id);
    EXPECT_STREQ(item.class_name, kItems[i].class_name);
    EXPECT_STREQ(item.text, kItems[i].text);
    EXPECT_EQ(item.x, kItems[i].x);
    EXPECT_EQ(item.y, kItems[i].y);
    EXPECT_EQ(item.cx, kItems[i].cx);
    EXPECT_EQ(item.cy, kItems[i].cy);
    EXPECT_EQ(item.style, kItems[i].style);
    EXPECT_EQ(item.ex_style, 0u);
  }
}

TEST(VersionBlock, NamesTheGameAndItsWikiInJapanese) {
  const platform::VersionInfo* v = platform::testing::FindVersionInfo();
  ASSERT_NE(v, nullptr);
  const unsigned short version[] = {ORVANE_PROJECT_VERSION_PARTS};
  // std::equal takes its length from `version`, so the macro must expand to no more parts than
  // file_version and product_version hold.
  EXPECT_TRUE(std::equal(std::begin(version), std::end(version), v->file_version));
  EXPECT_TRUE(std::equal(std::begin(version), std::end(version), v->product_version));
  ASSERT_GE(v->translation_count, 1u);
  EXPECT_EQ(v->translations[0].language, 0x0411);
  EXPECT_EQ(v->translations[0].code_page, 932);
  const std::string description = platform::testing::FindVersionString("FileDescription");
  EXPECT_NE(description.find("ORVANE"), std::string::npos);
  EXPECT_NE(description.find("WIKI"), std::string::npos);
  EXPECT_NE(description.find("日本語化テキスト変換機"), std::string::npos);
  EXPECT_STREQ(platform::testing::FindVersionString("FileVersion"), ORVANE_PROJECT_VERSION);
  EXPECT_STREQ(platform::testing::FindVersionString("ProductVersion"), ORVANE_PROJECT_VERSION);
}

// Runs inside the open dialog and checks the widgets against the same numbers as the template
// test. Positions and sizes go through the layer's own mapping from dialog units, so no pixel
// geometry is written down here.
TEST_F(DialogTest, WindowIsBuiltFromItsTemplate) {
  Run([&](CConverterDlg& dlg) {
    QWidget* window = Window();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("ORVANE WIKI テキスト変換機"));
    CRect client(0, 0, 323, 252);
    platform::testing::MapDialogRect(dlg.m_hWnd, client);
    EXPECT_EQ(window->size(), QSize(client.Width(), client.Height()));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->windowType(), Qt::Window);  // its own task-bar entry
    EXPECT_EQ(dlg.GetStyle(), 0x90C800E0u);

    // The caption and the controls use a Japanese font that is installed.
    const QFontInfo font(window->font());
    // The template names MS UI Gothic, yet the window is expected to have a family with IPA in its
    // name; the glyph check then shows that this font itself has the kanji.
    EXPECT_TRUE(font.family().contains(QStringLiteral("IPA"))) << font.family().toStdString();
    EXPECT_TRUE(QFontMetrics(window->font()).inFontUcs4(U'変'));

    for (const ItemExpectation& item : kItems) {
      SCOPED_TRACE(item.id);
      HWND control = Item(item.id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(CWnd::FromHandle(control)->GetStyle(), item.style);
      // CRect takes corners, so the size is added to the position: Execute at 7, 7 with size 38 by
      // 16 becomes 7, 7, 45, 23 before mapping.
      CRect rect(item.x, item.y, item.x + item.cx, item.y + item.cy);
      platform::testing::MapDialogRect(dlg.m_hWnd, rect);
      EXPECT_EQ(Widget(item.id)->geometry(), QRect(rect.left, rect.top, rect.Width(), rect.Height()));
      char text[64] = {};
      ::GetWindowText(control, text, sizeof text);
      EXPECT_STREQ(text, item.text);
    }
    auto* button = qobject_cast<QPushButton*>(Widget(IDOK));
    ASSERT_NE(button, nullptr);
    auto* edit = qobject_cast<QPlainTextEdit*>(Widget(IDC_EDIT));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(window->windowIcon().isNull());
    // Each size comes with its transparent surround: a corner pixel is clear
    // and the middle is drawn.
    for (int size : {16, 32, 48, 256}) {
      SCOPED_TRACE(size);
      const QImage image = window->windowIcon().pixmap(size, size).toImage();
      // QIcon may hand back a smaller pixmap than asked for, so the width is asserted first; that
      // also keeps the pixel reads below inside the image.
      ASSERT_EQ(image.width(), size);
      EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
      EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
  });
}

// Of the images of one size the deepest is taken, wherever the file lists it:
// the converter's icon with its directory reversed puts the 4-bit images
// first, and the 48 and 32 px ones still show the alpha edge only the 32-bit
// images have.
TEST(IconResource, TakesTheDeepestImageOfEachSize) {
  const platform::IconResource* converter = nullptr;
  // The search does not stop at a match, so the last icon with this id wins if several modules
  // have one.
  for (const platform::ResourceModule* module : platform::testing::ResourceModules()) {
    for (std::size_t i = 0; i < module->icon_count; ++i) {
      if (module->icons[i].id == IDR_MAINFRAME) converter = &module->icons[i];
    }
  }
  ASSERT_NE(converter, nullptr);
  // The bytes, the icon and the module are static because the registered module points at the icon
  // and the icon at these bytes, and nothing here takes the module out again when the test ends.
  static std::vector<unsigned char> reversed;
  reversed.assign(converter->data, converter->data + converter->size);
  // Bytes 4 and 5 of an .ico header hold the image count, low byte first; the 16-byte directory
  // entries start at offset 6.
  const std::ptrdiff_t count = reversed[4] | (reversed[5] << 8);
  const auto entry = [&](std::ptrdiff_t i) { return reversed.begin() + 6 + 16 * i; };
  // Swaps entries from both ends towards the middle: with five, 0 trades with 4 and 1 with 3,
  // while 2 stays. The image data need not move, as each entry carries the file offset of its own
  // image.
  for (std::ptrdiff_t i = 0; i < count / 2; ++i) std::swap_ranges(entry(i), entry(i + 1), entry(count - 1 - i));
  static const platform::IconResource icon{900, reversed.data(), reversed.size()};
  static const platform::ResourceModule module{nullptr, 0, &icon, 1, nullptr};
  platform::RegisterResourceModule(module);

  const QIcon loaded = platform::testing::IconOf(::LoadIcon(nullptr, MAKEINTRESOURCE(900)));
  for (int size : {48, 32}) {
    SCOPED_TRACE(size);
    const QImage image = loaded.pixmap(size, size).toImage();
    ASSERT_EQ(image.width(), size);
    bool partly_clear = false;
    for (int y = 0; y < size; ++y) {
      // The remainder is zero for alpha 0 and 255 alone, so 128 counts as partly clear while fully
      // clear and fully opaque pixels do not.
      for (int x = 0; x < size; ++x) partly_clear = partly_clear || (qAlpha(image.pixel(x, y)) % 255 != 0);
    }
    EXPECT_TRUE(partly_clear);
  }
}
