// The .docx package: templates opened by their content, hostile ones refused, the untouched
// parts copied byte for byte, the output written whole or not at all.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <pugixml.hpp>

#include "backends/docx/docx_word.h"
#include "docx/office/office_conversion.h"
#include "docx/opened_template.h"
#include "docx/package/content_types.h"
#include "docx/package/model_budget.h"
#include "docx/package/package.h"
#include "docx/package/package_error.h"
#include "docx/template_reading.h"
#include "docx/wordml/document.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CompressedParts;
using testing_support::DocxBytes;
using testing_support::Paragraph;
using testing_support::ReadParts;
using testing_support::TextRun;
using testing_support::ZipBytes;

const text::CodePage& Utf8() {
  static const text::CodePage codePage("UTF-8");
  return codePage;
}

std::string MainPart(const std::string& xml) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><w:document )"
         R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" +
         xml + "</w:document>";
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Refusal(const std::string& bytes, const docx::PackageLimits& limits = {}) {
  try {
    docx::Package package = docx::TemplateFromBytes(bytes, "plan.doc", limits);
    docx::Document document(package.TakeDocumentXml(), "plan.doc", package.ModelBudgetLeft());
    // Saved, the package's own parts are read beside the model.
    docx::ChangeToKind(package, docx::DocumentKind::kDocument, document.BudgetLeft());
  } catch (const docx::PackageError& e) {
    return e.what();
  }
  return "accepted";
}

// The same package opened by the engine as a fill or a check opens a template: what the save
// reads of it is read and judged then, so that the open refuses what the save would.
std::string OpenRefusal(const std::string& bytes, const docx::PackageLimits& limits) {
  const testing_support::TempFile file("plan.doc", bytes);
  word::DocxWord engine(Utf8(), limits);
  engine.Connect();
  try {
    engine.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  } catch (const word::WordError& e) {
    return e.what();
  }
  return "accepted";
}

using testing_support::ScopedEnv;

// The declared sizes of one entry, patched in its local and central headers.
std::string WithDeclaredSize(std::string zip, uint32_t size) {
  const auto patch = [&](const std::string& signature, size_t offset) {
    for (size_t at = zip.find(signature); at != std::string::npos;
         at = zip.find(signature, at + 4)) {
      for (int i = 0; i < 4; ++i)
        zip[at + offset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
  };
  patch(std::string("PK\x03\x04", 4), 22);
  patch(std::string("PK\x01\x02", 4), 24);
  return zip;
}

std::string WithBytesAt(std::string bytes, size_t at, std::string_view patch) {
  bytes.replace(at, patch.size(), patch);
  return bytes;
}

// Calls patch(at, central) for the local and the central header of the entry of that name, at
// is where the header begins.
template <typename Patch>
void ForEachHeaderOf(std::string& zip, const std::string& name, Patch&& patch) {
  const struct {
    std::string signature;
    size_t nameLengthAt, nameAt;
    bool central;
  } headers[] = {{std::string("PK\x03\x04", 4), 26, 30, false},
                 {std::string("PK\x01\x02", 4), 28, 46, true}};
  for (const auto& header : headers) {
    for (size_t at = zip.find(header.signature); at != std::string::npos;
         at = zip.find(header.signature, at + 4)) {
      const size_t length = static_cast<unsigned char>(zip[at + header.nameLengthAt]) |
                            static_cast<unsigned char>(zip[at + header.nameLengthAt + 1]) << 8;
      if (zip.compare(at + header.nameAt, length, name) == 0) patch(at, header.central);
    }
  }
}

// One entry patched in its local and central headers: flag bits set (1: encrypted), or its
// name replaced by another of the same length.
std::string WithEntryPatched(std::string zip, const std::string& name, char flags,
                             const std::string& newName) {
  ForEachHeaderOf(zip, name, [&](size_t at, bool central) {
    const size_t flagsAt = at + (central ? 8 : 6);
    zip[flagsAt] = static_cast<char>(zip[flagsAt] | flags);
    if (!newName.empty()) zip.replace(at + (central ? 46 : 30), name.size(), newName);
  });
  return zip;
}

// One four-byte field of one entry, patched in its local and central headers (its CRC at 14
// and 16, its size at 22 and 24).
std::string WithEntryField(std::string zip, const std::string& name, size_t localAt,
                           size_t centralAt, uint32_t value) {
  ForEachHeaderOf(zip, name, [&](size_t at, bool central) {
    for (int i = 0; i < 4; ++i) {
      zip[at + (central ? centralAt : localAt) + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  });
  return zip;
}

std::string RootRelationships(const std::string& mainTarget) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
         R"(relationships/officeDocument" Target=")" +
         mainTarget + R"("/></Relationships>)";
}

TEST(DocxPackage, HostileTemplatesAreRefusedClearly) {
  const std::string longText(2 << 20, 'a');
  const std::string big = MainPart("<w:body>" + Paragraph(TextRun(longText)) + "</w:body>");
  docx::PackageLimits small;
  small.maxPartSize = 1 << 20;
  docx::PackageLimits together;
  together.maxPackageSize = 1 << 20;
  docx::PackageLimits fewParts;
  fewParts.maxParts = 4;
  const ScopedEnv noSoffice("PATH", "/nonexistent");
  // The last part's compressed size reaching one byte past the archive.
  const std::string plain = DocxBytes("");
  const auto pastTheEnd = static_cast<uint32_t>(
      plain.size() + 1 - plain.find(CompressedParts(plain).at("word/styles.xml")));
  const struct {
    const char* name;
    std::string bytes;
    docx::PackageLimits limits;
    std::string message;
  } cases[] = {
      {"plain text", "hello", {}, "the template plan.doc is not a Word document (neither a .docx"},
      {"an empty file", "", {}, "is not a Word document (neither"},
      {"a cut ZIP", DocxBytes("").substr(0, 60), {}, "looks like a ZIP package but cannot be read"},
      {"a ZIP without the main part",
       ZipBytes({{"word/other.xml", "<x/>"}}),
       {},
       "is not a Word document: its package has no word/document.xml"},
      {"malformed XML",
       ZipBytes({{"word/document.xml", MainPart("<w:body><w:p></w:body>")}}),
       {},
       "is damaged: its word/document.xml is not well-formed XML"},
      {"another kind of XML",
       ZipBytes({{"word/document.xml", "<html/>"}}),
       {},
       "has the root element <html>, not <w:document>"},
      {"no body", ZipBytes({{"word/document.xml", MainPart("")}}), {}, "has no document body"},
      {"nesting far too deep",
       ZipBytes(
           {{"word/document.xml", MainPart("<w:body><w:p>" + Repeat("<w:hyperlink>", 100000) +
                                           Repeat("</w:hyperlink>", 100000) + "</w:p></w:body>")}}),
       {},
       "nests elements more than 256 levels deep"},
      {"a part inflating beyond the limit", ZipBytes({{"word/document.xml", big}}), small,
       "is refused as unsafe: its word/document.xml inflates beyond 1 MiB"},
      {"a part that hides its size", WithDeclaredSize(ZipBytes({{"word/document.xml", big}}), 100),
       small,
       "is damaged: its word/document.xml does not inflate to the 100 bytes that its "
       "package declares"},
      // A part that the fill never reads is checked all the same: the save copies it.
      {"a part beside the main one with one byte changed",
       testing_support::WithPartByteChanged(DocxBytes(""), "word/styles.xml"),
       {},
       "the template plan.doc is damaged: its word/styles.xml fails its CRC check"},
      {"a stored part beside the main one with one byte changed",
       testing_support::WithPartByteChanged(
           testing_support::ZipBytesStoring(ReadParts(DocxBytes("")), {"word/styles.xml"}),
           "word/styles.xml"),
       {},
       "the template plan.doc is damaged: its word/styles.xml fails its CRC check"},
      // The save copies every compressed byte that the directory declares.
      {"a part beside the main one whose compressed size runs past the archive",
       WithEntryField(DocxBytes(""), "word/styles.xml", 18, 20, pastTheEnd),
       {},
       "the template plan.doc is damaged: word/styles.xml: "},
      {"parts whose compressed bytes overlap",
       WithEntryField(DocxBytes(""), "[Content_Types].xml", 18, 20,
                      static_cast<uint32_t>(DocxBytes("").size() - 100)),
       {},
       "the template plan.doc is damaged: its parts declare more compressed bytes together "
       "than its package holds"},
      {"a part beside the main one whose CRC is not its bytes'",
       WithEntryField(DocxBytes(""), "word/styles.xml", 14, 16, 0x12345678),
       {},
       "the template plan.doc is damaged: its word/styles.xml fails its CRC check"},
      {"a part beside the main one shorter than declared",
       WithEntryField(
           DocxBytes(""), "word/styles.xml", 22, 24,
           static_cast<uint32_t>(ReadParts(DocxBytes("")).at("word/styles.xml").size() + 1)),
       {},
       "is damaged: its word/styles.xml does not inflate to the"},
      {"a part beside the main one longer than declared",
       WithEntryField(DocxBytes(""), "word/styles.xml", 22, 24, 10),
       {},
       "is damaged: its word/styles.xml does not inflate to the 10 bytes that its package "
       "declares"},
      {"a part beside the main one inflating beyond the limit",
       ZipBytes({{"word/document.xml", MainPart("<w:body/>")}, {"word/media/a.bin", longText}}),
       small, "is refused as unsafe: its word/media/a.bin inflates beyond 1 MiB"},
      {"parts inflating beyond the limit together",
       ZipBytes({{"word/document.xml", MainPart("<w:body/>")},
                 {"word/media/a.bin", longText.substr(0, 600'000)},
                 {"word/media/b.bin", longText.substr(0, 600'000)}}),
       together, "is refused as unsafe: its parts inflate beyond 1 MiB together"},
      {"a legacy Word document without LibreOffice",
       testing_support::CompoundFileBytes({"WordDocument", "1Table"}),
       {},
       "is a Word 97-2003 document, not a .docx package; the embedded engine reads it only "
       "through LibreOffice, which is not installed"},
      {"a password-protected document",
       testing_support::CompoundFileBytes({"EncryptionInfo", "EncryptedPackage"}),
       {},
       "the template plan.doc is protected by a password"},
      {"another program's OLE2 file",
       testing_support::CompoundFileBytes({"Workbook"}),
       {},
       "is not a Word document: it is an OLE2 compound file without a WordDocument stream"},
      {"a cut OLE2 file",
       testing_support::CompoundFileBytes({"WordDocument"}).substr(0, 1100),
       {},
       "is damaged: it begins as a Word 97-2003 document, but its directory cannot be read"},
      {"an OLE2 file whose directory chain loops",
       WithBytesAt(testing_support::CompoundFileBytes({"WordDocument"}), 512 + 4, "\x01\0\0\0"),
       {},
       "is damaged: it begins as a Word 97-2003 document"},
      {"two parts of one name",
       WithEntryPatched(ZipBytes({{"word/document.xml", MainPart("<w:body/>")},
                                  {"word/styles.xml", "<a/>"},
                                  {"word/styles.xmk", "<b/>"}}),
                        "word/styles.xmk", 0, "word/styles.xml"),
       {},
       "is damaged: its package holds two parts named word/styles.xml"},
      {"two parts whose names differ in case",
       ZipBytes({{"word/document.xml", MainPart("<w:body/>")},
                 {"Word/Document.xml", MainPart("<w:body/>")}}),
       {},
       "is damaged: its package holds two parts named Word/Document.xml and word/document.xml"},
      {"an encrypted part beside the main one",
       WithEntryPatched(DocxBytes(""), "word/styles.xml", 1, ""),
       {},
       "the template plan.doc is protected by a password"},
      {"a main part that the package relationship names but the package lacks",
       ZipBytes({{"_rels/.rels", RootRelationships("/word/missing.xml")},
                 {"word/document.xml", MainPart("<w:body/>")}}),
       {},
       "is not a Word document: its package has no word/missing.xml"},
      {"RTF without LibreOffice", "{\\rtf1 text}", {}, "is an RTF document"},
      {"more parts than a template may hold", DocxBytes(""), fewParts,
       "the template plan.doc is refused as unsafe: its package holds 5 parts, more than the 4 "
       "that a template may hold"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(Refusal(c.bytes, c.limits).find(c.message), std::string::npos)
        << c.name << ": " << Refusal(c.bytes, c.limits);
  }
}

// Megabytes of pictures are checked on several threads: each part all the same, the first
// damaged one named.
TEST(DocxPackage, EveryPictureOfALargeTemplateIsChecked) {
  std::map<std::string, std::string> parts = ReadParts(DocxBytes(""));
  uint32_t state = 25;
  for (int i = 1; i <= 5; ++i) {
    std::string picture(1 << 20, '\0');
    for (char& c : picture) {
      state = state * 1103515245 + 12345;
      c = static_cast<char>(state >> (i % 2 == 0 ? 24 : 28));  // random, or deflating to half
    }
    parts["word/media/image" + std::to_string(i) + ".png"] = picture;
  }
  const std::string sound = ZipBytes(parts);
  EXPECT_EQ(Refusal(sound), "accepted");
  EXPECT_NE(Refusal(WithEntryField(sound, "word/media/image5.png", 14, 16, 0x12345678))
                .find("is damaged: its word/media/image5.png fails its CRC check"),
            std::string::npos);
  EXPECT_NE(Refusal(WithEntryField(sound, "word/media/image4.png", 22, 24, 1000))
                .find("is damaged: its word/media/image4.png does not inflate to the 1000 bytes"),
            std::string::npos);
}

// Parts of about the same size in bytes: what the model bound counts is how many nodes they make.
TEST(DocxPackage, APartThatWouldCostTooMuchMemoryIsRefusedBeforeParsing) {
  const docx::ModelBudget budget(8 << 20);
  const auto body = [](const std::string& content) {
    return MainPart("<w:body>" + content + "</w:body>");
  };
  const struct {
    const char* name;
    std::string xml;
    bool refused;
  } cases[] = {
      {"2 MB of tiny elements", body(Paragraph(Repeat("<w:r/>", 350'000))), true},
      {"2 MB of attributes", body(Paragraph(Repeat("<w:r w:a=\"\" w:b=\"\"/>", 100'000))), true},
      {"2 MB of text", body(Paragraph(TextRun(std::string(2'100'000, 'a')))), false},
      {"2 MB of runs of text",
       body(Repeat(Paragraph(TextRun(std::string(200, 'a'), "<w:b/>")), 8'000)), false},
  };
  for (const auto& c : cases) {
    try {
      docx::Document document(c.xml, "plan.doc", budget);
      EXPECT_FALSE(c.refused) << c.name << ": accepted";
      EXPECT_LE(docx::EstimatedModelSize(c.xml), budget.Limit()) << c.name;
    } catch (const docx::PackageError& e) {
      EXPECT_TRUE(c.refused) << c.name << ": " << e.what();
      const std::string message = e.what();
      EXPECT_NE(
          message.find("the template plan.doc is refused as unsafe: reading its word/document.xml"),
          std::string::npos)
          << message;
      EXPECT_NE(message.find("beyond the limit of 8 MiB"), std::string::npos) << message;
    }
  }
}

// The relationship parts are parsed from the same budget as the document's own parts: none of
// them alone, and not all of them together, may cost more.
TEST(DocxPackage, EveryXmlPartDrawsOnTheOneModelBudget) {
  docx::PackageLimits limits;
  limits.maxModelSize = 8 << 20;
  const auto rels = [](int tinyElements) {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/)"
           R"(relationships">)" +
           Repeat("<a/>", tinyElements) + "</Relationships>";
  };
  const std::string smallMain = MainPart("<w:body><w:p/></w:body>");
  // Each of these costs some 5 MiB: two of them are beyond the limit.
  const std::string halfRels = rels(75'000);
  const std::string halfTypes =
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)" +
      Repeat("<a/>", 75'000) + "</Types>";
  const std::string halfMain =
      MainPart("<w:body>" + Paragraph(Repeat("<w:r/>", 73'000)) + "</w:body>");
  const struct {
    const char* name;
    std::map<std::string, std::string> parts;
    const char* refusedPart;  // nullptr: accepted
  } cases[] = {
      {"2 MB of tiny elements in the package relationships",
       {{"_rels/.rels", rels(500'000)}, {"word/document.xml", smallMain}},
       "_rels/.rels"},
      {"2 MB of tiny elements in the main part's relationships",
       {{"word/document.xml", smallMain}, {"word/_rels/document.xml.rels", rels(500'000)}},
       "word/_rels/document.xml.rels"},
      {"relationships and main part, each within the limit, beyond it together",
       {{"word/document.xml", halfMain}, {"word/_rels/document.xml.rels", halfRels}},
       "word/document.xml"},
      {"the same relationships beside a small main part",
       {{"word/document.xml", smallMain}, {"word/_rels/document.xml.rels", halfRels}},
       nullptr},
      {"the same main part with small relationships",
       {{"word/document.xml", halfMain}, {"word/_rels/document.xml.rels", rels(10)}},
       nullptr},
      {"content types and main part, each within the limit, beyond it together",
       {{"[Content_Types].xml", halfTypes}, {"word/document.xml", halfMain}},
       "[Content_Types].xml"},
      {"the same content types beside a small main part",
       {{"[Content_Types].xml", halfTypes}, {"word/document.xml", smallMain}},
       nullptr},
  };
  for (const auto& c : cases) {
    const std::string refusal = Refusal(ZipBytes(c.parts), limits);
    const std::string opened = OpenRefusal(ZipBytes(c.parts), limits);
    if (c.refusedPart == nullptr) {
      EXPECT_EQ(refusal, "accepted") << c.name;
      EXPECT_EQ(opened, "accepted") << c.name;
      continue;
    }
    EXPECT_NE(
        opened.find(std::string(" is refused as unsafe: reading its ") + c.refusedPart + " ("),
        std::string::npos)
        << c.name << ": " << opened;
    EXPECT_NE(refusal.find(std::string("the template plan.doc is refused as unsafe: reading its ") +
                           c.refusedPart + " ("),
              std::string::npos)
        << c.name << ": " << refusal;
    EXPECT_NE(refusal.find("beyond the limit of 8 MiB"), std::string::npos)
        << c.name << ": " << refusal;
  }
}

// A stand-in for LibreOffice's soffice: records its arguments, then runs the given commands.
struct FakeSoffice {
  explicit FakeSoffice(const std::string& commands) : folder("soffice", "") {
    const fs::path script = folder.Path().parent_path() / "soffice";
    testing_support::WriteFileBytes(
        script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n" + commands);
    fs::permissions(script, fs::perms::owner_all);
  }
  std::string Args() const {
    return testing_support::ReadFileBytes(folder.Path().parent_path() / "args.txt");
  }
  std::string Dir() const { return folder.Path().parent_path().string(); }
  testing_support::TempFile folder;
};

// Nothing is left in the temporary folder, by the conversion or by the office (its lu*.tmp).
TEST(DocxPackage, LegacyTemplatesAreConvertedByLibreOfficeAndLeaveNothingBehind) {
  FakeSoffice soffice(
      ": > \"${TMPDIR:-/tmp}/lu$$.tmp\"\n"
      "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
      "cp \"$(dirname \"$0\")/converted.docx\" \"$out/template.docx\"\n");
  testing_support::WriteFileBytes(fs::path(soffice.Dir()) / "converted.docx",
                                  DocxBytes(Paragraph(TextRun("из Word 97"))));
  testing_support::TempFile temp("marker", "");
  const ScopedEnv path("PATH", soffice.Dir() + ":/usr/bin:/bin");
  const ScopedEnv tmp("TMPDIR", temp.Path().parent_path().string());

  docx::Package package = docx::TemplateFromBytes(
      testing_support::CompoundFileBytes({"WordDocument", "1Table"}), "plan.doc");
  EXPECT_NE(package.TakeDocumentXml().find("из Word 97"), std::string::npos);
  const std::string args = soffice.Args();
  EXPECT_NE(args.find("-env:UserInstallation=$SYSUSERCONFIG/"), std::string::npos) << args;
  EXPECT_NE(args.find("--headless\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--convert-to\ndocx\n--outdir\n"), std::string::npos) << args;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp.Path().parent_path()))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"marker"});
}

TEST(DocxPackage, AConversionThatHangsIsStopped) {
  // It answers for its version (the conversion cache's key), then hangs on the conversion.
  FakeSoffice soffice("[ \"$1\" = --version ] && exec echo LibreOffice 7.4\nexec sleep 30\n");
  const ScopedEnv path("PATH", soffice.Dir() + ":/usr/bin:/bin");
  docx::PackageLimits limits;
  limits.conversionTimeLimit = std::chrono::seconds(1);
  EXPECT_NE(Refusal("{\\rtf1 x}", limits).find("did not finish within 1 seconds and was stopped"),
            std::string::npos)
      << Refusal("{\\rtf1 x}", limits);
}

// LibreOffice is given more time for a larger document: the base limit stops a slow office on
// a small one, not on a document of two MiB.
TEST(DocxPackage, ThePdfCopysTimeLimitGrowsWithTheDocument) {
  FakeSoffice soffice(
      "sleep 3\n"
      "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
      "cp \"$1\" \"$out/document.pdf\"\n");
  const ScopedEnv path("PATH", soffice.Dir() + ":/usr/bin:/bin");
  testing_support::TempFile folder("small.docx", DocxBytes(Paragraph(TextRun("Дом"))));
  const fs::path large = folder.Path().parent_path() / "large.docx";
  testing_support::WriteFileBytes(large,
                                  DocxBytes(Paragraph(TextRun(std::string(size_t{2} << 20, 'a')))));
  const fs::path pdf = folder.Path().parent_path() / "copy.pdf";
  try {
    docx::SavePdfCopy(folder.Path().string(), pdf.string(), false, std::chrono::seconds(1),
                      nullptr);
    ADD_FAILURE() << "a slow office was not stopped on a small document";
  } catch (const docx::OfficeError& e) {
    EXPECT_NE(std::string(e.what()).find("did not finish within 1 seconds"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs::exists(pdf));
  docx::SavePdfCopy(large.string(), pdf.string(), false, std::chrono::seconds(1), nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(pdf), testing_support::ReadFileBytes(large));
}

// The time that LibreOffice is given follows the text it lays out: the WordprocessingML parts by
// their declared types (the main part wherever it is, headers, footers, notes, a macro-enabled
// main part); the pictures, embedded files or themes beside them add only linear time.
TEST(DocxPackage, TheTextThatLibreOfficeLaysOutIsTheWordprocessingParts) {
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/doc/main.xml\" ContentType=\"application/vnd.ms-word.document."
      "macroEnabled.main+xml\"/>"
      "<Override PartName=\"/word/header1.xml\" ContentType=\"" +
      wml + "header+xml\"/><Override PartName=\"/word/footer1.xml\" ContentType=\"" + wml +
      "footer+xml\"/><Override PartName=\"/WORD/footnotes.xml\" ContentType=\"" + wml +
      "footnotes+xml\"/><Override PartName=\"/word/theme/theme1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/></Types>";
  const std::string text(1000, 't');
  const std::string picture(3 << 20, 'p');
  const std::string archive = testing_support::ZipBytes({
      {"[Content_Types].xml", types},
      {"doc/main.xml", text},
      {"word/header1.xml", text},
      {"word/footer1.xml", text},
      {"word/footnotes.xml", text},
      {"word/theme/theme1.xml", picture},
      {"word/media/image1.png", picture},
      {"word/embeddings/data.xml", picture},
  });
  const docx::DeclaredSizes sizes = docx::DeclaredPartSizes(archive);
  EXPECT_EQ(sizes.text, 4000u);
  EXPECT_EQ(sizes.other, types.size() + 3 * picture.size());
  EXPECT_EQ(docx::DeclaredPartSizes("not a package").text, 0u);

  // The text's cube, and a linear allowance for the rest: 40 MiB of pictures add 40 s, where
  // counted as text they would have reached the eight hours.
  struct Case {
    uint64_t text;
    uint64_t other;
    int64_t limit;
  };
  for (const Case& c : {Case{4000, 0, 120}, Case{4000, uint64_t{40} << 20, 160},
                        Case{uint64_t{8} << 20, 0, 120 + 844}, Case{uint64_t{1} << 30, 0, 28800}}) {
    EXPECT_EQ(docx::OfficeTimeLimit(std::chrono::seconds(120), c.text, c.other).count(), c.limit)
        << c.text << " + " << c.other;
  }
  // A copy whose long tables are cut: 12 s a MiB of text, the cube only for a table laid out
  // whole.
  EXPECT_EQ(docx::OfficeTimeLimit(std::chrono::seconds(120), uint64_t{16} << 20, 0, 0).count(),
            120 + 192);
  EXPECT_EQ(
      docx::OfficeTimeLimit(std::chrono::seconds(120), uint64_t{16} << 20, 0, uint64_t{8} << 20)
          .count(),
      120 + 192 + 844);
}

struct Filled {
  Filled()
      : file("plan.doc",
             DocxBytes(Paragraph(TextRun("Дом ") + testing_support::BookmarkStart(1, "B") +
                                 testing_support::BookmarkEnd(1)))),
        word(Utf8()) {
    template_ = testing_support::ReadFileBytes(file.Path());
    word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
    word.BookmarkRangeInsertAfter(u"B", u"№ 5");
  }
  fs::path Output() const { return file.Path().parent_path() / "plan.filled.docx"; }
  std::vector<std::string> Folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.Path().parent_path()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  testing_support::TempFile file;
  word::DocxWord word;
  std::string template_;
};

TEST(DocxPackage, TheUntouchedPartsAreCopiedByteForByte) {
  Filled filled;
  filled.word.Save(filled.Output().string(), false);
  auto before = CompressedParts(filled.template_);
  auto after = CompressedParts(testing_support::ReadFileBytes(filled.Output()));
  EXPECT_NE(before["word/document.xml"], after["word/document.xml"]);
  before.erase("word/document.xml");
  after.erase("word/document.xml");
  EXPECT_EQ(before, after);
  EXPECT_EQ(before.size(), 4u);
  EXPECT_EQ(testing_support::ConformanceFaults(filled.template_,
                                               testing_support::ReadFileBytes(filled.Output())),
            std::vector<std::string>{});
  EXPECT_EQ(testing_support::ReadFileBytes(filled.file.Path()), filled.template_);
  const auto parts = testing_support::ReadParts(testing_support::ReadFileBytes(filled.Output()));
  EXPECT_NE(parts.at("word/document.xml").find("<w:t>№ 5</w:t>"), std::string::npos);
}

// Parts that the fill leaves alone keep what the template's archive holds of them, a stored
// picture as much as a deflated one: their method, their CRC and their compressed bytes.
TEST(DocxPackage, AnUnchangedPartIsCopiedByteForByteStoredOrDeflated) {
  std::map<std::string, std::string> parts = ReadParts(DocxBytes(Paragraph(TextRun("a"))));
  std::string picture(300'000, '\0');
  uint32_t state = 32;
  for (char& c : picture) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 28);
  }
  parts["word/media/stored.png"] = picture;
  parts["word/media/deflated.png"] = picture;
  parts["word/stored.xml"] = "<a>stored text</a>";
  const std::string templ =
      testing_support::ZipBytesStoring(parts, {"word/media/stored.png", "word/stored.xml"});
  const testing_support::TempFile file("plan.doc", templ);
  word::DocxWord word(Utf8());
  word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  const fs::path output = file.Path().parent_path() / "plan.filled.docx";
  word.Save(output.string(), false);
  const auto before = testing_support::ZipEntries(templ);
  const auto after = testing_support::ZipEntries(testing_support::ReadFileBytes(output));
  ASSERT_EQ(before.at("word/media/stored.png").method, ZIP_CM_STORE);
  ASSERT_EQ(before.at("word/media/deflated.png").method, ZIP_CM_DEFLATE);
  for (const auto& [name, entry] : before) {
    if (name == "word/document.xml") continue;
    ASSERT_EQ(after.count(name), 1u) << name;
    EXPECT_EQ(after.at(name).method, entry.method) << name;
    EXPECT_EQ(after.at(name).crc, entry.crc) << name;
    EXPECT_TRUE(after.at(name).compressed == entry.compressed) << name;
  }
}

// However many headers a template has, its archive is opened once: each header is read from
// the one directory, and the save copies from it too.
TEST(DocxPackage, ATemplateWithManyHeadersIsOpenedOnce) {
  constexpr int kHeaders = 300;
  std::map<std::string, std::string> parts = ReadParts(DocxBytes(Paragraph(TextRun("a"))));
  std::string relationships;
  for (int i = 1; i <= kHeaders; ++i) {
    const std::string name = "header" + std::to_string(i) + ".xml";
    parts["word/" + name] =
        R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" +
        Paragraph(testing_support::BookmarkStart(i, "Head" + std::to_string(i)) + TextRun("h") +
                  testing_support::BookmarkEnd(i)) +
        "</w:hdr>";
    relationships += R"(<Relationship Id="rIdH)" + std::to_string(i) +
                     R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                     R"(relationships/header" Target=")" +
                     name + R"("/>)";
  }
  std::string& rels = parts["word/_rels/document.xml.rels"];
  rels.insert(rels.find("</Relationships>"), relationships);
  const testing_support::TempFile file("plan.doc", ZipBytes(parts));
  const uint64_t opened = docx::Package::ArchivesOpened();
  word::DocxWord word(Utf8());
  word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  // Every header's bookmark is there to fill.
  EXPECT_TRUE(word.BookmarksExists(u"Head1"));
  EXPECT_TRUE(word.BookmarksExists(u"Head300"));
  const fs::path output = file.Path().parent_path() / "plan.filled.docx";
  word.Save(output.string(), false);
  EXPECT_EQ(docx::Package::ArchivesOpened() - opened, 1u);
  const auto written = ReadParts(testing_support::ReadFileBytes(output));
  for (int i = 1; i <= kHeaders; ++i) {
    const std::string name = "word/header" + std::to_string(i) + ".xml";
    EXPECT_EQ(written.at(name), parts.at(name)) << name;
  }
}

// A damaged package that calls its main part, its content types or its relationships a VBA
// project is written as a .docx all the same: those parts stay.
TEST(DocxPackage, WhatADocumentNeedsIsNeverLeftOutAsMacros) {
  std::map<std::string, std::string> parts =
      testing_support::ReadParts(DocxBytes(Paragraph(TextRun("a"))));
  const std::string vba = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
  std::string& relationships = parts["word/_rels/document.xml.rels"];
  relationships.insert(relationships.find("</Relationships>"),
                       R"(<Relationship Id="rId7" Type=")" + vba +
                           R"(" Target="document.xml"/><Relationship Id="rId8" Type=")" + vba +
                           R"(" Target="../[Content_Types].xml"/><Relationship Id="rId9" Type=")" +
                           vba + R"(" Target="_rels/document.xml.rels"/>)");
  std::string& types = parts["[Content_Types].xml"];
  types.insert(types.find("</Types>"),
               R"(<Override PartName="/_rels/.rels" ContentType="application/vnd.ms-office.)"
               R"(vbaProject"/>)");
  const testing_support::TempFile file("plan.doc", ZipBytes(parts));
  word::DocxWord word(Utf8());
  word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  const fs::path output = file.Path().parent_path() / "plan.filled.docx";
  EXPECT_FALSE(word.Save(output.string(), false).macrosDropped);
  const auto written = testing_support::ReadParts(testing_support::ReadFileBytes(output));
  for (const char* part : {"word/document.xml", "[Content_Types].xml", "_rels/.rels",
                           "word/_rels/document.xml.rels"}) {
    EXPECT_EQ(written.count(part), 1u) << part;
  }
}

TEST(DocxPackage, TheOutputIsWrittenWholeOrNotAtAll) {
  Filled filled;
  const std::string out = filled.Output().string();
  testing_support::WriteFileBytes(out, "the user's own edits");
  const auto refusal = [&](const std::string& path, bool force) -> std::string {
    try {
      filled.word.Save(path, force);
    } catch (const docx::PackageError& e) {
      return e.what();
    }
    return "saved";
  };
  EXPECT_EQ(
      refusal(out, false),
      "the output " + out + " already exists and is not overwritten (it may hold your own edits)");
  EXPECT_EQ(testing_support::ReadFileBytes(out), "the user's own edits");
  EXPECT_NE(refusal((filled.file.Path().parent_path() / "missing" / "x.docx").string(), true)
                .find("cannot write the output"),
            std::string::npos);
  EXPECT_EQ(filled.Folder(),
            (std::vector<std::string>{"plan.doc", "plan.filled.docx"}));  // no temporary file left

  EXPECT_EQ(refusal(out, true), "saved");
  EXPECT_NE(testing_support::ReadParts(testing_support::ReadFileBytes(out))
                .at("word/document.xml")
                .find("№ 5"),
            std::string::npos);
  EXPECT_EQ(testing_support::ReadFileBytes(filled.file.Path()), filled.template_);
  EXPECT_EQ(filled.Folder(), (std::vector<std::string>{"plan.doc", "plan.filled.docx"}));
}

// A template whose main part is stored after a large entry, as Word, LibreOffice and other
// producers store pictures, fonts and embedded objects before it.
std::string WithMainPartLast(const std::string& docx) {
  std::map<std::string, std::string> parts = testing_support::ReadParts(docx);
  std::string picture(1 << 18, '\0');
  uint32_t noise = 1;
  for (char& c : picture) {
    noise = noise * 1103515245 + 12345;
    c = static_cast<char>(noise >> 24);
  }
  std::vector<std::pair<std::string, std::string>> ordered{{"word/media/image1.png", picture}};
  for (const auto& [name, bytes] : parts) {
    if (name != "word/document.xml") ordered.emplace_back(name, bytes);
  }
  ordered.emplace_back("word/document.xml", parts.at("word/document.xml"));
  return testing_support::ZipBytesInOrder(ordered);
}

size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Fills a template file as the programs do (a value typed into each table's last row, a value
// after every bookmark that takes one), saves it beside it and reads the output back: each
// value stands once in the main part, and every other part is there with its compressed bytes
// unchanged. Returns the main part's name as the output has it.
std::string ExpectFillsAndSaves(const fs::path& templatePath) {
  word::DocxWord word(Utf8());
  word.DocumentsOpen(text::Utf8ToUtf16(templatePath.string()));
  pugi::xml_document dom;
  const std::string xml = word.DocumentXml();
  dom.load_buffer(xml.data(), xml.size());
  std::vector<std::string> values;
  const auto value = [&] {
    return values.emplace_back("«значение " + std::to_string(values.size()) + "»");
  };
  const size_t tables = dom.select_nodes("//w:tbl").size();
  for (int32_t table = 1; table <= static_cast<int32_t>(tables); ++table) {
    try {
      word.TableCellSelect(table, word.TableRowsCount(table), 1);
      word.SelectionTypeText(text::Utf8ToUtf16(value()));
    } catch (const word::WordError&) {
      values.pop_back();  // a nested table, which the numbering of the document's tables skips
    }
  }
  for (pugi::xpath_node start : dom.select_nodes("//w:bookmarkStart")) {
    try {
      word.BookmarkRangeInsertAfter(text::Utf8ToUtf16(start.node().attribute("w:name").value()),
                                    text::Utf8ToUtf16(value()));
    } catch (const word::WordError&) {
      values.pop_back();  // typed over with its cell, or broken in the template
    }
  }
  const fs::path output = templatePath.parent_path() / "filled.docx";
  word.Save(output.string(), true);

  const std::string saved = testing_support::ReadFileBytes(output);
  EXPECT_EQ(testing_support::ConformanceFaults(testing_support::ReadFileBytes(templatePath), saved),
            std::vector<std::string>{});
  std::map<std::string, std::string> before =
      CompressedParts(testing_support::ReadFileBytes(templatePath));
  std::map<std::string, std::string> after = CompressedParts(saved);
  std::string mainPart;
  for (const auto& [name, bytes] : after) {
    if (before.count(name) != 0 && before.at(name) != bytes) {
      EXPECT_EQ(mainPart, "") << "a second part changed: " << name;
      mainPart = name;
    }
  }
  for (auto* parts : {&before, &after}) parts->erase(mainPart);
  EXPECT_EQ(before, after);
  const std::string filled = testing_support::ReadParts(saved)[mainPart];
  for (const std::string& v : values) EXPECT_EQ(Occurrences(filled, v), 1u) << v;
  return mainPart;
}

TEST(DocxPackage, AMainPartStoredAfterLargeEntriesIsFilledAndSaved) {
  const testing_support::TempFile file(
      "object.doc", WithMainPartLast(testing_support::ReadFileBytes(fs::path(FILL_EXAMPLES_DIR) /
                                                                    "object" / "object.doc")));
  EXPECT_EQ(ExpectFillsAndSaves(file.Path()), "word/document.xml");
}

// Word-made documents whose main part lies in the package's second half.
TEST(DocxPackage, CorpusDocumentsWithTheirMainPartLastAreFilledAndSaved) {
  const fs::path folder = fs::path(FILL_CORPUS_DIR) / "documents";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  for (const char* name :
       {"pydocx__features__steps__test_files__tbl-props.docx", "pandoc__test__docx__tables.docx",
        "docx4j__xsd__odrawxml__filenames.docx"}) {
    SCOPED_TRACE(name);
    const testing_support::TempFile file(name, testing_support::ReadFileBytes(folder / name));
    EXPECT_EQ(ExpectFillsAndSaves(file.Path()), "word/document.xml");
  }
}

TEST(DocxPackage, TheMainPartIsTheOneThePackageRelationshipNames) {
  const std::string body = "<w:body>" +
                           Paragraph(TextRun("Дом ") + testing_support::BookmarkStart(1, "B") +
                                     testing_support::BookmarkEnd(1)) +
                           "</w:body>";
  const testing_support::TempFile file(
      "plan.doc", ZipBytes({{"_rels/.rels", RootRelationships("/word/document22.xml")},
                            {"word/document22.xml", MainPart(body)},
                            {"word/_rels/document22.xml.rels", RootRelationships("styles.xml")},
                            {"word/document.xml", MainPart("<w:body/>")}}));
  EXPECT_EQ(ExpectFillsAndSaves(file.Path()), "word/document22.xml");
}

TEST(DocxPackage, ATemplatePathThatIsAFolderIsRefusedAsSuch) {
  const testing_support::TempFolder folder;
  word::DocxWord word(Utf8());
  try {
    word.DocumentsOpen(text::Utf8ToUtf16(folder.Path().string()));
    ADD_FAILURE() << "a folder was opened";
  } catch (const word::WordError& e) {
    EXPECT_EQ(e.what(),
              "the template " + folder.Path().string() + " is a folder, not a Word document");
  }
}

// Odd files of public projects: three open in Word with their main part named otherwise and
// fill; the others are refused, the password-protected ones as such.
TEST(DocxPackage, CorpusDamagedPackagesFillOrAreRefusedClearly) {
  const fs::path folder = fs::path(FILL_CORPUS_DIR) / "damaged";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  const ScopedEnv noSoffice("PATH", "/nonexistent");
  size_t filled = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".docx") continue;
    SCOPED_TRACE(name);
    const testing_support::TempFile file("template.docx",
                                         testing_support::ReadFileBytes(entry.path()));
    if (name.find("HelloWordOnline") != std::string::npos ||
        name.find("alternate_document_path") != std::string::npos) {
      EXPECT_NE(ExpectFillsAndSaves(file.Path()), "word/document.xml");
      ++filled;
      continue;
    }
    const std::string refusal = Refusal(testing_support::ReadFileBytes(entry.path()));
    EXPECT_EQ(refusal.find("the template plan.doc "), 0u) << refusal;
    if (name.find("password") != std::string::npos || name.find("protected") != std::string::npos) {
      EXPECT_NE(refusal.find("is protected by a password"), std::string::npos) << refusal;
    }
    ++refused;
  }
  EXPECT_EQ(filled, 3u);
  EXPECT_EQ(refused, 18u);
}

}  // namespace
