// The code page a started program takes from its locale, and what that
// means for a Japanese paste: each case starts the program afresh with
// LC_ALL set, some with a locale compiled here for the purpose. The refusal
// comes in the language of the locale's messages; the dialog's size does
// not change with the language.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct LocaleCase {
  const char* name;
  const char* lc_all;
  const char* source;   // localedef's -i, or null for a locale every system has
  const char* charmap;  // localedef's -f
  unsigned code_page;
  bool merges;                              // else Execute refuses the Japanese text
  const char* language = nullptr;           // LANGUAGE, when set
  const char* refusal = nullptr;            // the message box's text, when Execute refuses
  bool lone_surrogate = false;              // a lone surrogate after the paste
  const char* menu_undo = "&Undo\tCtrl+Z";  // the box's own menu, from Qt's translations
};

class LocaleCodePage : public ::testing::TestWithParam<LocaleCase> {
protected:
  void TearDown() override {
    if (!locales_.empty()) std::filesystem::remove_all(locales_);
  }

  // The program's output, started with LC_ALL=`lc_all`.
  std::string RunProbe(const LocaleCase& c) {
    std::string env = "env -u LANG -u LANGUAGE LC_ALL=" + std::string(c.lc_all);
    if (c.language != nullptr) env += " LANGUAGE=" + std::string(c.language);
    if (c.source != nullptr) {
      char pattern[] = "/tmp/orvane-locales-XXXXXX";
      const char* dir = mkdtemp(pattern);
      if (dir == nullptr) {
        ADD_FAILURE() << "no temporary folder";
        return {};
      }
      locales_ = dir;
      const std::string build = "localedef -c -i " + std::string(c.source) + " -f " + c.charmap + " " +
                                (locales_ / c.lc_all).string() + " >/dev/null 2>&1";
      // localedef answers 1 for warnings (a charmap that is not ASCII
      // compatible); the locale is written all the same.
      (void)std::system(build.c_str());
      if (!std::filesystem::exists(locales_ / c.lc_all)) {
        ADD_FAILURE() << "localedef could not build " << c.lc_all;
        return {};
      }
      env += " LOCPATH=" + locales_.string();
    }
    const std::string command =
        env + " " ORVANE_LOCALE_PROBE + (c.lone_surrogate ? " --lone-surrogate" : "") + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot start " << command;
      return {};
    }
    std::string output;
    std::array<char, 4096> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), n);
    EXPECT_EQ(pclose(pipe), 0) << output;
    return output;
  }

  std::filesystem::path locales_;
};

TEST_P(LocaleCodePage, SettlesTheCodePageAndWhatAJapanesePasteBecomes) {
  const LocaleCase& c = GetParam();
  const std::string output = RunProbe(c);
  EXPECT_NE(output.find("code page " + std::to_string(c.code_page) + "\n"), std::string::npos) << output;
  if (c.merges) {
    EXPECT_NE(output.find("box: <text>グレネードランチャー</text>\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("message box:"), std::string::npos) << output;
  } else {
    EXPECT_NE(output.find("message box: " + std::string(c.refusal) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("box: <text>Grenade launcher</text>\n\t\tグレネードランチャー"), std::string::npos) << output;
  }
  EXPECT_NE(output.find("menu: " + std::string(c.menu_undo) + "\n"), std::string::npos) << output;
  // The dialog measures as on Windows whatever the language: the font that
  // stands in for the Windows one is found under either of its names.
  EXPECT_NE(output.find("size: 485x410\n"), std::string::npos) << output;
  EXPECT_NE(output.find("tab stops: 48 px\n"), std::string::npos) << output;
}

// ASCII and codesets without a known page would make every Japanese
// character unrepresentable: they give UTF-8. Known codesets keep their page,
// and a text one cannot hold is merged in UTF-8. Only a lone surrogate, which
// not even UTF-8 holds, is refused, in the language of the messages.
constexpr const char* kJapaneseUndo = "元に戻す(&U)\tCtrl+Z";

INSTANTIATE_TEST_SUITE_P(
    Dialog, LocaleCodePage,
    ::testing::Values(
        LocaleCase{"C", "C", nullptr, nullptr, 65001, true},
        LocaleCase{"Posix", "POSIX", nullptr, nullptr, 65001, true},
        LocaleCase{"CUtf8", "C.UTF-8", nullptr, nullptr, 65001, true},
        LocaleCase{"EucJp", "ja_JP.EUC-JP", "ja_JP", "EUC-JP", 65001, true, nullptr, nullptr, false, kJapaneseUndo},
        LocaleCase{"ShiftJis", "ja_JP.SJIS", "ja_JP", "SHIFT_JIS", 932, true, nullptr, nullptr, false, kJapaneseUndo},
        LocaleCase{"JapaneseUtf8", "ja_JP.UTF-8", "ja_JP", "UTF-8", 65001, true, nullptr, nullptr, false,
                   kJapaneseUndo},
        LocaleCase{"Latin1", "en_US.ISO-8859-1", "en_US", "ISO-8859-1", 28591, true},
        // Japanese messages in a locale whose code page has no Japanese.
        LocaleCase{"Latin1InJapanese", "en_US.ISO-8859-1", "en_US", "ISO-8859-1", 28591, true, "ja", nullptr, false,
                   kJapaneseUndo},
        LocaleCase{"LoneSurrogate", "C.UTF-8", nullptr, nullptr, 65001, false, nullptr,
                   "Line 2 holds the character \"?\" (U+D800), which code page 65001 cannot "
                   "represent, so the text cannot be read in it. Nothing was changed.",
                   true},
        LocaleCase{"LoneSurrogateInJapanese", "ja_JP.UTF-8", "ja_JP", "UTF-8", 65001, false, nullptr,
                   "2 行目の文字「?」(U+D800) はコードページ 65001 で表せないため、テキストを"
                   "このコードページで読めません。何も変更していません。",
                   true, kJapaneseUndo}),
    [](const ::testing::TestParamInfo<LocaleCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
