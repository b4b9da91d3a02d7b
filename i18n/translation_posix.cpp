#include <libintl.h>

#include <filesystem>
#include <system_error>

#include "i18n/translation.h"

namespace i18n {
namespace {

constexpr const char* kDomain = "fillprograms";

}  // namespace

void UseUserLanguage() {
  // PREFIX/bin/PROGRAM finds its catalog in PREFIX/share/locale, wherever it is installed.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::filesystem::path catalogs = program.parent_path().parent_path() / "share" / "locale";
  bindtextdomain(kDomain, catalogs.c_str());
}

std::string Tr(const char* english) {
  return dgettext(kDomain, english);
}

}  // namespace i18n
