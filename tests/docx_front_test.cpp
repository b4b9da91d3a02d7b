// The console front with the embedded engine: where the filled document goes, when it is
// written, and the exit status and message of each outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <set>

#include "app/exit_status.h"
#include "i18n/translation.h"
#include "layouts/object/object_layout.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/front_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::FrontRun;
using testing_support::Paragraph;
using testing_support::TextRun;

// The program every run here goes through: its name "objectfill" opens each message the tests
// expect on standard output and standard error.
const app::Program kObjectFill{"objectfill", &layouts::object::FillObjectDocument, false};

constexpr const char* kBookmarks[] = {
    "KadNumber", "KadUses", "KadInName",  "KadInAtestat", "KadInTel",   "KadInAdres", "KadInNameS",
    "Date1",     "Docum",   "Conclusion", "KadInNReg",    "KadInSNILS", "KadInSRO"};

// The object template: a paragraph per bookmark, and a table holding Mp unless left out;
// with halfBookmark, the bookmark of that name has its start and no end.
std::string ObjectTemplate(bool withMp, std::string_view halfBookmark = "") {
  // The body is built as one paragraph per bookmark, each paragraph holding the label "name: "
  // before the bookmark, so a filled value reads as "KadNumber: 77:01:…".
  std::string body;
  int id = 1;
  for (const char* name : kBookmarks) {
    // Only the bookmark whose name equals halfBookmark loses its end. The default empty view
    // matches none of these names, so by default every bookmark is closed.
    const std::string end = name == halfBookmark ? "" : BookmarkEnd(id);
    body += Paragraph(TextRun(std::string(name) + ": ") + BookmarkStart(id, name) + end);
    ++id;
  }
  // Mp takes id 99, outside the 1 to 13 that the paragraph bookmarks use, so no two bookmarks
  // share an id.
  const std::string mp = withMp ? BookmarkStart(99, "Mp") + BookmarkEnd(99) : "";
  // Two rows of two cells: a heading row with Mp in its second cell, then an empty row. The final
  // empty paragraph keeps the table from being the body's last element.
  body += "<w:tbl><w:tr><w:tc>" + Paragraph(TextRun("Точка")) + "</w:tc><w:tc>" +
          Paragraph(TextRun("Площадь") + mp) +
          "</w:tc></w:tr><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>";
  return testing_support::DocxBytes(body);
}

// Fifteen lines: the first thirteen match kBookmarks in order, and the last two are for the table.
// The ninth holds a literal backslash and n, which the fill splits into two paragraphs ("Docum:
// Акт", then "План"). The fifteenth, "1;56,3;0,1", becomes the row "| 1 | 56,3 |".
const std::vector<std::string> kObjectData = {"77:01:0001001:1234",
                                              "Нежилое здание",
                                              "Петров П. П.",
                                              "77-11-123",
                                              "+7 495 000",
                                              "Москва",
                                              "Петров",
                                              "16.12.2026",
                                              "Акт\\nПлан",
                                              "Работы выполнены",
                                              "12345",
                                              "123-456-789 64",
                                              "СРО «Кадастр»",
                                              "#3",
                                              "1;56,3;0,1"};

// A folder with obj.txt and, unless left out, its template obj.doc.
struct Folder {
  // The data file is made first, as the member initialiser, and the folder is its parent. An empty
  // templateBytes leaves obj.doc unwritten, which is how the "no template" case gets a folder
  // without one.
  explicit Folder(const std::string& templateBytes)
      : data("obj.txt", testing_support::DataLines(kObjectData)) {
    if (!templateBytes.empty()) testing_support::WriteFileBytes(Path("obj.doc"), templateBytes);
  }
  fs::path Path(const std::string& name) const { return data.Path().parent_path() / name; }
  // options is taken by value so the data file's path can be appended last. Every option given
  // therefore comes before the data file on the command line.
  FrontRun Fill(std::vector<std::string> options = {}) const {
    options.push_back(data.PathString());
    return testing_support::RunFront(kObjectFill, options);
  }
  // The filled document's main part; the package must keep every rule its template keeps.
  std::string FilledXml(const std::string& name = "obj.filled.docx") const {
    // Needs obj.doc in the folder: every filled package is checked against the template's rules
    // before its main part is returned. A failed check is reported, and the XML is still returned.
    const std::string filled = testing_support::ReadFileBytes(Path(name));
    EXPECT_EQ(
        testing_support::ConformanceFaults(testing_support::ReadFileBytes(Path("obj.doc")), filled),
        std::vector<std::string>{})
        << name;
    return testing_support::ReadParts(filled).at("word/document.xml");
  }
  testing_support::TempFile data;
};

// One folder is used throughout, so each step sees the files that the step before left behind.
TEST(DocxFront, FillsSavesBesideTheTemplateAndNeverOverwritesWithoutForce) {
  const std::string templateBytes = ObjectTemplate(true);
  Folder folder(templateBytes);
  const std::string output = folder.Path("obj.filled.docx").string();

  const FrontRun first = folder.Fill();
  EXPECT_EQ(first.status, app::kExitFilled) << first.err;
  // The whole of standard output is compared, so any extra line printed on success fails the test.
  EXPECT_EQ(first.out, "objectfill: the filled document is " + output + "\n");
  const auto body = testing_support::RenderBody(folder.FilledXml());
  // RenderBody gives one line per body paragraph or table row. There are thirteen bookmark
  // paragraphs, plus one more from the split "Акт\\nПлан". That puts "Docum" at index 8, "План" at
  // 9, the table heading at 14 and its first row at 15.
  EXPECT_EQ(body.front(), "KadNumber: 77:01:0001001:1234");
  EXPECT_EQ(body[8], "Docum: Акт");
  EXPECT_EQ(body[9], "План");
  EXPECT_EQ(body[14], "| Точка | Площадь |");
  EXPECT_EQ(body[15], "| 1 | 56,3 |");  // a two-cell table: "Mt = " follows in the next row
  // The fill writes beside the template and leaves the template's bytes as they were.
  EXPECT_EQ(testing_support::ReadFileBytes(folder.Path("obj.doc")), templateBytes);

  // Without --force an existing output is left alone. The fill fails with kExitOutput and the hand
  // edit survives.
  testing_support::WriteFileBytes(output, "edited by hand");
  const FrontRun second = folder.Fill();
  EXPECT_EQ(second.status, app::kExitOutput);
  EXPECT_NE(second.err.find("already exists and is not overwritten"), std::string::npos)
      << second.err;
  EXPECT_EQ(testing_support::ReadFileBytes(output), "edited by hand");

  EXPECT_EQ(folder.Fill({"--force"}).status, app::kExitFilled);
  EXPECT_NE(folder.FilledXml().find("77:01:0001001:1234"), std::string::npos);

  // An output named with non-ASCII letters, with the engine given explicitly, is written where
  // --output says.
  const std::string elsewhere = folder.Path("другой.docx").string();
  const FrontRun third = folder.Fill({"--output=" + elsewhere, "--engine=docx"});
  EXPECT_EQ(third.status, app::kExitFilled) << third.err;
  EXPECT_NE(folder.FilledXml("другой.docx").find("Петров П. П."), std::string::npos);
}

// Each case stops the fill partway. The document is still written with every value placed before
// the failing line, and it must still keep the template's rules.
TEST(DocxFront, AFailureInsideTheFillStillWritesWhatWasFilled) {
  const struct {
    const char* name;
    std::string templateBytes;
    std::string line;
    std::string message;
    std::string written;
  } cases[] = {
      {"no Mp: the row request fails", ObjectTemplate(false), "15",
       "The requested member of the collection does not exist.", "СРО «Кадастр»"},
      {"a bookmark start without its end", ObjectTemplate(true, "KadInTel"), "5",
       "bookmark \"KadInTel\": it has a start but no end in the template", "77-11-123"},
  };
  for (const auto& c : cases) {
    Folder folder(c.templateBytes);
    const FrontRun run = folder.Fill();
    EXPECT_EQ(run.status, app::kExitLayoutFailure) << c.name;
    EXPECT_NE(run.err.find("objectfill: the fill stopped at line " + c.line + " of the data file"),
              std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("objectfill: the document as filled up to there is written to " +
                           folder.Path("obj.filled.docx").string()),
              std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_NE(folder.FilledXml().find(c.written), std::string::npos) << c.name;
  }
}

// Each case is refused before anything is written, each with its own exit status. The fill writes
// no output file in any of them.
TEST(DocxFront, NothingIsWrittenWithoutATemplateOrADataFile) {
  const struct {
    const char* name;
    std::string templateBytes;
    bool removeData;
    int status;
    std::string message;
  } cases[] = {
      {"no template", "", false, app::kExitTemplate, "it does not exist or cannot be opened"},
      {"not a Word document", "plain text", false, app::kExitTemplate, "is not a Word document"},
      {"a ZIP without the main part", testing_support::ZipBytes({{"a.xml", "<a/>"}}), false,
       app::kExitTemplate, "its package has no word/document.xml"},
      {"malformed XML", testing_support::ZipBytes({{"word/document.xml", "<w:document><w:body>"}}),
       false, app::kExitTemplate, "is not well-formed XML"},
      {"no data file", ObjectTemplate(true), true, app::kExitDataFile, "obj.txt"},
  };
  for (const auto& c : cases) {
    Folder folder(c.templateBytes);
    // The folder is made with its data file, so the data file is removed here to get the "no data
    // file" case.
    if (c.removeData) fs::remove(folder.data.Path());
    const FrontRun run = folder.Fill();
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_FALSE(fs::exists(folder.Path("obj.filled.docx"))) << c.name;
    // One line, which names the file that failed once: the engine's words are not wrapped in
    // a second sentence that says the same.
    const std::string failed = c.removeData ? "obj.txt" : "obj.doc";
    // Standard error holds exactly one line per case.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
    // find equal to rfind means the failed file's name appears at most once in the message. For
    // the data file, the case's own message check proves that it appears at all.
    EXPECT_EQ(run.err.find(failed), run.err.rfind(failed)) << c.name << ": " << run.err;
  }
}

// The parts that the fill never reads are checked when the template is opened, since the save
// copies them: a damaged one refuses the template to the fill and to the check alike.
// The object template with empty parts beside its own, as many as make the package hold that
// many parts.
std::string TemplateWithParts(size_t count) {
  // Empty parts named customXml/p0, customXml/p1, … are added until the package holds count parts.
  // Nothing is added when the template already holds that many.
  std::map<std::string, std::string> parts = testing_support::ReadParts(ObjectTemplate(true));
  std::set<std::string> stored;
  for (size_t i = 0; parts.size() < count; ++i) {
    const std::string name = "customXml/p" + std::to_string(i);
    // operator[] inserts an empty part under the new name.
    parts[name];
    stored.insert(name);
  }
  // The added names are passed to ZipBytesStoring as the set apart from the template's own parts.
  return testing_support::ZipBytesStoring(parts, stored);
}

// Both refusals end with kExitTemplate and the same single line, whether the run fills or only
// checks (--check). Nothing is printed on standard output, and no document is written.
TEST(DocxFront, ADamagedOrOversizedTemplateIsRefusedByTheFillAndTheCheck) {
  const struct {
    std::string bytes;
    std::string refusal;  // after the template's name
  } cases[] = {
      {testing_support::WithPartByteChanged(ObjectTemplate(true), "word/styles.xml"),
       " is damaged: its word/styles.xml fails its CRC check"},
      {TemplateWithParts(200'001),
       " is refused as unsafe: its package holds 200001 parts, more than the 200000 that a "
       "template may hold"},
  };
  for (const auto& c : cases) {
    const Folder folder(c.bytes);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--check"}}) {
      const FrontRun run = folder.Fill(options);
      EXPECT_EQ(run.status, app::kExitTemplate) << run.out << run.err;
      EXPECT_EQ(run.err,
                "objectfill: the template " + folder.Path("obj.doc").string() + c.refusal + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_FALSE(fs::exists(folder.Path("obj.filled.docx")));
    }
  }
  // As many parts as a template may hold are read.
  const Folder most(TemplateWithParts(200'000));
  const FrontRun run = most.Fill({"--check"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// A PDF copy that an earlier fill left does not stay, unnamed, beside a document that got none
// (the fill stopped, or no LibreOffice made the copy): with --force it is removed, else it is
// named as no copy of this document, as it is when no copy is asked for. A data file or a
// document at the copy's name stays.
TEST(DocxFront, AnOlderPdfCopyNeverPassesForTheNewDocuments) {
  // With PATH pointing nowhere, no LibreOffice can be found, so no run here can make a PDF copy.
  const testing_support::ScopedEnv noOffice("PATH", "/nonexistent");
  const std::string stops = ObjectTemplate(true, "KadInTel");
  const std::string fills = ObjectTemplate(true);
  const struct {
    const char* name;
    std::string templateBytes;
    std::vector<std::string> options;
    int status;
    // The message's %1 is filled with this PDF path through i18n::Substitute. Cases with no
    // message are those where the file at the copy's name is not an older copy and must stay.
    std::string pdf;      // where the older copy is
    std::string message;  // %1: its path; empty: none about it
  } cases[] = {
      {"the fill stopped, with --force",
       stops,
       {"--pdf", "--force"},
       app::kExitLayoutFailure,
       "obj.filled.pdf",
       "the older PDF copy %1 is removed: it is not a copy of this document"},
      {"the fill stopped",
       stops,
       {"--pdf"},
       app::kExitLayoutFailure,
       "obj.filled.pdf",
       "%1 is not a PDF copy of this document; it is kept, as --force is not given"},
      {"no LibreOffice for the copy, with --force",
       fills,
       {"--pdf", "--force"},
       app::kExitTemplate,
       "obj.filled.pdf",
       "the older PDF copy %1 is removed: it is not a copy of this document"},
      {"no LibreOffice for the copy",
       fills,
       {"--pdf"},
       app::kExitTemplate,
       "obj.filled.pdf",
       "%1 is not a PDF copy of this document; it is kept, as --force is not given"},
      {"no copy asked for, with --force",
       fills,
       {"--force"},
       app::kExitFilled,
       "obj.filled.pdf",
       "note: %1 is an older PDF copy, not one of this document; it is kept, as --pdf is not "
       "given"},
      {"no copy asked for, the fill stopped",
       stops,
       {"--force"},
       app::kExitLayoutFailure,
       "obj.filled.pdf",
       "note: %1 is an older PDF copy, not one of this document; it is kept, as --pdf is not "
       "given"},
      {"the data file through a link at the copy's name",
       stops,
       {"--pdf", "--force", "--output=obj.docx"},
       app::kExitLayoutFailure,
       "obj.pdf",
       ""},
      {"the document itself at the copy's name",
       stops,
       {"--pdf", "--force", "--output=obj.pdf"},
       app::kExitLayoutFailure,
       "obj.pdf",
       ""},
  };
  // Each case gets a fresh folder, so no older copy or document carries over from one case to the
  // next.
  for (const auto& c : cases) {
    Folder folder(c.templateBytes);
    const fs::path pdf = folder.Path(c.pdf);
    const std::string earlier = "%PDF- of an earlier fill";
    // Only a copy asked for with --force replaces an older one; else the older one is kept.
    const bool removed = std::count(c.options.begin(), c.options.end(), "--force") != 0 &&
                         std::count(c.options.begin(), c.options.end(), "--pdf") != 0;
    const bool force = std::count(c.options.begin(), c.options.end(), "--force") != 0;
    // An earlier fill's PDF is planted at the default copy name, obj.filled.pdf.
    if (c.pdf == "obj.filled.pdf") {
      testing_support::WriteFileBytes(pdf, earlier);
      // Without --force the earlier document would stay: the user removed it.
      if (force)
        testing_support::WriteFileBytes(folder.Path("obj.filled.docx"), "an earlier fill's");
    } else if (c.options.back() == "--output=obj.docx") {
      fs::create_symlink(folder.data.Path(), pdf);
    }
    std::vector<std::string> options = c.options;
    // A relative --output is put inside the folder. substr(9) drops the nine characters of
    // "--output=", so "--output=obj.pdf" becomes the folder's obj.pdf.
    if (options.back().starts_with("--output=")) {
      options.back() = "--output=" + folder.Path(options.back().substr(9)).string();
    }
    const FrontRun run = folder.Fill(options);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // Where the file at the copy's name is the data file's link or the document itself, no message
    // speaks of a PDF copy. symlink_status checks the path itself, so a link still counts as
    // present.
    if (c.message.empty()) {
      EXPECT_EQ(run.err.find("PDF copy of this document"), std::string::npos) << c.name;
      EXPECT_TRUE(fs::exists(fs::symlink_status(pdf))) << c.name;
      continue;
    }
    EXPECT_NE(run.err.find(i18n::Substitute(c.message, {pdf.string()})), std::string::npos)
        << c.name << ": " << run.err;
    // Anything not removed must keep the earlier fill's bytes, so the older copy is neither
    // removed nor overwritten.
    EXPECT_EQ(fs::exists(pdf), !removed) << c.name;
    if (!removed) {
      EXPECT_EQ(testing_support::ReadFileBytes(pdf), earlier) << c.name;
    }
    EXPECT_NE(folder.FilledXml().find("77:01:0001001:1234"), std::string::npos) << c.name;
  }
}

// Neither the template nor the data file is ever the output, under its own name or another.
TEST(DocxFront, TheTemplateAndTheDataFileAreNeverTheOutput) {
  // The data file is reached here under three names: its own, a symbolic link and a hard link. The
  // template is reached under its own name and a symbolic link.
  Folder folder(ObjectTemplate(true));
  const std::string dataBytes = testing_support::ReadFileBytes(folder.data.Path());
  const std::string templateBytes = testing_support::ReadFileBytes(folder.Path("obj.doc"));
  fs::create_symlink(folder.data.Path(), folder.Path("link.txt"));
  fs::create_hard_link(folder.data.Path(), folder.Path("hard.txt"));
  fs::create_symlink(folder.Path("obj.doc"), folder.Path("template-link.docx"));
  const std::string data = "is the data file itself; the data file is never written";
  const std::string templ = "is the template itself; the template is never written";
  const struct {
    const char* name;
    const std::string& refusal;
  } cases[] = {{"obj.txt", data},
               {"link.txt", data},
               {"hard.txt", data},
               {"obj.doc", templ},
               {"template-link.docx", templ}};
  for (const auto& [name, refusal] : cases) {
    // --force does not change the refusal: it allows an existing output to be overwritten, but
    // never these.
    for (const bool force : {false, true}) {
      std::vector<std::string> options = {"--output=" + folder.Path(name).string()};
      if (force) options.push_back("--force");
      const FrontRun run = folder.Fill(options);
      EXPECT_EQ(run.status, app::kExitOutput) << name << force;
      EXPECT_NE(run.err.find("the output " + folder.Path(name).string() + " " + refusal),
                std::string::npos)
          << name << force << ": " << run.err;
      // Both files must keep their bytes after every refused run, checked after each of the ten
      // runs.
      EXPECT_EQ(testing_support::ReadFileBytes(folder.data.Path()), dataBytes) << name << force;
      EXPECT_EQ(testing_support::ReadFileBytes(folder.Path("obj.doc")), templateBytes)
          << name << force;
    }
  }
}

// An object template that lacks every bookmark but KadNumber and Mp.
std::string SparseObjectTemplate() {
  // This template has only two bookmarks, KadNumber in a paragraph and Mp in a three-cell table,
  // so every other paragraph value has nowhere to go.
  return testing_support::DocxBytes(
      Paragraph(BookmarkStart(1, "KadNumber") + BookmarkEnd(1)) + "<w:tbl><w:tr><w:tc>" +
      Paragraph(TextRun("Точка") + BookmarkStart(2, "Mp") + BookmarkEnd(2)) +
      "</w:tc><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>");
}

TEST(DocxFront, ValuesThatFoundNoBookmarkAreListedOnceAtTheEnd) {
  Folder folder(SparseObjectTemplate());
  std::vector<std::string> lines = kObjectData;
  // 60 characters are listed as the first 40 (30 a's and 10 b's) followed by "...".
  lines[2] = std::string(30, 'a') + std::string(30, 'b');  // KadInName, shortened when listed
  testing_support::WriteFileBytes(folder.data.Path(), testing_support::DataLines(lines));
  const std::string templatePath = folder.Path("obj.doc").string();

  const FrontRun run = folder.Fill();
  EXPECT_EQ(run.status, app::kExitFilled) << run.err;
  // Each value without a place gets its own line, naming its data line, the missing bookmark and
  // the value.
  EXPECT_NE(run.err.find("objectfill: line 2: the template has no bookmark \"KadUses\" for "
                         "\"Нежилое здание\"\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("line 3: the template has no bookmark \"KadInName\" for \"" +
                         std::string(30, 'a') + std::string(10, 'b') + "...\"\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("line 9: the template has no bookmark \"Docum\""), std::string::npos);
  // Twelve is the thirteen paragraph bookmarks minus KadNumber, the only one this template has.
  // The table lines find Mp, so they are not counted.
  const std::string summary = "objectfill: 12 values of " + folder.data.PathString() +
                              " found no bookmark in " + templatePath + "\n";
  // The difference is zero only when rfind finds the summary at the very end of standard error, so
  // the summary must be the last thing printed.
  EXPECT_EQ(run.err.size() - run.err.rfind(summary), summary.size()) << run.err;
  EXPECT_NE(folder.FilledXml().find("77:01:0001001:1234"), std::string::npos);

  // --force is needed because the first run left obj.filled.docx. --strict turns unplaced values
  // into the exit status kExitUnplaced, yet the document is still written and reported.
  const FrontRun strict = folder.Fill({"--strict", "--force"});
  EXPECT_EQ(strict.status, app::kExitUnplaced);
  EXPECT_NE(strict.err.find(summary), std::string::npos) << strict.err;
  EXPECT_NE(strict.out.find("the filled document is"), std::string::npos);

  // A complete template lists nothing, and --strict changes nothing.
  Folder complete(ObjectTemplate(true));
  // When every value finds its bookmark, --strict adds nothing and standard error is empty.
  const FrontRun clean = complete.Fill({"--strict"});
  EXPECT_EQ(clean.status, app::kExitFilled) << clean.err;
  EXPECT_EQ(clean.err, "");
}

TEST(DocxFront, TextThatXmlCannotHoldStopsTheFillNamingLineAndBookmark) {
  // Two characters that XML cannot hold, given as UTF-8 bytes. The expected message names them
  // only by their common prefix "U+FFF".
  for (const char* character : {"\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
    Folder folder(ObjectTemplate(true));
    // CRLF line ends. The third line, for KadInName, carries the character, so the first two lines
    // are placed before the fill stops.
    testing_support::WriteFileBytes(folder.data.Path(),
                                    "77:01\r\nЗдание\r\nПетров " + std::string(character) + "\r\n");
    const FrontRun run = folder.Fill({"--codepage=UTF-8"});
    EXPECT_EQ(run.status, app::kExitLayoutFailure) << run.err;
    EXPECT_NE(run.err.find("the fill stopped at line 3 of the data file"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("bookmark \"KadInName\": the text holds the character U+FFF"),
              std::string::npos)
        << run.err;
    // What was written before stays, and the document is well-formed.
    EXPECT_EQ(testing_support::RenderBody(folder.FilledXml())[1], "KadUses: Здание");
  }
}

}  // namespace

namespace {

// The main-part content types of the four package kinds. TemplateOfKind swaps one for another in
// [Content_Types].xml, and the kind test expects them in the output.
constexpr std::string_view kDocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr std::string_view kMacroDocumentType =
    "application/vnd.ms-word.document.macroEnabled.main+xml";
constexpr std::string_view kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr std::string_view kMacroTemplateType =
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";

// Only the first occurrence is replaced. An ASSERT in a void helper returns from the helper alone,
// so the calling test records the failure and goes on.
void Replace(std::string& text, std::string_view what, std::string_view with) {
  const size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  text.replace(at, what.size(), with);
}

// The object template with its main part declared as mainType and, with vba, a VBA project as
// Word stores one: the project (typed by its extension), its relationship to Word's data on it.
std::string TemplateOfKind(std::string_view mainType, bool vba) {
  std::map<std::string, std::string> parts = testing_support::ReadParts(ObjectTemplate(true));
  std::string& types = parts["[Content_Types].xml"];
  // Assumes ObjectTemplate declares its main part with kDocumentType, which the assert inside
  // Replace checks.
  Replace(types, kDocumentType, mainType);
  if (vba) {
    // The default for the .bin extension and the override for vbaData.xml are inserted before the
    // first Override, so both land inside the Types element.
    Replace(types, "<Override ",
            R"(<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>)"
            R"(<Override PartName="/word/vbaData.xml" )"
            R"(ContentType="application/vnd.ms-word.vbaData+xml"/><Override )");
    // The main part's relationships gain one to the project. The project's own relationships,
    // written below, lead on to vbaData.xml.
    Replace(parts["word/_rels/document.xml.rels"], "</Relationships>",
            R"(<Relationship Id="rId9" Type="http://schemas.microsoft.com/office/2006/)"
            R"(relationships/vbaProject" Target="vbaProject.bin"/></Relationships>)");
    // The length 15 covers the four escaped bytes and the eleven characters of " the macros".
    parts["word/vbaProject.bin"] = std::string("\xD0\xCF\x11\xE0 the macros", 15);
    parts["word/_rels/vbaProject.bin.rels"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2006/relationships/)"
        R"(wordVbaData" Target="vbaData.xml"/></Relationships>)";
    parts["word/vbaData.xml"] =
        R"(<wne:vbaSuppData xmlns:wne="http://schemas.microsoft.com/office/word/2006/wordml"/>)";
  }
  return testing_support::ZipBytes(parts);
}

// The content type that [Content_Types].xml gives the main part.
std::string MainPartType(const std::string& types) {
  // "malformed" and "none" are returned so that a failed parse or a missing entry reads as a
  // content-type mismatch in the test's message.
  pugi::xml_document dom;
  if (!dom.load_string(types.c_str())) return "malformed";
  // Only Override entries are searched; a type that came from a Default entry would read as
  // "none".
  for (pugi::xml_node entry : dom.document_element().children("Override")) {
    if (std::string_view(entry.attribute("PartName").value()) == "/word/document.xml")
      return entry.attribute("ContentType").value();
  }
  return "none";
}

// Word opens a package as the kind that its name says (a .docx, a .docm) only when its main
// part is declared so; a .docx holds no macros.
TEST(DocxFront, TheOutputIsTheKindOfDocumentItsNameSays) {
  // The three parts of a VBA project, all dropped together when macros are left out. The two
  // declaring parts are then the ones that change.
  const std::set<std::string> vbaParts = {"word/vbaProject.bin", "word/_rels/vbaProject.bin.rels",
                                          "word/vbaData.xml"};
  const std::set<std::string> declared = {"[Content_Types].xml", "word/_rels/document.xml.rels"};
  const struct {
    const char* name;
    std::string templateBytes;
    // An empty output means no --output option is given, so the document is written to
    // obj.filled.docx beside the template.
    std::string output;  // empty: beside the template
    std::string_view mainType;
    bool note;
    // changed lists the parts that must differ from the template's bytes; every other part kept
    // must be identical. dropped lists the parts that must be gone.
    std::set<std::string> changed;  // besides word/document.xml
    std::set<std::string> dropped;
  } cases[] = {
      {"macro-enabled content written as .docx", TemplateOfKind(kMacroDocumentType, true), "",
       kDocumentType, true, declared, vbaParts},
      {"macro-enabled content written as .docm",
       TemplateOfKind(kMacroDocumentType, true),
       "out.docm",
       kMacroDocumentType,
       false,
       {},
       {}},
      {"a macro-enabled template written as .DOCM",
       TemplateOfKind(kMacroTemplateType, true),
       "out.DOCM",
       kMacroDocumentType,
       false,
       {"[Content_Types].xml"},
       {}},
      {"a template written as .docx",
       TemplateOfKind(kTemplateType, false),
       "",
       kDocumentType,
       false,
       {"[Content_Types].xml"},
       {}},
      {"a document written as .dotx",
       TemplateOfKind(kDocumentType, false),
       "out.dotx",
       kTemplateType,
       false,
       {"[Content_Types].xml"},
       {}},
      {"a document written as .docx", ObjectTemplate(true), "", kDocumentType, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder(c.templateBytes);
    // The kind follows the output's extension, case-insensitively: ".DOCM" keeps macros as ".docm"
    // does.
    const std::string output = c.output.empty() ? "obj.filled.docx" : c.output;
    const FrontRun run = folder.Fill(
        c.output.empty() ? std::vector<std::string>{}
                         : std::vector<std::string>{"--output=" + folder.Path(output).string()});
    EXPECT_EQ(run.status, app::kExitFilled) << run.err;
    // Only macro content written to a .docx prints this note, and standard error must hold nothing
    // else.
    const std::string note =
        "objectfill: note: the template's macros (its VBA project) are left "
        "out of " +
        folder.Path(output).string() + ", as a .docx holds none; --output=PATH.docm keeps them\n";
    EXPECT_EQ(run.err, c.note ? note : "");

    const std::string filled = testing_support::ReadFileBytes(folder.Path(output));
    const std::map<std::string, std::string> parts = testing_support::ReadParts(filled);
    EXPECT_EQ(MainPartType(parts.at("[Content_Types].xml")), c.mainType);
    EXPECT_NE(testing_support::RenderBody(parts.at("word/document.xml")).front().find("77:01"),
              std::string::npos);
    // Every other part as the template has it, byte for byte; what is left out is left out
    // whole, declarations and relationships too.
    const auto before = testing_support::CompressedParts(c.templateBytes);
    const auto after = testing_support::CompressedParts(filled);
    for (const auto& [name, bytes] : before) {
      if (name == "word/document.xml") continue;
      if (c.dropped.count(name) != 0) {
        EXPECT_EQ(after.count(name), 0u) << name;
      } else if (c.changed.count(name) == 0) {
        EXPECT_TRUE(after.count(name) != 0 && after.at(name) == bytes) << name;
      } else {
        EXPECT_TRUE(after.count(name) != 0 && after.at(name) != bytes) << name;
      }
    }
    // The count check shows the output adds no part: it holds exactly the template's parts minus
    // the dropped ones.
    EXPECT_EQ(after.size() + c.dropped.size(), before.size());
    if (!c.dropped.empty()) {
      // When the project is dropped, the declarations must name nothing with "vba" and must still
      // declare the styles part, so they were edited, not emptied.
      for (const char* declaration : {"[Content_Types].xml", "word/_rels/document.xml.rels"}) {
        const std::string& xml = parts.at(declaration);
        EXPECT_EQ(xml.find("vba"), std::string::npos) << xml;
        EXPECT_NE(xml.find("styles"), std::string::npos) << xml;
      }
    }
  }
}

}  // namespace
