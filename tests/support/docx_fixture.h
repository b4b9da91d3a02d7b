// Small .docx templates made in the tests, and a readable rendering of what the engine wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A .docx package whose word/document.xml holds bodyXml inside w:body, with the content types,
// the relationships and a styles part beside it, as Word writes them.
std::string DocxBytes(std::string_view bodyXml);
// The same with a header, word/header1.xml, whose w:hdr holds headerContent (none when empty).
std::string DocxBytesWithHeader(std::string_view bodyXml, std::string_view headerContent);
// A ZIP archive of the given parts, name -> bytes.
std::string ZipBytes(const std::map<std::string, std::string>& parts);
// The same with the entries stored in the order given.
std::string ZipBytesInOrder(const std::vector<std::pair<std::string, std::string>>& parts);
// The same with the parts named in stored kept as they are (method 0), the others deflated.
std::string ZipBytesInOrder(const std::vector<std::pair<std::string, std::string>>& parts,
                            const std::set<std::string>& stored);
std::string ZipBytesStoring(const std::map<std::string, std::string>& parts,
                            const std::set<std::string>& stored);
// The raw, still compressed bytes of each part of a ZIP archive, name -> bytes.
std::map<std::string, std::string> CompressedParts(const std::string& zipBytes);
// What an archive holds of each part: its method, its CRC and its compressed bytes.
struct ZipEntry {
  int method = 0;
  uint32_t crc = 0;
  std::string compressed;
};
std::map<std::string, ZipEntry> ZipEntries(const std::string& zipBytes);
// The archive with one byte changed in the middle of the stored (compressed) bytes of the part
// of that name, its headers as they were: a part that fails its CRC.
std::string WithPartByteChanged(std::string zipBytes, const std::string& name);
// An OLE2 compound file (a Word 97-2003 document's container) whose root holds empty streams of
// the given names (three at most).
std::string CompoundFileBytes(const std::vector<std::string>& rootStreams);
// The parts of a ZIP archive, name -> bytes.
std::map<std::string, std::string> ReadParts(const std::string& zipBytes);
std::string ReadFileBytes(const std::filesystem::path& path);
// What a package the engine wrote breaks that its template did not, one fault a line (the
// conformance checker's); empty when it keeps every rule the template kept.
std::vector<std::string> ConformanceFaults(const std::string& templatePackage,
                                           const std::string& outputPackage);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// The body of a document.xml, one line per paragraph and per table row ("| a | b |", a cell's
// paragraphs joined by " / "). A paragraph's own properties come first in parentheses
// ("(jc=center) text"). A run with properties reads {props:text}, props its elements
// without the prefix (b, vertAlign=subscript); with marks, bookmarks read [name> and <name].
// A paragraph, a row or a cell inside a content control reads "sdt " before it, inside custom
// XML "xml "; a content control inside a paragraph reads sdt{...}; a vertically merged cell
// starts with [restart] or [continue].
std::vector<std::string> RenderBody(const std::string& documentXml, bool marks = false);

// Common pieces of body XML.
std::string Paragraph(std::string_view content, std::string_view pPr = "");
std::string TextRun(std::string_view text, std::string_view rPr = "");
std::string BookmarkStart(int id, std::string_view name);
std::string BookmarkEnd(int id);

}  // namespace testing_support
