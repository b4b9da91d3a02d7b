#include "docx/package/xml_part.h"

#include "docx/package/package_error.h"
#include "i18n/translation.h"
#include "text/code_page.h"

namespace docx {
namespace {

// What pugixml prints, appended to a string.
struct AppendingWriter : pugi::xml_writer {
  explicit AppendingWriter(std::string& out) : out(out) {}
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
  std::string& out;
};

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_ws_pcdata_single;

}  // namespace

void ParsePart(pugi::xml_document& dom, std::string& xml, const std::string& partName,
               const std::string& shownName) {
  // Word writes UTF-8, but a part in UTF-16 (its byte-order mark or its first characters say
  // so) is valid XML too: pugixml converts it, and it is written back as UTF-8.
  const pugi::xml_parse_result result =
      dom.load_buffer_inplace(xml.data(), xml.size(), kParseOptions, pugi::encoding_auto);
  if (!result) {
    throw PackageError(
        i18n::Tr("the template %1 is damaged: its %2 is not well-formed XML (%3 at "
                 "byte %4)",
                 {shownName, text::ShownUtf8(partName), result.description(),
                  std::to_string(result.offset)}));
  }
  if (result.encoding != pugi::encoding_utf8) {
    pugi::xml_node declaration = dom.first_child();
    if (declaration.type() == pugi::node_declaration && declaration.attribute("encoding")) {
      declaration.attribute("encoding").set_value("UTF-8");
    }
  }
}

void PrintPartTo(const pugi::xml_document& dom, pugi::xml_writer& out) {
  dom.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

std::string PrintPart(const pugi::xml_document& dom) {
  std::string out;
  AppendingWriter writer{out};
  PrintPartTo(dom, writer);
  return out;
}

std::string PrintNode(pugi::xml_node node) {
  if (!node) return {};
  std::string out;
  AppendingWriter writer{out};
  node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return out;
}

}  // namespace docx
