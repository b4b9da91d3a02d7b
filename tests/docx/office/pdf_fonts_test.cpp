// The PDF copy is typeset in the fonts that the user's own fontconfig gives: the configuration
// in ~/.config/fontconfig (or $XDG_CONFIG_HOME/fontconfig) with the folders it names, and
// ~/.fonts, whatever bytes the home's path holds. The user's font is a system font copied under
// the home and renamed there by the user's configuration, so that LibreOffice finds it under
// that name only through that configuration; anywhere else it falls back to another font.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "docx/opened_template.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/process_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;

constexpr const char* kUserFamily = "Fill Test Face";

// The user's configuration: every font scanned from a folder named fill-test-fonts is the
// family kUserFamily (a path under ~ only, so that the file holds no byte of the home's path).
std::string UserConfiguration(const std::string& folderElement) {
  return std::string(
             "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
             "<fontconfig>\n") +
         folderElement +
         "  <match target=\"scan\">\n"
         "    <test name=\"file\" compare=\"contains\"><string>/fill-test-fonts/</string></test>\n"
         "    <edit name=\"family\" mode=\"assign_replace\"><string>" +
         kUserFamily +
         "</string></edit>\n"
         "  </match>\n</fontconfig>\n";
}

std::string FontQuery(const std::vector<std::string>& args) {
  std::string out = testing_support::RunProcess(args).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST(PdfFonts, TheCopyIsTypesetInTheUsersOwnFonts) {
  for (const char* tool : {"soffice", "pdffonts", "fc-match"}) {
    if (!testing_support::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // A serif that the system has: the fallback for an unknown family is another font.
  const std::string font = FontQuery({"fc-match", "-f", "%{file}", "serif"});
  const std::string name = FontQuery({"fc-match", "-f", "%{postscriptname}", "serif"});
  ASSERT_FALSE(font.empty());
  if (FontQuery({"fc-match", "-f", "%{postscriptname}", kUserFamily}) == name) {
    GTEST_SKIP() << "the system's fallback is " << name << " itself";
  }

  struct Case {
    const char* name;
    std::string home;           // the home's name in its parent folder
    bool xdgConfig;             // the configuration under $XDG_CONFIG_HOME, not ~/.config
    const char* fontFolder;     // where the font is copied, under the home
    std::string folderElement;  // what the configuration adds
  };
  const std::vector<Case> cases = {
      {"a font folder that only the user's configuration names", "home", true,
       "fonts/fill-test-fonts", "  <dir>~/fonts/fill-test-fonts</dir>\n"},
      {"~/.fonts under a home whose path is Windows-1251 bytes",
       testing_support::Cp1251("домашняя"), false, ".fonts/fill-test-fonts", ""},
  };
  const std::string document =
      testing_support::DocxBytes(testing_support::Paragraph(testing_support::TextRun(
          "House of the cadastral engineer", std::string("<w:rFonts w:ascii=\"") + kUserFamily +
                                                 "\" w:hAnsi=\"" + kUserFamily + "\"/>")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing_support::TempFolder folder;
    const fs::path home = folder.Path() / c.home;
    const fs::path config = c.xdgConfig ? folder.Path() / "config" : home / ".config";
    fs::create_directories(home / c.fontFolder);
    fs::create_directories(config / "fontconfig");
    fs::copy_file(font, home / c.fontFolder / fs::path(font).filename());
    testing_support::WriteFileBytes(config / "fontconfig" / "fonts.conf",
                                    UserConfiguration(c.folderElement));
    const ScopedEnv homeVariable("HOME", home.string());
    std::optional<ScopedEnv> xdg;
    if (c.xdgConfig) {
      xdg.emplace("XDG_CONFIG_HOME", config.string());
    } else {
      xdg.emplace("XDG_CONFIG_HOME", std::nullopt);
    }
    const ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const fs::path docx = folder.Path() / "plan.docx";
    const fs::path pdf = folder.Path() / "plan.pdf";
    testing_support::WriteFileBytes(docx, document);
    docx::SavePdfCopy(docx.string(), pdf.string(), false, std::chrono::seconds(120), nullptr);
    const std::string fonts = testing_support::RunProcess({"pdffonts", pdf.string()}).out;
    EXPECT_NE(fonts.find("+" + name + " "), std::string::npos) << fonts;
  }
}

}  // namespace
