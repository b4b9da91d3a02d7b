// A part of the package as XML: parsed in place and printed back as it was read, its
// declaration, comments and processing instructions kept.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace docx {

// Parses xml in place (it must outlive dom); PackageError naming the part and the template when
// it is not well-formed. A part in UTF-16 is read too and printed as UTF-8.
void ParsePart(pugi::xml_document& dom, std::string& xml, const std::string& partName,
               const std::string& shownName);
// The part as it now reads, in UTF-8; PrintPartTo writes it to out.
std::string PrintPart(const pugi::xml_document& dom);
void PrintPartTo(const pugi::xml_document& dom, pugi::xml_writer& out);
// An element with all it holds, as it now reads, in UTF-8; empty for an empty handle.
std::string PrintNode(pugi::xml_node node);

}  // namespace docx
