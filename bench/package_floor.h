// The floors that no fill can beat: parse the filled word/document.xml with pugixml, serialize it
// again and zip it with the template's other parts into a package; and, below it, only deflate
// the filled package's parts with zlib on one thread and write them as a package.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace bench {

// Every part of a package but word/document.xml, name -> bytes.
std::map<std::string, std::string> OtherParts(const std::filesystem::path& package);

void ParseSerializeAndZip(const std::string& documentXml,
                          const std::map<std::string, std::string>& otherParts,
                          const std::filesystem::path& output);

// The parts deflated by libzip (zlib, one thread, libzip's level) into a new package.
void DeflateAndWrite(const std::map<std::string, std::string>& parts,
                     const std::filesystem::path& output);

}  // namespace bench
