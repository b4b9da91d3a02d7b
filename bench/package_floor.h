// The floor that no fill can beat: parse the filled word/document.xml with pugixml, serialize it
// again and zip it with the template's other parts into a package.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A package part: its name and its bytes.
using Part = std::pair<std::string, std::string>;

// Every part of a package but word/document.xml.
std::vector<Part> OtherParts(const std::filesystem::path& package);

void ParseSerializeAndZip(const std::string& documentXml, const std::vector<Part>& otherParts,
                          const std::filesystem::path& output);

}  // namespace bench
