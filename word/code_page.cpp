#include "word/code_page.h"

namespace word {

void CodePage::RequireAsciiCompatible() const {
  static constexpr std::string_view kStructure = "#;$+-0123456789xXMtV \r\n";
  if (FromUtf8(kStructure) != kStructure) {
    throw CodePageError("code page " + name_ + " is not ASCII-compatible");
  }
}

}  // namespace word
