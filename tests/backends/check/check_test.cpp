// --check: the fill against the template's read-only view reports what would not land, writes
// nothing, and ends with whether every value would find its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "app/exit_status.h"
#include "layouts/flat/flat_layout.h"
#include "layouts/house/house_layout.h"
#include "layouts/object/object_layout.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/front_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::Cp1251;
using testing_support::FrontRun;
using testing_support::Paragraph;
using testing_support::RunFront;
using testing_support::TextRun;

const app::Program kHouseFill{"housefill", &layouts::house::FillHouseDocument, true};
const app::Program kFlatFill{"flatfill", &layouts::flat::FillFlatDocument, true};
const app::Program kObjectFill{"objectfill", &layouts::object::FillObjectDocument, false};

// The lines of a data file, as its bytes have them.
std::vector<std::string> FileLines(const std::string& path) {
  const std::string bytes = testing_support::ReadFileBytes(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of the house data file of the tests (Windows-1251).
std::vector<std::string> HouseLines() {
  return FileLines(std::string(FILL_TEST_DATA_DIR) + "/house.txt");
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The bookmarks Date1, Date2 and ViewWork, and tables 1 to 3 whose single rows have 2, 4 and
// 9 cells: section #3 types 6 columns into table 2, and tables 4 and 6 are not there.
std::string GappyHouseTemplate() {
  std::string body;
  int id = 1;
  for (const char* name : {"Date1", "Date2", "ViewWork"}) {
    body += Paragraph(TextRun(name) + BookmarkStart(id, name) + BookmarkEnd(id));
    ++id;
  }
  for (int cells : {2, 4, 9}) {
    body += "<w:tbl><w:tr>";
    for (int c = 0; c < cells; ++c) body += "<w:tc><w:p/></w:tc>";
    body += "</w:tr></w:tbl><w:p/>";
  }
  return testing_support::DocxBytes(body);
}

struct Folder {
  Folder(const std::vector<std::string>& lines, const std::string& templateBytes)
      : data("house.txt", Joined(lines)), templateBytes(templateBytes) {
    if (!templateBytes.empty()) testing_support::WriteFileBytes(Path("house.doc"), templateBytes);
  }
  fs::path Path(const std::string& name) const { return data.Path().parent_path() / name; }
  FrontRun Check() const { return RunFront(kHouseFill, {"--check", data.PathString()}); }
  // Nothing beside the data file and the template, which is as it was.
  void ExpectNothingWritten() const {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data.Path().parent_path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, templateBytes.empty() ? 1u : 2u);
    if (!templateBytes.empty()) {
      EXPECT_EQ(testing_support::ReadFileBytes(Path("house.doc")), templateBytes);
    }
  }
  testing_support::TempFile data;
  std::string templateBytes;
};

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(Check, ReportsMissingBookmarksTablesCellsAndDroppedPieces) {
  std::vector<std::string> lines = HouseLines();
  const auto section3 = std::find(lines.begin(), lines.end(), "#3");
  ASSERT_NE(section3, lines.end());
  const long rowLine = section3 - lines.begin() + 2;
  *(section3 + 1) = "1;2;3;4;5;6;7;" + Cp1251("д") + "8";
  lines.insert(section3 + 2, "a;b;c;d;e;f");
  // The data file's texts are shown in the console's character set (UTF-8 here), a byte that
  // Windows-1251 does not define marked.
  lines[3] = Cp1251("Иванов") + "\x98";
  const Folder folder(lines, GappyHouseTemplate());

  const FrontRun run = folder.Check();
  EXPECT_EQ(run.status, app::kExitCheckFound) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string at = "line " + std::to_string(rowLine) + ": ";
  for (const std::string& expected : {
           std::string("line 4: the template has no bookmark \"KadUses\" for \"Иванов<0x98>\"\n"),
           at + "table 2, row 1, column 5 is beyond the cells of its row\n",
           at + "table 2, row 1, column 6 is beyond the cells of its row\n",
           at + "the row pieces beyond the columns of table 2 would be dropped: \"7;д8\"\n",
           std::string("the template has no table 4\n"),
           std::string("the template has no table 6\n"),
           std::string("the template has no bookmark \"Char1\""),
       }) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // Each gap once, however many rows meet it.
  EXPECT_EQ(Occurrences(run.out, "is beyond the cells of its row"), 2u) << run.out;
  EXPECT_EQ(Occurrences(run.out, "the template has no table 4"), 1u) << run.out;
  const std::string verdict = "not every value of " + folder.data.PathString() +
                              " would find its place in " + folder.Path("house.doc").string() +
                              "\n";
  EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), verdict.size())), verdict);
  folder.ExpectNothingWritten();
}

TEST(Check, NamesWhereTheFillWouldStopOrTheDataEnds) {
  std::vector<std::string> badInteger = HouseLines();
  badInteger[2] = Cp1251("один");
  const std::vector<std::string> all = HouseLines();
  const std::vector<std::string> heading(all.begin(), all.begin() + 19);
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string finding;
  } cases[] = {
      {"an integer line that is not one", badInteger,
       "line 3: the fill would stop here: 'один' is not a valid integer value\n"},
      {"the data ends before the first section", heading,
       "the data ends early, before section #3\n"},
  };
  for (const auto& c : cases) {
    const Folder folder(c.lines, GappyHouseTemplate());
    const FrontRun run = folder.Check();
    EXPECT_EQ(run.status, app::kExitCheckFound) << c.name << ": " << run.err;
    EXPECT_NE(run.out.find(c.finding), std::string::npos) << c.name << ":\n" << run.out;
    EXPECT_NE(run.out.find("not every value of"), std::string::npos) << c.name;
    folder.ExpectNothingWritten();
  }
}

TEST(Check, FilesThatCannotBeReadKeepTheirStatus) {
  const Folder noTemplate(HouseLines(), "");
  const FrontRun a = noTemplate.Check();
  EXPECT_EQ(a.status, app::kExitTemplate);
  EXPECT_EQ(a.err, "housefill: cannot read the template " + noTemplate.Path("house.doc").string() +
                       ": it does not exist or cannot be opened\n");
  EXPECT_EQ(a.out, "");

  const Folder noData(HouseLines(), GappyHouseTemplate());
  fs::remove(noData.data.Path());
  const FrontRun b = noData.Check();
  EXPECT_EQ(b.status, app::kExitDataFile);
  EXPECT_NE(b.err.find("File not found"), std::string::npos) << b.err;
}

// The check and the fill on the same pairs: a refusal in the report exactly where the fill
// stops.

// A table row of cells; the cell at mergedColumn (from 1) has the vertical merge given
// (" w:val=\"restart\"" for the upper part, "" for the lower).
std::string Row(int cells, int mergedColumn = 0, const std::string& merge = "") {
  std::string row = "<w:tr>";
  for (int c = 1; c <= cells; ++c) {
    const std::string tcPr = c == mergedColumn ? "<w:tcPr><w:vMerge" + merge + "/></w:tcPr>" : "";
    row += "<w:tc>" + tcPr + "<w:p/></w:tc>";
  }
  return row + "</w:tr>";
}

std::string Table(const std::string& rows) {
  return "<w:tbl>" + rows + "</w:tbl><w:p/>";
}

const std::string kRestart = " w:val=\"restart\"";

// Tables 1 to 3 of the house document, the last row of table 2 the lower part of a vertical
// merge in column 2; before them, what heading goes first.
std::string MergedLastRowHouse(const std::string& heading = "") {
  return testing_support::DocxBytes(heading + Table(Row(2)) +
                                    Table(Row(6, 2, kRestart) + Row(6, 2, "")) + Table(Row(9)));
}

constexpr const char* kObjectBookmarks[] = {
    "KadNumber", "KadUses", "KadInName",  "KadInAtestat", "KadInTel",   "KadInAdres", "KadInNameS",
    "Date1",     "Docum",   "Conclusion", "KadInNReg",    "KadInSNILS", "KadInSRO"};

// The object template: a paragraph for each bookmark and Mp in the second cell of a table, save
// the bookmarks that shaped makes otherwise; header, if given, is the content of a header.
std::string ObjectTemplate(
    const std::map<std::string, std::function<std::string(int id, const std::string&)>>& shaped =
        {},
    const std::string& header = "") {
  std::string body;
  int id = 1;
  const auto place = [&](const std::string& name, const std::string& plain) {
    const auto shape = shaped.find(name);
    body += shape == shaped.end() ? plain : shape->second(id, name);
    ++id;
  };
  for (const char* name : kObjectBookmarks) {
    place(name,
          Paragraph(TextRun(std::string(name) + ": ") + BookmarkStart(id, name) + BookmarkEnd(id)));
  }
  place("Mp", "<w:tbl><w:tr><w:tc>" + Paragraph(TextRun("Точка")) + "</w:tc><w:tc>" +
                  Paragraph(TextRun("Площадь") + BookmarkStart(id, "Mp") + BookmarkEnd(id)) +
                  "</w:tc></w:tr>" + Row(2) + "</w:tbl><w:p/>");
  return testing_support::DocxBytesWithHeader(body, header);
}

std::string StartOnly(int id, const std::string& name) {
  return Paragraph(TextRun(name + ": ") + BookmarkStart(id, name));
}
std::string Left(int, const std::string&) {
  return "";
}
std::string InPlainParagraph(int id, const std::string& name) {
  return Paragraph(TextRun("Площадь") + BookmarkStart(id, name) + BookmarkEnd(id));
}
std::string AcrossCells(int id, const std::string& name) {
  return "<w:tbl><w:tr><w:tc>" + Paragraph(BookmarkStart(id, name) + TextRun("a")) +
         "</w:tc><w:tc>" + Paragraph(TextRun("b") + BookmarkEnd(id)) + "</w:tc></w:tr></w:tbl>";
}

// A bundled example's data file and template.
std::vector<std::string> ExampleLines(const std::string& kind) {
  return FileLines(std::string(FILL_EXAMPLES_DIR) + "/" + kind + "/" + kind + ".txt");
}

std::string ExampleTemplate(const std::string& kind) {
  return testing_support::ReadFileBytes(std::string(FILL_EXAMPLES_DIR) + "/" + kind + "/" + kind +
                                        ".doc");
}

// A data file and its template in a folder of their own.
struct Pair {
  const app::Program& program;
  testing_support::TempFile data;
  std::vector<std::string> flag;

  Pair(const app::Program& program, const std::vector<std::string>& lines,
       const std::string& templateBytes)
      : program(program),
        data(std::string("plan.txt"), Joined(lines)),
        flag(program.readsOptionFlag ? std::vector<std::string>{"1"} : std::vector<std::string>{}) {
    if (!templateBytes.empty()) {
      testing_support::WriteFileBytes(data.Path().parent_path() / "plan.doc", templateBytes);
    }
  }
  FrontRun Run(std::vector<std::string> options) const {
    options.push_back(data.PathString());
    options.insert(options.end(), flag.begin(), flag.end());
    return RunFront(program, options);
  }
  FrontRun Check() const { return Run({"--check"}); }
  FrontRun Fill() const {
    return Run({"--engine=docx", "--strict",
                "--output=" + (data.Path().parent_path() / "out.docx").string()});
  }
};

// The lines of text that contain what.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line.find(what) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// What a fill or a check tells of one pair, in the same terms: where the fill stops and on
// what, where the data ends early, and what finds no place or fails its check before the stop.
struct Told {
  std::optional<std::pair<std::string, std::string>> stop;  // the data line and the cause
  std::optional<std::string> earlyEnd;                      // the data line
  std::vector<std::string> findings;  // "line N: ...", as the fill words them, sorted
};

// The text after the prefix when line starts with it.
std::optional<std::string> After(const std::string& line, const std::string& prefix) {
  if (!line.starts_with(prefix)) return std::nullopt;
  return line.substr(prefix.size());
}

// The data line that begins text ("15: ..." -> "15"), and what follows the ": ".
std::pair<std::string, std::string> LineAndRest(const std::string& text) {
  const size_t colon = text.find(": ");
  return {text.substr(0, colon), colon == std::string::npos ? "" : text.substr(colon + 2)};
}

// The fill's standard error: "PROGRAM: line N: ..." for each value without a place and each
// failing particular, and the stop or the early end.
Told FillTold(const FrontRun& fill, const std::string& program, const std::string& dataPath) {
  Told told;
  const std::string stopped = "the fill stopped at line ";
  const std::string reading = " (reading line ";
  for (const std::string& line : LinesWith(fill.err, "")) {
    const std::optional<std::string> text = After(line, program + ": ");
    if (!text) continue;
    if (text->starts_with("line ")) {
      told.findings.push_back(*text);
    } else if (const auto rest = After(*text, stopped)) {
      const std::string of = " of the data file " + dataPath + ": ";
      const size_t at = rest->find(of);
      if (at != std::string::npos)
        told.stop = {{rest->substr(0, at), rest->substr(at + of.size())}};
    } else if (const size_t at = text->rfind(reading); at != std::string::npos) {
      const std::string where = text->substr(at + reading.size());
      told.stop = {{where.substr(0, where.find(' ')), text->substr(0, at)}};
    } else if (const auto note = After(*text, "note: the fill ended at line ")) {
      told.earlyEnd = note->substr(0, note->find(' '));
    }
  }
  std::sort(told.findings.begin(), told.findings.end());
  return told;
}

// The check's report, up to the first place where the fill would stop. A table or a cell that
// the template lacks is part of that stop, as the fill meets it.
Told CheckTold(const FrontRun& check) {
  Told told;
  const std::string would = "the fill would stop here: ";
  for (const std::string& line : LinesWith(check.out, "")) {
    const std::optional<std::string> text = After(line, "line ");
    if (!text) continue;
    const auto [number, finding] = LineAndRest(*text);
    if (finding.starts_with(would)) {
      told.stop = {{number, finding.substr(would.size())}};
      // So is a bookmark that the template lacks where the fill asks for it without asking
      // whether it is there.
      const std::string bookmark = told.stop->second.substr(0, told.stop->second.find(':'));
      if (!told.findings.empty() &&
          told.findings.back() == "line " + number + ": the template has no " + bookmark) {
        told.findings.pop_back();
      }
      break;
    }
    if (finding.starts_with("the data ends early")) {
      if (!told.earlyEnd) told.earlyEnd = number;
    } else if (!finding.starts_with("the template has no table ") &&
               finding.find(" is beyond the cells of its row") == std::string::npos) {
      std::string said = line;
      const std::string wouldBe = " would be dropped: ";
      if (const size_t at = said.find(wouldBe); at != std::string::npos) {
        said.replace(at, wouldBe.size(), " are dropped: ");
      }
      told.findings.push_back(said);
    }
  }
  std::sort(told.findings.begin(), told.findings.end());
  return told;
}

struct AgreementCase {
  std::string name;
  const app::Program& program;
  std::vector<std::string> lines;
  std::string templateBytes;  // empty: no template
  // The fill's status, and a part of the message it stops or fails on, when the case knows it.
  std::optional<int> status = std::nullopt;
  std::string stop = "";
  bool withoutDataFile = false;
};

// The fill (with --strict) and the check on one pair say the same: the same failure of a file,
// the same stop on the same line with the same message (status 5 makes the check's 1, a failing
// data file its 4), the same early end, and the same values without a place and particulars
// that fail, up to the stop. What the check finds after it the fill never meets.
// What the pairs made the fill say, to show that they reach every kind of finding.
enum class Said { kTemplate, kDataFile, kStop, kEarlyEnd, kNoBookmark, kDropped, kParticular };

std::set<Said> ExpectAgreement(const AgreementCase& c) {
  const Pair pair(c.program, c.lines, c.templateBytes);
  if (c.withoutDataFile) fs::remove(pair.data.Path());
  const FrontRun fill = pair.Fill();
  const FrontRun check = pair.Check();
  if (c.status) {
    EXPECT_EQ(fill.status, *c.status) << fill.err;
  }
  if (fill.status == app::kExitTemplate || !fs::exists(pair.data.Path())) {
    EXPECT_EQ(check.status, fill.status) << check.out << check.err;
    EXPECT_EQ(check.err, fill.err);
    EXPECT_NE(fill.err.find(c.stop), std::string::npos) << fill.err;
    EXPECT_EQ(check.out, "");
    return {fill.status == app::kExitTemplate ? Said::kTemplate : Said::kDataFile};
  }
  const Told filled = FillTold(fill, c.program.name, pair.data.PathString());
  const Told checked = CheckTold(check);
  std::set<Said> said;
  for (const std::string& finding : filled.findings) {
    said.insert(finding.find(": the template has no bookmark ") != std::string::npos
                    ? Said::kNoBookmark
                : finding.find(" are dropped: ") != std::string::npos ? Said::kDropped
                                                                      : Said::kParticular);
  }
  EXPECT_EQ(checked.stop, filled.stop) << check.out << "\n" << fill.err;
  EXPECT_EQ(checked.findings, filled.findings) << check.out << "\n" << fill.err;
  if (filled.stop) {
    EXPECT_NE(filled.stop->second.find(c.stop), std::string::npos) << filled.stop->second;
    EXPECT_EQ(check.status,
              fill.status == app::kExitDataFile ? app::kExitDataFile : app::kExitCheckFound)
        << fill.err;
    EXPECT_TRUE(fill.status == app::kExitLayoutFailure || fill.status == app::kExitDataFile)
        << fill.err;
    said.insert(fill.status == app::kExitDataFile ? Said::kDataFile : Said::kStop);
    return said;
  }
  if (filled.earlyEnd) said.insert(Said::kEarlyEnd);
  EXPECT_EQ(c.stop, "") << fill.err;
  EXPECT_EQ(checked.earlyEnd, filled.earlyEnd) << check.out << "\n" << fill.err;
  EXPECT_EQ(fill.status, filled.findings.empty() ? app::kExitFilled : app::kExitUnplaced)
      << fill.err;
  EXPECT_EQ(check.status,
            filled.findings.empty() && !filled.earlyEnd ? app::kExitFilled : app::kExitCheckFound)
      << check.out;
  return said;
}

const std::set<Said> kEverything = {Said::kTemplate,  Said::kDataFile,   Said::kStop,
                                    Said::kEarlyEnd,  Said::kNoBookmark, Said::kDropped,
                                    Said::kParticular};

// The bundled example of a program and the pairs made from it. Each data mutation is made at the
// lines where it tells most: the heading's first, third and last lines, each section marker and
// the line after it.
struct Example {
  const char* kind;
  const app::Program& program;
  std::vector<size_t> particularLines;  // the lines of a SNILS, INN or OGRN
};

std::string ReplacedInPart(const std::string& templateBytes, const std::string& part,
                           const std::string& what, const std::string& with) {
  std::map<std::string, std::string> parts = testing_support::ReadParts(templateBytes);
  std::string& xml = parts.at(part);
  const size_t at = xml.find(what);
  EXPECT_NE(at, std::string::npos) << part << ": " << what;
  if (at != std::string::npos) xml.replace(at, what.size(), with);
  return testing_support::ZipBytes(parts);
}

// The template without the end of a bookmark, or without the bookmark.
std::string WithoutBookmarkEnd(const std::string& templateBytes, const std::string& name,
                               bool startToo = false) {
  const std::map<std::string, std::string> parts = testing_support::ReadParts(templateBytes);
  const std::string& xml = parts.at("word/document.xml");
  const std::string start = "w:name=\"" + name + "\"";
  const size_t at = xml.find(start);
  EXPECT_NE(at, std::string::npos) << name;
  const size_t idAt = xml.rfind("w:id=\"", at) + 6;
  const std::string id = xml.substr(idAt, xml.find('"', idAt) - idAt);
  const std::string replaced = ReplacedInPart(templateBytes, "word/document.xml",
                                              "<w:bookmarkEnd w:id=\"" + id + "\"/>", "");
  if (!startToo) return replaced;
  return ReplacedInPart(replaced, "word/document.xml", start, "w:name=\"Gone" + name + "\"");
}

const std::string kLongLine(std::string((size_t{1} << 20) + 1, 'x'));

std::vector<AgreementCase> GeneratedPairs(const Example& example) {
  const std::vector<std::string> lines = ExampleLines(example.kind);
  const std::string doc = ExampleTemplate(example.kind);
  const app::Program& program = example.program;
  std::vector<AgreementCase> pairs;
  const auto add = [&](const std::string& name, std::vector<std::string> mutated,
                       std::string templateBytes, std::optional<int> status = std::nullopt,
                       const std::string& stop = "") {
    pairs.push_back({std::string(example.kind) + ": " + name, program, std::move(mutated),
                     std::move(templateBytes), status, stop});
  };
  const auto mutated = [&](const std::function<void(std::vector<std::string>&)>& edit) {
    std::vector<std::string> copy = lines;
    edit(copy);
    return copy;
  };
  std::vector<size_t> places = {0, 2, 14};
  std::vector<size_t> markers;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("#")) {
      markers.push_back(i);
      places.push_back(i);
      if (i + 1 < lines.size()) places.push_back(i + 1);
    }
  }
  for (const size_t i : places) {
    const std::string at = " at line " + std::to_string(i + 1);
    add("dropped" + at, mutated([&](auto& l) { l.erase(l.begin() + i); }), doc);
    add("duplicated" + at, mutated([&](auto& l) { l.insert(l.begin() + i, l[i]); }), doc);
    add("longer than 1 MiB" + at, mutated([&](auto& l) { l[i] = kLongLine; }), doc,
        app::kExitDataFile, "longer than 1 MiB");
    add("empty" + at, mutated([&](auto& l) { l[i].clear(); }), doc);
  }
  for (const size_t m : markers) {
    const std::string at = " at line " + std::to_string(m + 2);
    if (m + 1 < lines.size() && lines[m + 1].find(';') != std::string::npos) {
      add("two pieces more" + at, mutated([&](auto& l) { l[m + 1] += ";x;y"; }), doc);
      add("one piece only" + at,
          mutated([&](auto& l) { l[m + 1] = l[m + 1].substr(0, l[m + 1].find(';')); }), doc);
    }
    size_t next = m + 1;
    while (next < lines.size() && !lines[next].starts_with("#")) ++next;
    add("section at line " + std::to_string(m + 1) + " missing",
        mutated([&](auto& l) { l.erase(l.begin() + m, l.begin() + next); }), doc);
  }
  for (const size_t line : example.particularLines) {
    add("the particular at line " + std::to_string(line) + " mistyped",
        mutated([&](auto& l) { l[line - 1].back() ^= 1; }), doc, app::kExitUnplaced);
  }
  add("KadInSNILS without its end", lines, WithoutBookmarkEnd(doc, "KadInSNILS"),
      app::kExitLayoutFailure, "has a start but no end");
  add("KadInSNILS without its end, and a line longer than 1 MiB after it",
      mutated([&](auto& l) { l[l.size() - 2] = kLongLine; }), WithoutBookmarkEnd(doc, "KadInSNILS"),
      app::kExitLayoutFailure, "has a start but no end");
  add("no bookmark KadInTel", lines, WithoutBookmarkEnd(doc, "KadInTel", true), app::kExitUnplaced);
  add("no bookmark KadInTel, and a line longer than 1 MiB after it",
      mutated([&](auto& l) { l[l.size() - 2] = kLongLine; }),
      WithoutBookmarkEnd(doc, "KadInTel", true), app::kExitDataFile, "longer than 1 MiB");
  add("a misspelt end tag in [Content_Types].xml", lines,
      ReplacedInPart(doc, "[Content_Types].xml", "</Types>", "</Typse>"), app::kExitTemplate,
      "its [Content_Types].xml is not well-formed XML");
  return pairs;
}

// The cases of the check's own tests above and below, each as a pair.
std::vector<AgreementCase> CheckSuitePairs() {
  std::vector<std::string> house = HouseLines();
  std::vector<std::string> gappy = house;
  const auto section3 = std::find(gappy.begin(), gappy.end(), "#3");
  *(section3 + 1) = "1;2;3;4;5;6;7;8";
  gappy.insert(section3 + 2, "a;b;c;d;e;f");
  std::vector<std::string> badInteger = house;
  badInteger[2] = Cp1251("один");
  std::vector<std::string> twoMoreRows = house;
  twoMoreRows.insert(std::find(twoMoreRows.begin(), twoMoreRows.end(), "#3") + 2,
                     {"a;b;c", "d;e;f"});
  const std::vector<std::string> object = ExampleLines("object");
  const std::string headerMarks = BookmarkStart(90, "KadInName") + BookmarkEnd(90);
  const int stopped = app::kExitLayoutFailure;
  return {
      {"tables, cells and bookmarks missing, pieces dropped", kHouseFill, gappy,
       GappyHouseTemplate(), stopped,
       "table 2, row 1, column 5: The requested member of the collection does not exist. (the "
       "row has 4 cells)"},
      {"an integer line that is not one", kHouseFill, badInteger, GappyHouseTemplate(), stopped,
       "is not a valid integer value"},
      {"the data ends before the first section", kHouseFill,
       std::vector<std::string>(house.begin(), house.begin() + 19), GappyHouseTemplate(),
       app::kExitUnplaced},
      {"no template", kHouseFill, house, "", app::kExitTemplate, "cannot read the template"},
      {"no data file", kHouseFill, house, GappyHouseTemplate(), app::kExitDataFile,
       "File not found", true},
      {"a last row that is the lower part of a merge", kHouseFill, house, MergedLastRowHouse(),
       stopped, "is part of the vertically merged cell above it"},
      {"a bookmark with a start and no end, typed after", kHouseFill, house,
       MergedLastRowHouse(StartOnly(1, "Date1")), stopped, "has a start but no end"},
      {"refusals one after another", kHouseFill, twoMoreRows,
       testing_support::DocxBytes(StartOnly(1, "Date1") + Table(Row(2)) +
                                  Table(Row(6, 2, kRestart) + Row(6, 2, ""))),
       stopped, "has a start but no end"},
      {"a bookmark with a start and no end, typed over", kObjectFill, object,
       ObjectTemplate({{"KadInTel", StartOnly}}), stopped, "has a start but no end"},
      {"marks in a header with no paragraph", kObjectFill, object,
       ObjectTemplate({{"KadInName", Left}}, headerMarks), stopped, "outside any paragraph"},
      {"Mp in a plain paragraph", kObjectFill, object, ObjectTemplate({{"Mp", InPlainParagraph}}),
       stopped, "does not refer to a table"},
      {"no Mp", kObjectFill, object, ObjectTemplate({{"Mp", Left}}), stopped,
       "bookmark \"Mp\": The requested member of the collection does not exist. (the document "
       "has no bookmark of that name)"},
      {"a bookmark across table cells", kObjectFill, object,
       ObjectTemplate({{"KadInAdres", AcrossCells}}), stopped, "reaches across table cells"},
  };
}

TEST(Check, AgreesWithTheFillOnTheChecksOwnCases) {
  std::set<Said> said;
  for (const AgreementCase& c : CheckSuitePairs()) {
    SCOPED_TRACE(c.name);
    said.merge(ExpectAgreement(c));
  }
  // The particulars of the test data pass.
  std::set<Said> expected = kEverything;
  expected.erase(Said::kParticular);
  EXPECT_EQ(said, expected);
}

TEST(Check, AgreesWithTheFillOnEveryExampleAndItsMutations) {
  for (const Example& example :
       {Example{"house", kHouseFill, {15}}, Example{"flat", kFlatFill, {5, 6, 15}},
        Example{"object", kObjectFill, {12}}}) {
    std::set<Said> said = ExpectAgreement({std::string("the bundled ") + example.kind + " example",
                                           example.program, ExampleLines(example.kind),
                                           ExampleTemplate(example.kind), app::kExitFilled});
    EXPECT_EQ(said, std::set<Said>{}) << example.kind;
    for (const AgreementCase& c : GeneratedPairs(example)) {
      SCOPED_TRACE(c.name);
      said.merge(ExpectAgreement(c));
    }
    EXPECT_EQ(said, kEverything) << example.kind;
  }
}

// The fill lists the row pieces that it drops beside the values that found no bookmark, with
// the data line and the table, counts both in one summary line, and --strict makes it 7.
TEST(Check, TheFillListsTheRowPiecesItDropsAsTheCheckDoes) {
  const std::vector<std::string> house = ExampleLines("house");
  const long firstRow = std::find(house.begin(), house.end(), "#3") - house.begin() + 2;
  const struct {
    const char* name;
    std::vector<long> rowLines;  // the row lines given two pieces more
    bool withoutKadInTel;
    std::string summary;  // with %D for the data file, %T for the template
  } cases[] = {
      {"one row line",
       {firstRow},
       false,
       "the pieces of 1 row line of %D beyond the columns of its table in %T are dropped"},
      {"two row lines",
       {firstRow, firstRow + 1},
       false,
       "the pieces of 2 row lines of %D beyond the columns of their tables in %T are dropped"},
      {"a value without a bookmark, and a row line",
       {firstRow},
       true,
       "1 value of %D found no bookmark in %T, and the pieces of 1 row line beyond the columns of "
       "its table are dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = house;
    for (long row : c.rowLines) lines[static_cast<size_t>(row - 1)] += ";x;" + Cp1251("ы");
    const std::string doc = ExampleTemplate("house");
    const Pair pair(kHouseFill, lines,
                    c.withoutKadInTel ? WithoutBookmarkEnd(doc, "KadInTel", true) : doc);
    const fs::path folder = pair.data.Path().parent_path();
    std::string summary = c.summary;
    summary.replace(summary.find("%D"), 2, pair.data.PathString());
    summary.replace(summary.find("%T"), 2, (folder / "plan.doc").string());

    const FrontRun strict = pair.Fill();
    EXPECT_EQ(strict.status, app::kExitUnplaced) << strict.err;
    for (long row : c.rowLines) {
      EXPECT_NE(strict.err.find("housefill: line " + std::to_string(row) +
                                ": the row pieces beyond the columns of table 2 are dropped: "
                                "\"x;ы\"\n"),
                std::string::npos)
          << strict.err;
    }
    EXPECT_TRUE(strict.err.ends_with("housefill: " + summary + "\n")) << strict.err;
    // Without --strict the document is filled all the same, and says so.
    const FrontRun plain = pair.Run({"--force", "--output=" + (folder / "out.docx").string()});
    EXPECT_EQ(plain.status, app::kExitFilled) << plain.err;
    EXPECT_EQ(plain.err, strict.err);
    EXPECT_NE(plain.out.find("the filled document is"), std::string::npos);
  }
}

// A data file line that cannot be read, after a place where the fill would stop: the check
// names every finding in the order the fill meets them, then the failing line. Its status is
// the fill's: 1 for a stop before that line (the fill ends there with 5), 4 when the data file
// fails first.
TEST(Check, ADataFileThatFailsLaterKeepsWhatWasFoundBefore) {
  std::vector<std::string> lines = ExampleLines("house");
  lines[43] = kLongLine;
  const std::string doc = ExampleTemplate("house");
  const std::string tooLong =
      "line 44: the fill would stop here: the line is longer than 1 MiB, too long for a data "
      "file; is this a binary file?";
  const struct {
    const char* name;
    std::string templateBytes;
    std::string before;  // the report's line before the failing one
    int fill;
    int check;
  } cases[] = {
      {"a bookmark without its end", WithoutBookmarkEnd(doc, "KadInSNILS"),
       "line 15: the fill would stop here: bookmark \"KadInSNILS\": it has a start but no end in "
       "the template",
       app::kExitLayoutFailure, app::kExitCheckFound},
      {"a bookmark missing", WithoutBookmarkEnd(doc, "KadInTel", true),
       "line 10: the template has no bookmark \"KadInTel\" for \"+7 (495) 123-45-67\"",
       app::kExitDataFile, app::kExitDataFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair pair(kHouseFill, lines, c.templateBytes);
    const FrontRun check = pair.Check();
    EXPECT_EQ(check.status, c.check) << check.err;
    EXPECT_EQ(check.err, "");
    const std::string verdict = "not every value of " + pair.data.PathString() +
                                " would find its place in " +
                                (pair.data.Path().parent_path() / "plan.doc").string();
    EXPECT_EQ(check.out, c.before + "\n" + tooLong + "\n" + verdict + "\n");
    EXPECT_EQ(pair.Fill().status, c.fill);
  }
}

// What the save reads of the template is read when it is opened: a template whose content types
// are not well-formed is refused by the fill and the check alike, naming the part, and nothing is
// written.
TEST(Check, ATemplateThatTheSaveCannotWriteIsRefusedWhenOpened) {
  const Pair pair(
      kHouseFill, ExampleLines("house"),
      ReplacedInPart(ExampleTemplate("house"), "[Content_Types].xml", "</Types>", "</Typse>"));
  const std::string refusal = "housefill: the template " +
                              (pair.data.Path().parent_path() / "plan.doc").string() +
                              " is damaged: its [Content_Types].xml is not well-formed XML";
  for (const FrontRun& run : {pair.Fill(), pair.Check()}) {
    EXPECT_EQ(run.status, app::kExitTemplate) << run.out << run.err;
    EXPECT_TRUE(run.err.starts_with(refusal)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(testing_support::FileNamesIn(pair.data.Path().parent_path()),
            (std::vector<std::string>{"plan.doc", "plan.txt"}));
}

// After a refusal the check goes on, and names every later one in the order the fill meets
// them, each once however many rows meet it.
TEST(Check, NamesEveryRefusalInTheOrderTheFillMeetsThem) {
  std::vector<std::string> lines = HouseLines();
  const auto section3 = std::find(lines.begin(), lines.end(), "#3");
  lines.insert(section3 + 2, {"a;b;c", "d;e;f"});
  const Pair pair(kHouseFill, lines,
                  testing_support::DocxBytes(StartOnly(1, "Date1") + Table(Row(2)) +
                                             Table(Row(6, 2, kRestart) + Row(6, 2, ""))));
  const FrontRun check = pair.Check();
  EXPECT_EQ(check.status, app::kExitCheckFound) << check.err;
  const std::vector<std::string> refusals = LinesWith(check.out, "the fill would stop here");
  // Then tables 4, 6, 19, 20 and 22, which the template lacks as well.
  ASSERT_EQ(refusals.size(), 8u) << check.out;
  EXPECT_NE(refusals[0].find("bookmark \"Date1\": it has a start but no end"), std::string::npos)
      << refusals[0];
  EXPECT_NE(refusals[1].find(": table 2, row 2, column 2: The requested member of the collection "
                             "does not exist. (the cell is part of the vertically merged cell "
                             "above it)"),
            std::string::npos)
      << refusals[1];
  EXPECT_NE(refusals[2].find(": table 3: The requested member of the collection does not exist. "
                             "(the document has 2 tables)"),
            std::string::npos)
      << refusals[2];
  EXPECT_NE(check.out.find("the template has no table 3\n"), std::string::npos) << check.out;
  EXPECT_EQ(Occurrences(check.out, "table 2, row"), 1u) << check.out;
}

}  // namespace
