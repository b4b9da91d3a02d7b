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

#include "docx/document.h"
#include "docx/docx_error.h"
#include "docx/package.h"
#include "tests/docx_fixture.h"
#include "tests/test_support.h"
#include "word/docx_word.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DocxBytes;
using testing_support::Paragraph;
using testing_support::TextRun;
using testing_support::ZipBytes;

const word::CodePage& Utf8() {
  static const word::CodePage codePage("UTF-8");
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
    docx::Package package = docx::Package::FromBytes(bytes, "plan.doc", limits);
    docx::Document document(package.TakeDocumentXml(), "plan.doc");
  } catch (const docx::PackageError& e) {
    return e.what();
  }
  return "accepted";
}

// An environment variable set for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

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

TEST(DocxPackage, HostileTemplatesAreRefusedClearly) {
  const std::string longText(2 << 20, 'a');
  const std::string big = MainPart("<w:body>" + Paragraph(TextRun(longText)) + "</w:body>");
  docx::PackageLimits small;
  small.maxPartSize = 1 << 20;
  const ScopedEnv noSoffice("PATH", "/nonexistent");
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
       small, "is refused as unsafe: its word/document.xml inflates beyond 1 MiB"},
      {"a legacy Word document without LibreOffice",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest",
       {},
       "is a Word 97-2003 document, not a .docx package; the embedded engine reads it only "
       "through LibreOffice, which is not installed"},
      {"RTF without LibreOffice", "{\\rtf1 text}", {}, "is an RTF document"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(Refusal(c.bytes, c.limits).find(c.message), std::string::npos)
        << c.name << ": " << Refusal(c.bytes, c.limits);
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

TEST(DocxPackage, LegacyTemplatesAreConvertedByLibreOfficeAndLeaveNothingBehind) {
  FakeSoffice soffice(
      "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
      "cp \"$(dirname \"$0\")/converted.docx\" \"$out/template.docx\"\n");
  testing_support::WriteFileBytes(fs::path(soffice.Dir()) / "converted.docx",
                                  DocxBytes(Paragraph(TextRun("из Word 97"))));
  testing_support::TempFile temp("marker", "");
  const ScopedEnv path("PATH", soffice.Dir() + ":/usr/bin:/bin");
  const ScopedEnv tmp("TMPDIR", temp.Path().parent_path().string());

  docx::Package package = docx::Package::FromBytes(
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "doc", "plan.doc");
  EXPECT_NE(package.TakeDocumentXml().find("из Word 97"), std::string::npos);
  const std::string args = soffice.Args();
  EXPECT_NE(args.find("-env:UserInstallation=file://"), std::string::npos) << args;
  EXPECT_NE(args.find("--headless\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--convert-to\ndocx\n--outdir\n"), std::string::npos) << args;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp.Path().parent_path()))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"marker"});
}

TEST(DocxPackage, AConversionThatHangsIsStopped) {
  FakeSoffice soffice("exec sleep 30\n");
  const ScopedEnv path("PATH", soffice.Dir() + ":/usr/bin:/bin");
  docx::PackageLimits limits;
  limits.conversionTimeLimit = std::chrono::seconds(1);
  EXPECT_NE(Refusal("{\\rtf1 x}", limits).find("did not finish within 1 seconds and was stopped"),
            std::string::npos)
      << Refusal("{\\rtf1 x}", limits);
}

// The raw, still compressed bytes of each part.
std::map<std::string, std::string> CompressedParts(const std::string& zipBytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::map<std::string, std::string> parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string bytes(stat.comp_size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
    zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    parts[stat.name] = bytes;
  }
  zip_discard(archive);
  return parts;
}

struct Filled {
  Filled()
      : file("plan.doc",
             DocxBytes(Paragraph(TextRun("Дом ") + testing_support::BookmarkStart(1, "B") +
                                 testing_support::BookmarkEnd(1)))),
        word(Utf8()) {
    template_ = testing_support::ReadFileBytes(file.Path());
    word.DocumentsOpen(word::Utf8ToUtf16(file.PathString()));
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
  EXPECT_EQ(refusal(out, false),
            "the output " + out +
                " already exists and is not overwritten (it may hold your own "
                "edits); use --force to replace it, or --output=PATH to write elsewhere");
  EXPECT_EQ(testing_support::ReadFileBytes(out), "the user's own edits");
  EXPECT_EQ(refusal(filled.file.PathString(), true),
            "the output " + filled.file.PathString() +
                " is the template itself; the template is never written");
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

}  // namespace
