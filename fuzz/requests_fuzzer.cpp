// A sequence of Word requests, chosen by the input, against a small template in the embedded
// engine: every request of the seam with arguments from the input, then the document saved and
// its main part read back. The same sequence runs twice, with rows added at a table's end held
// compactly and as XML at once: both must answer alike and write the same document.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "backends/docx/docx_word.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/docx_fixture.h"
#include "text/code_page.h"

namespace {

namespace fs = std::filesystem;
using fuzzing::FuzzInput;
using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::Paragraph;
using testing_support::TextRun;

std::string Cell(const std::string& content, const std::string& tcPr = "") {
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + tcPr + "</w:tcPr>" + content +
         "</w:tc>";
}

// Bookmarks between paragraphs, around runs, in cells and around a table, in a tracked
// insertion and in a content control that shows its placeholder; a merged cell, a nested table,
// a hyperlink, a content control and a cell in a checkbox control; three tables.
std::string TemplateBody() {
  const std::string bold = "<w:b/>";
  return BookmarkStart(1, "Mp") + BookmarkEnd(1) + "<w:tbl><w:tblPr/><w:tr>" +
         Cell(Paragraph(TextRun("№", bold))) + Cell(Paragraph(TextRun("S", bold))) +
         Cell(Paragraph(TextRun("dS", bold) + BookmarkStart(2, "Cell") + BookmarkEnd(2))) +
         "</w:tr><w:tr>" + Cell(Paragraph(TextRun("1")), "<w:gridSpan w:val=\"2\"/>") +
         Cell("<w:tbl><w:tr>" + Cell(Paragraph(TextRun("in"))) + "</w:tr></w:tbl>" +
              Paragraph("")) +
         "</w:tr></w:tbl>" +
         Paragraph(TextRun("Объект ") + BookmarkStart(3, "B") + TextRun("old") + BookmarkEnd(3) +
                   "<w:hyperlink>" + TextRun("link") + "</w:hyperlink>") +
         Paragraph("<w:sdt><w:sdtPr/><w:sdtContent>" + BookmarkStart(4, "Docum") +
                   TextRun("control") + BookmarkEnd(4) + "</w:sdtContent></w:sdt>") +
         BookmarkStart(5, "Around") + "<w:tbl><w:tr>" + Cell(Paragraph(TextRun("a"))) +
         Cell(Paragraph("", "<w:jc w:val=\"center\"/>")) + "</w:tr></w:tbl>" + BookmarkEnd(5) +
         Paragraph("<w:ins w:id=\"20\" w:author=\"A\">" + TextRun("a") + BookmarkStart(6, "Ins") +
                   TextRun("new") + BookmarkEnd(6) + TextRun("z") + "</w:ins>") +
         Paragraph(
             "<w:sdt><w:sdtPr><w:id w:val=\"21\"/><w:showingPlcHdr/></w:sdtPr><w:sdtContent>" +
             TextRun("Click here") + BookmarkStart(7, "Shown") + BookmarkEnd(7) +
             "</w:sdtContent></w:sdt>") +
         "<w:tbl><w:tr>" + Cell(Paragraph(TextRun("c"))) +
         "<w:sdt><w:sdtPr><w:id w:val=\"22\"/><w14:checkbox/></w:sdtPr><w:sdtContent>" +
         Cell(Paragraph(TextRun("\u2610"))) + "</w:sdtContent></w:sdt></w:tr></w:tbl>" +
         Paragraph(TextRun("end"));
}

const text::CodePage& Utf8() {
  static const text::CodePage codePage("UTF-8");
  return codePage;
}

struct Files {
  Files() {
    const fs::path shm = "/dev/shm";
    folder = (fs::exists(shm) ? shm : fs::temp_directory_path()) /
             ("requests-fuzzer-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    templ = (folder / "plan.doc").string();
    output = (folder / "plan.filled.docx").string();
    testing_support::WriteFileBytes(templ, testing_support::DocxBytes(TemplateBody()));
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
  std::string templ;
  std::string output;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

const std::vector<std::u16string>& Names() {
  static const std::vector<std::u16string> names = {u"Mp",     u"B",  u"Docum", u"Cell", u"Around",
                                                    u"around", u"мп", u"",      u"Ins",  u"Shown"};
  return names;
}

// One request from the input; what it answers or raises, as text.
std::string Request(word::DocxWord& word, FuzzInput& in) {
  const uint8_t kind = in.Byte() % 14;
  try {
    switch (kind) {
      case 0:
        return word.BookmarksExists(in.Name(Names())) ? "true" : "false";
      case 1: {
        const std::u16string name = in.Name(Names());
        word.BookmarkRangeInsertAfter(name, in.Text());
        break;
      }
      case 2:
        word.BookmarkSelect(in.Name(Names()));
        break;
      case 3:
        return std::to_string(word.TableRowsCount(in.Number()));
      case 4: {
        const int32_t table = in.Number();
        const int32_t row = in.Number();
        word.TableCellSelect(table, row, in.Number());
        break;
      }
      case 5:
      case 6:
        word.SelectionTypeText(in.Text());
        break;
      case 7:
        word.SelectionInsertRowsBelow(in.Count());
        break;
      case 8:
        word.SelectionInsertRows(in.Count());
        break;
      case 9: {
        const int32_t unit = in.Byte() < 224 ? word::wdCharacter : in.Number();
        word.SelectionMoveRight(unit, in.Number());
        break;
      }
      case 10:
        word.SelectionEndKey(in.Byte() < 224 ? word::wdLine : in.Number());
        break;
      case 11:
        word.SelectionCollapse(in.Number());
        break;
      case 12:
        word.SelectionFontSubscript(in.Number());
        break;
      case 13:
        word.ActiveDocumentActivate();
        break;
    }
  } catch (const word::WordError& e) {
    return std::string("refused: ") + e.what();
  }
  return "done";
}

void RequireWellFormed(const std::string& xml, const char* what) {
  pugi::xml_document dom;
  const pugi::xml_parse_result result = dom.load_buffer(xml.data(), xml.size());
  if (!result) {
    std::fprintf(stderr, "%s is not well-formed: %s at %zu\n", what, result.description(),
                 static_cast<size_t>(result.offset));
    std::abort();
  }
}

struct Run {
  std::vector<std::string> answers;
  std::string xml;
};

Run RunSequence(const uint8_t* data, size_t size, bool compact) {
  const Files& files = TheFiles();
  word::DocxWord word(Utf8());
  word.Connect();
  word.DocumentsOpen(text::Utf8ToUtf16(files.templ));
  word.SetCompactRows(compact);
  FuzzInput in(data, size);
  Run run;
  while (!in.Empty()) run.answers.push_back(Request(word, in));
  run.xml = word.DocumentXml();
  RequireWellFormed(run.xml, "the document");
  if (compact) {
    word.Save(files.output, true);
    const auto parts = testing_support::ReadParts(testing_support::ReadFileBytes(files.output));
    RequireWellFormed(parts.at("word/document.xml"), "the saved document");
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Run compact = RunSequence(data, size, true);
  const Run xml = RunSequence(data, size, false);
  if (compact.answers != xml.answers || compact.xml != xml.xml) {
    for (size_t i = 0; i < compact.answers.size() && i < xml.answers.size(); ++i) {
      if (compact.answers[i] != xml.answers[i]) {
        std::fprintf(stderr, "request %zu: compact rows answer \"%s\", XML rows \"%s\"\n", i,
                     compact.answers[i].c_str(), xml.answers[i].c_str());
      }
    }
    std::fprintf(stderr, "the compact rows and the XML rows wrote different documents\n");
    std::abort();
  }
  return 0;
}
