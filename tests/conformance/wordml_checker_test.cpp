// The conformance checker: each rule catches what breaks it, keeps quiet on what the schema
// allows, and counts only what the template did not already break.
#include "tests/conformance/wordml_checker.h"

#include <gtest/gtest.h>

#include "tests/support/docx_fixture.h"

namespace {

using testing_support::DocxBytes;
using testing_support::ZipBytes;
using Faults = std::vector<std::string>;

std::string R(const std::string& rPr, const std::string& text = "x") {
  return "<w:r>" + rPr + "<w:t>" + text + "</w:t></w:r>";
}
std::string P(const std::string& content) {
  return "<w:p>" + content + "</w:p>";
}
std::string Row(const std::string& content) {
  return "<w:tbl><w:tr>" + content + "</w:tr></w:tbl>";
}
std::string Cell(const std::string& content) {
  return "<w:tc>" + content + "</w:tc>";
}
std::string FieldChar(const std::string& type) {
  return "<w:r><w:fldChar w:fldCharType=\"" + type + "\"/></w:r>";
}
const std::string kIns = "<w:ins w:id=\"7\" w:author=\"a\">" + R("") + "</w:ins>";
const std::string kControl = "<w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>" + P("") +
                             "</w:sdtContent></w:sdt>";

TEST(ConformanceChecker, FindsWhatTheOutputBreaks) {
  const std::string main = "word/document.xml: ";
  const struct {
    const char* name;
    std::string templateBody, outputBody;
    Faults faults;
  } cases[] = {
      {"run properties: another namespace after every w: element",
       P(R("<w:rPr><w:b/><w14:ligatures w14:val=\"none\"/></w:rPr>")),
       P(R("<w:rPr><w:b/><w14:ligatures w14:val=\"none\"/><w:vertAlign w:val=\"subscript\"/>"
           "</w:rPr>")),
       {main + "w:rPr: w:vertAlign after w14:ligatures"}},
      {"run properties in schema order, a paragraph mark's revision first",
       "",
       P("<w:pPr><w:rPr><w:ins w:id=\"1\" w:author=\"a\"/><w:b/><w:sz w:val=\"20\"/>"
         "<w:vertAlign w:val=\"subscript\"/></w:rPr></w:pPr>"),
       {}},
      {"paragraph properties",
       "",
       P("<w:pPr><w:jc w:val=\"center\"/><w:pStyle w:val=\"a\"/></w:pPr>"),
       {main + "w:pPr: w:pStyle after w:jc"}},
      {"cell properties",
       "",
       Row(Cell("<w:tcPr><w:vMerge/><w:tcW w:w=\"1\"/></w:tcPr>" + P(""))),
       {main + "w:tcPr: w:tcW after w:vMerge"}},
      {"row properties: the own ones in any order, the revision after them",
       "",
       Row("<w:trPr><w:trHeight w:val=\"1\"/><w:cantSplit/><w:del w:id=\"1\" w:author=\"a\"/>"
           "<w:jc w:val=\"left\"/></w:trPr>" +
           Cell(P(""))),
       {main + "w:trPr: w:jc after w:del"}},
      {"properties first in a paragraph, a run, a row",
       "",
       P(R("") + "<w:pPr/>") + P("<w:r><w:t>a</w:t><w:rPr/></w:r>") +
           Row(Cell(P("")) + "<w:trPr/>"),
       {main + "w:p: w:pPr after w:r", main + "w:r: w:rPr after w:t",
        main + "w:tr: w:trPr after w:tc"}},
      {"a cell ends with a paragraph; marks after it and content controls count through",
       "",
       Row(Cell(P("") + "<w:tbl/>") + Cell("<w:tcPr/>") +
           Cell(P("") + "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:bookmarkEnd w:id=\"1\"/>") +
           Cell(kControl)),
       {main + "w:tc ends with w:tbl, not with a paragraph", main + "w:tc holds no paragraph"}},
      {"a row holds a cell, also inside a content control",
       "",
       Row("<w:trPr/>") + Row("<w:sdt><w:sdtContent>" + Cell(P("")) + "</w:sdtContent></w:sdt>"),
       {main + "w:tr holds no cell"}},
      {"bookmarks: unique ids and names, each start with its end after it",
       "",
       P("<w:bookmarkStart w:id=\"1\" w:name=\"a\"/><w:bookmarkEnd w:id=\"1\"/>"
         "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:bookmarkEnd w:id=\"2\"/>"
         "<w:bookmarkEnd w:id=\"3\"/><w:bookmarkStart w:id=\"3\" w:name=\"b\"/>"
         "<w:bookmarkStart w:id=\"4\" w:name=\"c\"/>"),
       {main + "bookmark 1 starts 2 times", main + "bookmark 2 ends but never starts",
        main + "bookmark 3 ends before it starts", main + "bookmark 4 starts but never ends",
        main + "bookmark name b used 2 times"}},
      {"revision and content control ids stay unique",
       P(kIns) + kControl,
       P(kIns) + kControl + P(kIns) + kControl,
       {main + "content control id 5 used 2 times", main + "revision id 7 used 2 times"}},
      {"a comment keeps its range and its reference together",
       "",
       P("<w:commentRangeStart w:id=\"1\"/>" + R("") + "<w:commentRangeEnd w:id=\"1\"/>") +
           P("<w:commentRangeStart w:id=\"2\"/>" + R("") +
             "<w:r><w:commentReference w:id=\"2\"/></w:r>"),
       {main + "comment 1 has a range but no reference",
        main + "comment range 2 starts but never ends"}},
      {"fields balanced, nested ones too",
       "",
       P(FieldChar("begin") + FieldChar("begin") + FieldChar("separate") + FieldChar("end") +
         FieldChar("separate") + FieldChar("end")) +
           P(FieldChar("begin") + FieldChar("separate") + FieldChar("separate")) +
           P(FieldChar("end") + FieldChar("end")),
       {main + "field: end without begin", main + "field: two separates"}},
      {"a field left open", "", P(FieldChar("begin") + R("")), {main + "field: begin without end"}},
      {"blanks at a text's edges need xml:space",
       "",
       P("<w:r><w:t> a</w:t><w:t xml:space=\"preserve\">b </w:t><w:t>c d</w:t></w:r>"),
       {main + "w:t \" a\" has blanks at its edges but no xml:space=\"preserve\""}},
      {"deleted text is w:delText, inside the deletion only",
       "",
       P("<w:del w:id=\"1\" w:author=\"a\"><w:r><w:t>x</w:t></w:r></w:del>"
         "<w:r><w:delText>y</w:delText></w:r>"),
       {main + "w:delText outside a deletion", main + "w:t inside a deletion"}},
      {"a text box's fallback copy reads like its choice",
       P("<w:r><mc:AlternateContent><mc:Choice>" + R("", "a") + "</mc:Choice><mc:Fallback>" +
         R("", "a") + "</mc:Fallback></mc:AlternateContent></w:r>"),
       P("<w:r><mc:AlternateContent><mc:Choice>" + R("", "ab") + "</mc:Choice><mc:Fallback>" +
         R("", "a") + "</mc:Fallback></mc:AlternateContent></w:r>"),
       {main + "mc:AlternateContent: the text of the fallback differs from the choice"}},
      {"w14:paraId unique",
       "",
       "<w:p w14:paraId=\"1A\"/><w:p w14:paraId=\"1A\"/>",
       {"w14:paraId 1A used 2 times"}},
      {"only what the template did not already break",
       P(R("<w:rPr><w:sz w:val=\"2\"/><w:b/></w:rPr>")) + Row(Cell("<w:tbl/>")) +
           "<w:p w14:paraId=\"1A\"/><w:p w14:paraId=\"1A\"/>",
       P(R("<w:rPr><w:sz w:val=\"2\"/><w:b/></w:rPr>")) + Row(Cell("<w:tbl/>")) +
           Row(Cell("<w:tbl/>")) + "<w:p w14:paraId=\"1A\"/><w:p w14:paraId=\"1A\"/>",
       {}},
      {"malformed XML", "", "<w:p>", {main + "not well-formed XML: Start-end tags mismatch"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        testing_support::ConformanceFaults(DocxBytes(c.templateBody), DocxBytes(c.outputBody)),
        c.faults)
        << c.name;
  }
}

TEST(ConformanceChecker, OnlyTheStoriesMayChangeAndTheRelationshipsNameThem) {
  const std::string rootRels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/word/document2.xml"/>)"
      R"(</Relationships>)";
  const std::string mainRels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="../word/./header1.xml"/>)"
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="header9.xml" TargetMode="External"/>)"
      R"(</Relationships>)";
  const conformance::Parts before = {{"_rels/.rels", rootRels},
                                     {"word/_rels/document2.xml.rels", mainRels},
                                     {"word/document2.xml", "<w:document/>"},
                                     {"word/header1.xml", "<w:hdr/>"},
                                     {"word/styles.xml", "<w:styles/>"},
                                     {"word/media/a.png", "PNG"}};
  EXPECT_EQ(conformance::StoryParts(before),
            (std::vector<std::string>{"word/document2.xml", "word/header1.xml"}));

  conformance::Parts after = before;
  after["word/document2.xml"] = "<w:document><w:body/></w:document>";
  after["word/header1.xml"] = "<w:hdr><w:p/></w:hdr>";
  EXPECT_EQ(conformance::NewFaults(before, after), Faults{});

  after["word/styles.xml"] = "<w:styles></w:styles>";
  after.erase("word/media/a.png");
  after["word/document.xml"] = "<w:document/>";
  after["word/header1.xml"] = "<w:hdr><w:p><w:r><w:t> x</w:t></w:r></w:p></w:hdr>";
  EXPECT_EQ(conformance::NewFaults(before, after),
            (Faults{"part word/media/a.png is missing", "part word/styles.xml changed",
                    "part word/document.xml is new",
                    "word/header1.xml: w:t \" x\" has blanks at its edges but no "
                    "xml:space=\"preserve\""}));
  EXPECT_EQ(conformance::NewFaults({{"a.xml", "<a/>"}}, {{"a.xml", "<a/>"}}),
            Faults{"the template names no main document part"});
  EXPECT_TRUE(testing_support::ConformanceFaults(ZipBytes(before), ZipBytes(before)).empty());
}

}  // namespace
