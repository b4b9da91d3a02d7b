#include <langinfo.h>
#include <libintl.h>

#include <filesystem>
#include <system_error>

#include "i18n/translation.h"

namespace i18n {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDomain = "fillprograms";

// Whether the folder holds a catalog of the programs, in any language (LL/LC_MESSAGES).
bool HoldsCatalogs(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator language(folder, error), end; !error && language != end;
       language.increment(error)) {
    if (fs::is_regular_file(language->path() / "LC_MESSAGES" / (std::string(kDomain) + ".mo"),
                            error)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void UseUserLanguage() {
  // The catalogs are found from the program's own place, wherever it was built or installed:
  // share/locale beside it (the build tree, where the build puts them), else share/locale of
  // the installation that holds it as PREFIX/bin/PROGRAM.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return;
  const fs::path beside = program.parent_path() / "share" / "locale";
  const fs::path installed = program.parent_path().parent_path() / "share" / "locale";
  bindtextdomain(kDomain, (HoldsCatalogs(beside) ? beside : installed).c_str());
  // Without it the catalog follows the character types alone: with only LC_MESSAGES Russian,
  // the C locale's ASCII would make it transliterate beside data quoted in UTF-8.
  bind_textdomain_codeset(kDomain, LocaleCharset().c_str());
}

std::string LocaleCharset() {
  const std::string charset = nl_langinfo(CODESET);
  return charset == "ANSI_X3.4-1968" ? "UTF-8" : charset;
}

std::string Tr(const char* english) {
  return dgettext(kDomain, english);
}

}  // namespace i18n
