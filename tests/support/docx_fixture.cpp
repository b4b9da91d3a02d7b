/*
 * Builds and inspects word-processing packages for tests. DocxBytes wraps body XML in a minimal
 * DOCX skeleton and packs it through ZipBytes into ZipBytesInOrder, which writes every part to an
 * in-memory libzip source. PartsOf reads an archive back into either inflated or raw compressed
 * bytes per entry name. RenderBody parses document.xml with pugixml and walks blocks, rows, cells,
 * paragraphs and runs through mutually recursive helpers, each appending to a shared line vector
 * or row string. CompoundFileBytes builds a small compound-file container holding up to three
 * empty root streams.
 */
#include "tests/support/docx_fixture.h"

#include <zip.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>

#include "tests/conformance/wordml_checker.h"

namespace testing_support {
namespace {

// The package skeleton: rels and xml parts get default types, while the main document and styles
// parts need explicit overrides. DocxBytesWithHeader inserts a header override before the closing
// Types tag.
constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(</Types>)";
constexpr std::string_view kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";
// The document's relationships hold the styles part as rId1; a requested header is appended as
// rId2.
constexpr std::string_view kDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
// Styles carry only document defaults, setting ru-RU as the language of every run that does not
// override it.
constexpr std::string_view kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val="ru-RU"/></w:rPr></w:rPrDefault></w:docDefaults>)"
    R"(</w:styles>)";

// Renders run properties as comma-separated local names with an optional =value, so <w:b/><w:sz
// w:val="24"/> becomes "b,sz=24". An empty or absent rPr yields an empty string.
std::string Props(pugi::xml_node rPr) {
  std::string out;
  for (pugi::xml_node child : rPr.children()) {
    if (!out.empty()) out += ',';
    std::string name = child.name();
    // Strips the namespace prefix; with no colon, find returns npos and npos + 1 wraps to 0,
    // keeping the whole name.
    out += name.substr(name.find(':') + 1);
    if (pugi::xml_attribute val = child.attribute("w:val")) out += std::string("=") + val.value();
  }
  return out;
}

// Flattens inline content into one string. A bold run with text "Hi" becomes "{b:Hi}" and a plain
// run just "Hi". Tabs and breaks appear as the two-character escapes \t and \v, so output stays on
// one line. With marks set, bookmarks show as "[name>" and "<id]". Any other child, such as
// deleted text, adds nothing.
std::string Inline(pugi::xml_node container, bool marks) {
  std::string out;
  for (pugi::xml_node node : container.children()) {
    const std::string_view name = node.name();
    if (name == "w:r") {
      std::string text;
      for (pugi::xml_node child : node.children()) {
        const std::string_view part = child.name();
        if (part == "w:t") text += child.child_value();
        if (part == "w:tab") text += "\\t";
        if (part == "w:br") text += "\\v";
      }
      const std::string props = Props(node.child("w:rPr"));
      out += props.empty() ? text
                           : std::string("{").append(props).append(":").append(text).append("}");
    } else if (name == "w:bookmarkStart") {
      if (marks) out.append("[").append(node.attribute("w:name").value()).append(">");
    } else if (name == "w:bookmarkEnd") {
      if (marks) out.append("<").append(node.attribute("w:id").value()).append("]");
    } else if (name == "w:hyperlink" || name == "w:ins" || name == "w:smartTag") {
      // Hyperlinks, insertions and smart tags are transparent: their runs join the surrounding
      // text without a marker.
      out += Inline(node, marks);
    } else if (name == "w:sdt") {
      // Inline content controls stay visible as sdt{...}, so tests can tell wrapped text from
      // plain text.
      out += "sdt{" + Inline(node.child("w:sdtContent"), marks) + "}";
    }
  }
  return out;
}

// A paragraph: its properties other than the mark's in parentheses, then its content.
std::string ParagraphText(pugi::xml_node p, bool marks) {
  std::string props;
  // The paragraph mark's own run properties are skipped, leaving only paragraph properties, as in
  // "(pStyle=Title,jc=center) text".
  for (pugi::xml_node child : p.child("w:pPr").children()) {
    if (std::string_view(child.name()) == "w:rPr") continue;
    if (!props.empty()) props += ',';
    std::string name = child.name();
    props += name.substr(name.find(':') + 1);
    if (pugi::xml_attribute val = child.attribute("w:val")) props += std::string("=") + val.value();
  }
  return (props.empty() ? std::string() : std::string("(").append(props).append(") ")) +
         Inline(p, marks);
}

// Renders one cell as an optional vertical-merge tag followed by its paragraphs joined by " / ". A
// vMerge with no w:val has an empty value, which is not "restart", so it reads "[continue] ".
std::string CellText(pugi::xml_node tc, bool marks) {
  std::string merge;
  if (pugi::xml_node vMerge = tc.child("w:tcPr").child("w:vMerge")) {
    merge = std::string_view(vMerge.attribute("w:val").value()) == "restart" ? "[restart] "
                                                                             : "[continue] ";
  }
  std::string out;
  for (pugi::xml_node child : tc.children()) {
    if (std::string_view(child.name()) == "w:p") {
      if (!out.empty()) out += " / ";
      out += ParagraphText(child, marks);
    } else if (std::string_view(child.name()) == "w:tbl") {
      // A nested table is not expanded; a fixed placeholder marks its place.
      out += "(table)";
    }
  }
  return merge + out;
}

// Deleter for unique_ptr: zip_discard closes a read-only archive without writing anything back.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The wrapper a row or a cell stands in, as "sdt " or "xml ", or nothing; the content to walk.
std::string_view WrapperName(pugi::xml_node node, pugi::xml_node& content) {
  const std::string_view name = node.name();
  content = name == "w:sdt" ? node.child("w:sdtContent") : node;
  return name == "w:sdt" ? "sdt " : name == "w:customXml" ? "xml " : "";
}

// Appends " cell |" for each cell, so cells "a" and "b" in a plain row give "| a | b |". A cell
// inside a content control gets the wrapper before its text, as "| sdt a |".
void RenderCells(pugi::xml_node container, std::string_view wrapper, bool marks, std::string& row) {
  for (pugi::xml_node child : container.children()) {
    pugi::xml_node content;
    if (std::string_view(child.name()) == "w:tc") {
      row.append(" ").append(wrapper).append(CellText(child, marks)).append(" |");
    } else if (std::string_view inner = WrapperName(child, content); !inner.empty()) {
      RenderCells(content, inner, marks, row);
    }
  }
}

// A table's rows, one line each; a row or a cell inside a content control reads "sdt " before
// it, inside custom XML "xml ".
void RenderRows(pugi::xml_node container, std::string_view wrapper, bool marks,
                std::vector<std::string>& lines) {
  for (pugi::xml_node child : container.children()) {
    pugi::xml_node content;
    if (std::string_view(child.name()) == "w:tr") {
      // The row's wrapper goes before the leading bar, so a row inside a content control begins
      // "sdt |". Cells start with no wrapper of their own.
      std::string row = std::string(wrapper) + "|";
      RenderCells(child, "", marks, row);
      lines.push_back(row);
    } else if (std::string_view inner = WrapperName(child, content); !inner.empty()) {
      RenderRows(content, inner, marks, lines);
    }
  }
}

// Paragraphs and tables; those inside a block-level content control read "sdt " before them.
void RenderBlocks(pugi::xml_node container, std::string_view wrapper, bool marks,
                  std::vector<std::string>& lines) {
  // Any other body child, including sectPr, is skipped.
  for (pugi::xml_node block : container.children()) {
    const std::string_view name = block.name();
    pugi::xml_node content;
    if (name == "w:p") {
      lines.push_back(std::string(wrapper) + ParagraphText(block, marks));
    } else if (name == "w:tbl") {
      // Rows get an empty wrapper, so a table inside a content control shows no "sdt " on its
      // rows.
      RenderRows(block, "", marks, lines);
    } else if (std::string_view inner = WrapperName(block, content); !inner.empty()) {
      RenderBlocks(content, inner, marks, lines);
    }
  }
}

// Each part's bytes, inflated or as stored.
std::map<std::string, std::string> PartsOf(const std::string& zipBytes, bool compressed) {
  zip_error_t error;
  zip_error_init(&error);
  // The buffer source borrows zipBytes without copying, so zipBytes must outlive archive.
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) throw std::runtime_error("not a ZIP archive");
  std::map<std::string, std::string> parts;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_index(archive.get(), index, 0, &stat);
    // The buffer is sized to comp_size for raw reads and to size for inflated ones, so one read
    // fills it exactly.
    std::string bytes(compressed ? stat.comp_size : stat.size, '\0');
    // ZIP_FL_COMPRESSED returns the entry's bytes without inflating, letting tests inspect deflate
    // output directly.
    zip_file_t* file = zip_fopen_index(archive.get(), index, compressed ? ZIP_FL_COMPRESSED : 0);
    zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    // Keyed by entry name; a name that appears twice keeps the later entry's bytes.
    parts[stat.name] = std::move(bytes);
  }
  return parts;
}

}  // namespace

// A map yields parts in name order: "[Content_Types].xml" comes before "_rels/.rels", which comes
// before "word/...", since '[' sorts below '_' and '_' below 'w'.
std::string ZipBytes(const std::map<std::string, std::string>& parts) {
  return ZipBytesInOrder({parts.begin(), parts.end()});
}

// Use this when entry order in the archive matters; every part uses the default compression.
std::string ZipBytesInOrder(const std::vector<std::pair<std::string, std::string>>& parts) {
  return ZipBytesInOrder(parts, {});
}

// Names in stored are written without compression; all others use the library default.
std::string ZipBytesStoring(const std::map<std::string, std::string>& parts,
                            const std::set<std::string>& stored) {
  return ZipBytesInOrder({parts.begin(), parts.end()}, stored);
}

std::string ZipBytesInOrder(const std::vector<std::pair<std::string, std::string>>& parts,
                            const std::set<std::string>& stored) {
  zip_error_t error;
  zip_error_init(&error);
  // Starts from an empty buffer source. zip_source_keep adds a reference so the source survives
  // zip_close, which would otherwise free it, and its written bytes can be read back below.
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(source);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot make a test archive");
  for (const auto& [name, bytes] : parts) {
    // The part source borrows bytes without copying; the strings in parts stay alive until
    // zip_close writes them.
    zip_source_t* part = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), part, ZIP_FL_OVERWRITE);
    if (index >= 0 && stored.count(name) != 0) {
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
  }
  // zip_close performs the compression and writing into source; archive must not be used after it.
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write a test archive");
  zip_stat_t stat;
  zip_source_stat(source, &stat);
  // After close, the source holds the finished archive, and its stat size gives the byte count for
  // a single read.
  std::string out(stat.size, '\0');
  zip_source_open(source);
  zip_source_read(source, out.data(), out.size());
  zip_source_close(source);
  // Drops the reference taken by zip_source_keep.
  zip_source_free(source);
  return out;
}

std::string DocxBytes(std::string_view bodyXml) {
  return DocxBytesWithHeader(bodyXml, "");
}

// bodyXml is inserted verbatim inside w:body, before a fixed sectPr. The header part, its
// content-type override and its rId2 relationship are added only when headerContent is non-empty.
std::string DocxBytesWithHeader(std::string_view bodyXml, std::string_view headerContent) {
  const std::string document =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)" +
      std::string(bodyXml) +
      R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)";
  std::string contentTypes(kContentTypes);
  std::string documentRels(kDocumentRels);
  std::map<std::string, std::string> parts;
  if (!headerContent.empty()) {
    const auto before = [](std::string& xml, std::string_view closing, std::string_view added) {
      // Inserts before the last occurrence of the closing tag, so the added element becomes the
      // root's final child.
      xml.insert(xml.rfind(closing), added);
    };
    before(contentTypes, "</Types>",
           R"(<Override PartName="/word/header1.xml" ContentType="application/)"
           R"(vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)");
    before(documentRels, "</Relationships>",
           R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/)"
           R"(2006/relationships/header" Target="header1.xml"/>)");
    parts["word/header1.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" +
        std::string(headerContent) + "</w:hdr>";
  }
  parts["[Content_Types].xml"] = contentTypes;
  parts["_rels/.rels"] = std::string(kRootRels);
  parts["word/_rels/document.xml.rels"] = documentRels;
  parts["word/styles.xml"] = std::string(kStyles);
  parts["word/document.xml"] = document;
  return ZipBytes(parts);
}

std::map<std::string, std::string> CompressedParts(const std::string& zipBytes) {
  return PartsOf(zipBytes, true);
}

// Combines each entry's raw bytes with its compression method and CRC, opening the archive a
// second time for the stat data.
std::map<std::string, ZipEntry> ZipEntries(const std::string& zipBytes) {
  std::map<std::string, ZipEntry> entries;
  for (auto& [name, compressed] : CompressedParts(zipBytes)) entries[name].compressed = compressed;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) throw std::runtime_error("not a ZIP archive");
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
    entries[stat.name].method = stat.comp_method;
    entries[stat.name].crc = stat.crc;
  }
  return entries;
}

// Corrupts one part by finding its compressed bytes within the whole archive and flipping bit 0x10
// of their middle byte, leaving the headers untouched. With 10 compressed bytes found at offset
// 200, byte 205 changes. at() throws std::out_of_range if name is not an entry.
std::string WithPartByteChanged(std::string zipBytes, const std::string& name) {
  const std::string compressed = CompressedParts(zipBytes).at(name);
  const size_t at = zipBytes.find(compressed) + compressed.size() / 2;
  zipBytes[at] = static_cast<char>(zipBytes[at] ^ 0x10);
  return zipBytes;
}

// Builds a 1536-byte compound file: a 512-byte header, one FAT sector, and one directory sector
// holding a root entry plus up to three named streams, none of which owns data sectors.
std::string CompoundFileBytes(const std::vector<std::string>& rootStreams) {
  const auto put32 = [](std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE;
  // The header, sector 0 (the FAT) and sector 1 (the directory), 512 bytes each.
  std::string file(3 * 512, '\0');
  // The signature and the fixed header fields are copied as literal bytes.
  file.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  file.replace(0x18, 8, std::string("\x3E\x00\x03\x00\xFE\xFF\x09\x00", 8));
  file[0x20] = 6;
  put32(file, 0x2C, 1);     // one FAT sector
  put32(file, 0x30, 1);     // the directory in sector 1
  put32(file, 0x38, 4096);  // the mini stream cutoff
  put32(file, 0x3C, kEnd);  // no mini FAT
  put32(file, 0x44, kEnd);  // no DIFAT sectors
  put32(file, 0x4C, 0);     // the FAT in sector 0
  // The header holds 109 FAT locators starting at 0x4C, which fills it exactly to 512 bytes; only
  // the first is used and the other 108 are marked free.
  for (size_t i = 1; i < 109; ++i) put32(file, 0x4C + 4 * i, kFree);
  // Entry 0 of the FAT gets its own marker, entry 1 ends the one-sector directory chain, and the
  // rest stay free.
  for (size_t i = 0; i < 128; ++i)
    put32(file, 512 + 4 * i, i == 0 ? 0xFFFFFFFD : i == 1 ? kEnd : kFree);
  // The root entry, then the streams, each the right sibling of the one before.
  std::vector<std::string> names{"Root Entry"};
  names.insert(names.end(), rootStreams.begin(), rootStreams.end());
  // A 512-byte directory sector holds four 128-byte entries; the root takes one, leaving room for
  // three streams.
  if (names.size() > 4) throw std::runtime_error("at most three streams fit the directory");
  for (size_t e = 0; e < 4; ++e) {
    const size_t at = 1024 + 128 * e;
    // Names are written as UTF-16LE by placing each byte at an even offset and leaving the high
    // byte zero, which holds only for ASCII names. Unused entries keep zero names.
    for (size_t k = 0; e < names.size() && k < names[e].size(); ++k) file[at + 2 * k] = names[e][k];
    // The length counts bytes including the terminator, so "Root Entry", with 10 characters, gives
    // 22.
    if (e < names.size()) file[at + 0x40] = static_cast<char>(2 * (names[e].size() + 1));
    // The root, a used stream and an unused slot each get their own type value.
    file[at + 0x42] = e == 0 ? 5 : e < names.size() ? 2 : 0;
    put32(file, at + 0x44, kFree);
    // Right-sibling links chain the streams: with two streams, entry 1 points to entry 2, and
    // entry 2 ends with kFree.
    put32(file, at + 0x48, e > 0 && e + 1 < names.size() ? static_cast<uint32_t>(e + 1) : kFree);
    // Only the root has a child, the first stream, so the chain starts at entry 1; with no
    // streams, the root has no child.
    put32(file, at + 0x4C, e == 0 && names.size() > 1 ? 1 : kFree);
    // Each start sector is kEnd, so no entry points at data.
    put32(file, at + 0x74, kEnd);
  }
  return file;
}

std::map<std::string, std::string> ReadParts(const std::string& zipBytes) {
  return PartsOf(zipBytes, false);
}

std::vector<std::string> ConformanceFaults(const std::string& templatePackage,
                                           const std::string& outputPackage) {
  // Both packages are unpacked to inflated parts before conformance::NewFaults compares them.
  return conformance::NewFaults(ReadParts(templatePackage), ReadParts(outputPackage));
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps the bytes unchanged on platforms that translate newlines; the temporary
  // stream closes at the end of the statement.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> RenderBody(const std::string& documentXml, bool marks) {
  pugi::xml_document dom;
  // parse_ws_pcdata_single keeps a whitespace-only text node when it is the only child, so <w:t>
  // </w:t> still renders its space.
  if (!dom.load_string(documentXml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    throw std::runtime_error("the engine wrote malformed XML");
  }
  std::vector<std::string> lines;
  // A missing document or body element gives a null node, whose children are empty, so no lines
  // result.
  RenderBlocks(dom.child("w:document").child("w:body"), "", marks, lines);
  return lines;
}

// content and pPr are inserted verbatim as XML; the pPr wrapper appears only when pPr is
// non-empty.
std::string Paragraph(std::string_view content, std::string_view pPr) {
  std::string out = "<w:p>";
  if (!pPr.empty()) out += "<w:pPr>" + std::string(pPr) + "</w:pPr>";
  return out + std::string(content) + "</w:p>";
}

// text is not escaped, so callers must pass markup-safe text; xml:space="preserve" keeps its
// leading and trailing spaces.
std::string TextRun(std::string_view text, std::string_view rPr) {
  std::string out = "<w:r>";
  if (!rPr.empty()) out += "<w:rPr>" + std::string(rPr) + "</w:rPr>";
  return out + "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}

// The id pairs this start with BookmarkEnd(id); RenderBody shows the start by name and the end by
// id.
std::string BookmarkStart(int id, std::string_view name) {
  return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + std::string(name) +
         "\"/>";
}

std::string BookmarkEnd(int id) {
  return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>";
}

}  // namespace testing_support
