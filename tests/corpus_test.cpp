// Real documents from public projects (../shared/corpus beside the project, read in place),
// filled through the Word seam with the requests the programs make: text after every bookmark,
// twice; the last row of each table typed into, a row added below it and typed into, a step to
// the right and more text. Each output must hold every inserted text once, where Word puts it,
// and every text of the template that nothing typed over, in order; keep the rules of the
// format that its template keeps; and be read by LibreOffice, which must show every text put in
// that the output holds. Damaged packages are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "backends/docx/docx_word.h"
#include "docx/wordml/document.h"
#include "tests/conformance/wordml_checker.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"
#include "text/bookmark_name.h"
#include "word/word_connection.h"

namespace {

namespace fs = std::filesystem;
using Problems = std::vector<std::string>;

// Documents that fail today for a fault that another change mends, each with what fails and
// why (the point of issue 9 or 8 that mends it). Remove an entry as soon as its document passes:
// the test says when it does. A document whose fill crashes is not filled at all.
struct KnownFailure {
  const char* document;
  const char* reason;
  bool crashes = false;
};
const std::vector<KnownFailure> kKnownFailures = {};

// The damaged packages that Word opens all the same: _rels/.rels names their main part.
const std::set<std::string> kFillableDamaged = {
    "x__docx4j__docx4j-core-tests__src__test__resources__HelloWordOnline.docx",
    "x__docx4j__docx4j-samples-docx4j__sample-docs__WordOnline__HelloWordOnline.docx",
    "x__pandoc__test__docx__alternate_document_path.docx"};

fs::path CorpusFolder() {
  return fs::path(FILL_PROJECT_DIR) / ".." / "shared" / "corpus";
}

// The .docx files of a corpus folder by name; one empty name when the corpus is absent.
std::vector<std::string> DocumentNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(CorpusFolder() / folder, error)) {
    if (entry.path().extension() == ".docx") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");
  return names;
}

const KnownFailure* Known(const std::string& document) {
  for (const KnownFailure& known : kKnownFailures) {
    if (document == known.document) return &known;
  }
  return nullptr;
}

// What a story reads, as a string: the visible text, with a mark for each paragraph, cell and
// row end and each object, so that two stories compare by their content alone.
constexpr char kParagraphEnd = '\x01';
constexpr char kCellEnd = '\x02';
constexpr char kRowEnd = '\x03';
constexpr char kObject = '\x04';
constexpr char kNoteReference = '\x05';

struct CellModel {
  size_t start = 0, end = 0;  // the content, its last paragraph mark included
  bool continuesMerge = false;
};
struct RowModel {
  std::vector<CellModel> cells;
  size_t end = 0;  // after the row's mark
};
struct TableModel {
  std::vector<RowModel> rows;
};

struct Story {
  std::string text;
  std::vector<TableModel> tables;  // the tables Word counts: not nested, not in a text box
  // Each bookmark with its start and end, in document order: the offset of its end.
  std::vector<std::pair<std::string, size_t>> bookmarks;
  // The bookmarks whose end stands in content controls that show their placeholder: the
  // outermost of them, by its number among those controls in document order.
  std::map<std::string, size_t> placeholderAtEnd;
};

// Reads a story as Word shows it: text that is deleted, a field's code, a drawing's fallback
// copy and the hidden cells of a vertical merge are left out; rows and cells inside content
// controls count as rows and cells of their table. The placeholder text of the controls
// numbered in hidden is left out: text put into such a control takes its place.
class StoryReader {
 public:
  explicit StoryReader(std::set<size_t> hidden = {}) : hidden_(std::move(hidden)) {}

  Story Read(pugi::xml_node root) {
    Walk(root);
    for (const auto& [id, name] : startName_) {
      const auto end = endAt_.find(id);
      if (end != endAt_.end() && startAt_[id] <= end->second)
        story_.bookmarks.emplace_back(name, end->second);
      if (const auto control = endPlaceholder_.find(id); control != endPlaceholder_.end())
        story_.placeholderAtEnd[name] = control->second;
    }
    std::sort(story_.bookmarks.begin(), story_.bookmarks.end(),
              [&](const auto& a, const auto& b) { return order_[a.first] < order_[b.first]; });
    return std::move(story_);
  }

 private:
  bool InTopTable() const { return tableDepth_ == 1 && objects_ == 0; }
  void Append(std::string_view shown) {
    if (deleted_ == 0 && hiding_ == 0) story_.text += shown;
  }

  // The placeholder that text at a mark would end: the outermost control around it that shows
  // its placeholder. A mark between paragraphs stands in the engine at the start of the next
  // paragraph, or, when Word wrote it as displaced from the content before, at the end of the
  // paragraph before.
  void NotePlaceholderAt(pugi::xml_node end) {
    const std::string id = end.attribute("w:id").value();
    if (paragraphs_ > 0) {
      if (!active_.empty()) endPlaceholder_[id] = active_.front();
    } else if (end.attribute("w:displacedByCustomXml").value() == std::string_view("prev")) {
      if (lastParagraphPlaceholder_) endPlaceholder_[id] = *lastParagraphPlaceholder_;
    } else {
      pendingEnds_.push_back(id);
    }
  }

  void Walk(pugi::xml_node node) {
    std::string& text = story_.text;
    for (pugi::xml_node child : node.children()) {
      const std::string_view name = child.name();
      if (name == "w:p") {
        for (const std::string& id : pendingEnds_) {
          if (!active_.empty()) endPlaceholder_[id] = active_.front();
        }
        pendingEnds_.clear();
        ++paragraphs_;
        Walk(child);
        --paragraphs_;
        if (active_.empty()) {
          lastParagraphPlaceholder_.reset();
        } else {
          lastParagraphPlaceholder_ = active_.front();
        }
        text += kParagraphEnd;
      } else if (name == "w:sdt" && child.child("w:sdtPr").child("w:showingPlcHdr")) {
        const size_t number = placeholders_++;
        const int hide = hidden_.count(number) != 0 ? 1 : 0;
        active_.push_back(number);
        hiding_ += hide;
        Walk(child);
        hiding_ -= hide;
        active_.pop_back();
      } else if (name == "w:tbl") {
        if (tableDepth_ == 0 && objects_ == 0) story_.tables.emplace_back();
        ++tableDepth_;
        Walk(child);
        --tableDepth_;
      } else if (name == "w:tr") {
        const bool top = InTopTable();
        if (top) story_.tables.back().rows.emplace_back();
        rows_.emplace_back();
        Walk(child);
        lastRow_ = std::move(rows_.back());
        rows_.pop_back();
        text += kRowEnd;
        if (top) story_.tables.back().rows.back().end = text.size();
      } else if (name == "w:tc") {
        const bool top = InTopTable() && !story_.tables.back().rows.empty();
        const pugi::xml_node merge = child.child("w:tcPr").child("w:vMerge");
        const bool continues = merge && merge.attribute("w:val").value() != std::string("restart");
        CellModel cell{text.size(), 0, continues};
        if (!continues) Walk(child);
        cell.end = text.size();
        if (top) story_.tables.back().rows.back().cells.push_back(cell);
        if (!rows_.empty()) rows_.back().push_back(cell);
        text += kCellEnd;
      } else if (name == "w:t") {
        Append(child.child_value());
      } else if (name == "w:tab") {
        Append("\t");
      } else if (name == "w:br" || name == "w:cr") {
        Append("\n");
      } else if (name == "w:noBreakHyphen") {
        Append("-");
      } else if (name == "w:sym") {
        Append(std::string(1, kObject));
      } else if (name == "w:drawing" || name == "w:pict" || name == "w:object") {
        Append(std::string(1, kObject));
        ++objects_;
        Walk(child);
        --objects_;
      } else if (name == "mc:AlternateContent") {
        Walk(child.child("mc:Choice"));
      } else if (name == "w:footnoteReference" || name == "w:endnoteReference" ||
                 name == "w:commentReference") {
        Append(std::string(1, kNoteReference));
      } else if (name == "w:bookmarkStart") {
        const std::string id = child.attribute("w:id").value();
        if (startName_.emplace(id, child.attribute("w:name").value()).second) {
          startAt_[id] = text.size();
          order_.emplace(child.attribute("w:name").value(), order_.size());
          if (const pugi::xml_attribute column = child.attribute("w:colLast"))
            lastColumn_[id] = static_cast<size_t>(std::max(0, column.as_int()));
        }
      } else if (name == "w:bookmarkEnd") {
        // An end that a content control around a cell displaced belongs at the end of that cell.
        const bool displaced =
            child.attribute("w:displacedByCustomXml").value() == std::string_view("prev");
        size_t at =
            displaced && !text.empty() && text.back() == kCellEnd ? text.size() - 1 : text.size();
        // A column bookmark that ends after a row ends with the text of its last column's cell
        // in that row.
        const auto column = lastColumn_.find(child.attribute("w:id").value());
        if (column != lastColumn_.end() && !text.empty() && text.back() == kRowEnd &&
            !lastRow_.empty()) {
          const CellModel& cell = lastRow_[std::min(column->second, lastRow_.size() - 1)];
          if (cell.end > cell.start) at = cell.end - 1;
        }
        endAt_.emplace(child.attribute("w:id").value(), at);
        NotePlaceholderAt(child);
      } else if (name == "w:del" || name == "w:moveFrom") {
        // Deleted text is not shown, but the marks inside it stand where the deletion does.
        ++deleted_;
        Walk(child);
        --deleted_;
      } else if (name != "w:instrText" && name != "w:pPr" && name != "w:rPr" && name != "w:tcPr" &&
                 name != "w:trPr" && name != "w:tblPr" && name != "w:sectPr" && name != "w:sdtPr") {
        Walk(child);
      }
    }
  }

  Story story_;
  std::set<size_t> hidden_;
  size_t placeholders_ = 0;     // the controls showing their placeholder met so far
  std::vector<size_t> active_;  // those around the node being read, outermost first
  int hiding_ = 0;
  int paragraphs_ = 0;  // the paragraphs around the node being read
  std::optional<size_t> lastParagraphPlaceholder_;
  std::vector<std::string> pendingEnds_;          // ids of ends that wait for a paragraph
  std::map<std::string, size_t> endPlaceholder_;  // id -> control
  int tableDepth_ = 0;
  int objects_ = 0;
  int deleted_ = 0;
  std::map<std::string, std::string> startName_;  // id -> name
  std::map<std::string, size_t> startAt_, endAt_, order_;
  std::map<std::string, size_t> lastColumn_;  // id -> w:colLast of a column bookmark
  std::vector<std::vector<CellModel>> rows_;  // the cells of the rows being read, outermost first
  std::vector<CellModel> lastRow_;            // the cells of the row read last
};

Story ReadStory(const std::string& xml, std::set<size_t> hidden = {}) {
  pugi::xml_document dom;
  if (!dom.load_buffer(xml.data(), xml.size(),
                       pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    return {};
  }
  return StoryReader(std::move(hidden)).Read(dom.document_element());
}

std::string Shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case kParagraphEnd:
        out += "¶";
        break;
      case kCellEnd:
        out += "¤";
        break;
      case kRowEnd:
        out += "|";
        break;
      case kObject:
        out += "◊";
        break;
      case kNoteReference:
        out += "†";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Where the inserted texts must stand in a story, as offsets into its template's text: each
// offset gets some text that follows everything before it (a new row), then texts that may come
// in any order (several insertions at one place); a typed-over cell gets its new text instead.
struct Expectation {
  struct Slot {
    std::string fixed;
    std::vector<std::string> anyOrder;
  };
  std::map<size_t, Slot> slots;
  std::map<size_t, std::pair<size_t, std::string>> replaced;  // start -> end, new text
};

// An insertion after a bookmark whose end stands after a cell's last paragraph mark, after a
// row's last cell or after the last paragraph lands in the text before that mark.
size_t InsertionPoint(const std::string& text, size_t at) {
  if (at > 0 && at < text.size() && text[at] == kRowEnd && text[at - 1] == kCellEnd) return at + 1;
  if (at > 0 && text[at - 1] == kParagraphEnd && (at == text.size() || text[at] == kCellEnd))
    return at - 1;
  return at;
}

// Compares a story with what it must read; the problems name the first place that differs.
void Match(const std::string& part, const std::string& templateText, const Expectation& expected,
           const std::string& output, Problems& problems) {
  std::vector<std::pair<std::string, std::vector<std::string>>> pieces;
  std::string fixed;
  size_t cursor = 0;
  std::set<size_t> keys;
  for (const auto& [at, slot] : expected.slots) keys.insert(at);
  for (const auto& [at, replacement] : expected.replaced) keys.insert(at);
  for (size_t at : keys) {
    if (at < cursor) continue;  // typed over
    fixed += templateText.substr(cursor, at - cursor);
    cursor = at;
    const auto slot = expected.slots.find(at);
    if (slot != expected.slots.end()) fixed += slot->second.fixed;
    const auto replacement = expected.replaced.find(at);
    if (replacement != expected.replaced.end()) {
      fixed += replacement->second.second;
      cursor = replacement->second.first;
    } else if (slot != expected.slots.end()) {
      pieces.emplace_back(std::move(fixed), slot->second.anyOrder);
      fixed.clear();
    }
  }
  fixed += templateText.substr(cursor);
  pieces.emplace_back(std::move(fixed), std::vector<std::string>{});

  size_t pos = 0;
  const auto differ = [&](const std::string& wanted) {
    size_t same = 0;
    while (same < wanted.size() && pos + same < output.size() &&
           wanted[same] == output[pos + same]) {
      ++same;
    }
    const size_t from = pos + same >= 40 ? pos + same - 40 : 0;
    problems.push_back(part + ": the text differs after \"" +
                       Shown(output.substr(from, pos + same - from)) + "\": expected \"" +
                       Shown(wanted.substr(same, 60)) + "\", found \"" +
                       Shown(output.substr(pos + same, 60)) + "\"");
  };
  for (auto& [text, anyOrder] : pieces) {
    if (output.compare(pos, text.size(), text) != 0) return differ(text);
    pos += text.size();
    while (!anyOrder.empty()) {
      const auto next = std::find_if(anyOrder.begin(), anyOrder.end(), [&](const auto& item) {
        return output.compare(pos, item.size(), item) == 0;
      });
      if (next == anyOrder.end()) return differ(anyOrder.front());
      pos += next->size();
      anyOrder.erase(next);
    }
  }
  if (pos != output.size()) differ("");
}

const text::CodePage& Utf8() {
  static const text::CodePage codePage("UTF-8");
  return codePage;
}

std::string Marker(const std::string& kind, size_t number, const std::string& which) {
  return "[" + kind + std::to_string(number) + which + "]";
}

struct Fill {
  Problems problems;
  bool opened = false;
  std::vector<std::string> inserted;  // every text the requests put in, once the fill went through
};

// Opens the document in the engine, makes the requests, saves the result to output and checks
// it against the template.
Fill FillAndCheck(const fs::path& document, const fs::path& output) {
  Fill fill;
  Problems& problems = fill.problems;
  const std::string templateBytes = testing_support::ReadFileBytes(document);
  const conformance::Parts parts = testing_support::ReadParts(templateBytes);
  const std::vector<std::string> storyParts = conformance::StoryParts(parts);
  if (storyParts.empty()) {
    problems.push_back("the template names no main document part");
    return fill;
  }
  std::map<std::string, Story> stories;
  std::map<std::string, int> nameUses;  // folded
  for (const std::string& part : storyParts) {
    const auto found = parts.find(part);
    if (found == parts.end()) continue;
    stories[part] = ReadStory(found->second);
    for (const auto& [name, at] : stories[part].bookmarks) ++nameUses[text::FoldBookmarkName(name)];
  }
  // Text put into a control that shows its placeholder takes the placeholder's place.
  for (auto& [part, story] : stories) {
    std::set<size_t> ended;
    for (const auto& [name, control] : story.placeholderAtEnd) {
      if (nameUses[text::FoldBookmarkName(name)] == 1) ended.insert(control);
    }
    if (!ended.empty()) story = ReadStory(parts.at(part), std::move(ended));
  }

  word::DocxWord engine(Utf8());
  engine.Connect();
  try {
    engine.DocumentsOpen(text::Utf8ToUtf16(document.string()));
  } catch (const word::WordError& e) {
    problems.push_back(std::string("refused to open: ") + e.what());
    return fill;
  }
  fill.opened = true;

  std::map<std::string, Expectation> expected;
  bool requestsRefused = false;
  size_t number = 0;
  for (const std::string& part : storyParts) {
    for (const auto& [name, at] : stories[part].bookmarks) {
      ++number;
      if (nameUses[text::FoldBookmarkName(name)] > 1) continue;  // Word keeps one of them
      const std::u16string name16 = text::Utf8ToUtf16(name);
      if (!engine.BookmarksExists(name16)) {
        if (!name.starts_with("_"))
          problems.push_back("Bookmarks.Exists(\"" + name + "\") is false");
        continue;
      }
      const std::string first = Marker("б", number, "a"), second = Marker("б", number, "b");
      try {
        engine.BookmarkRangeInsertAfter(name16, text::Utf8ToUtf16(first));
        engine.BookmarkRangeInsertAfter(name16, text::Utf8ToUtf16(second));
      } catch (const word::WordError& e) {
        problems.push_back("InsertAfter at \"" + name + "\" refused: " + e.what());
        requestsRefused = true;
        continue;
      }
      const std::string& text = stories[part].text;
      expected[part].slots[InsertionPoint(text, at)].anyOrder.push_back(second + first);
      fill.inserted.insert(fill.inserted.end(), {first, second});
    }
  }

  const std::string& mainPart = storyParts.front();
  const Story& main = stories[mainPart];
  Expectation& mainExpected = expected[mainPart];
  const int32_t tableCount = static_cast<int32_t>(main.tables.size());
  try {
    engine.TableRowsCount(tableCount + 1);
    problems.push_back("Tables.Count is more than " + std::to_string(tableCount));
  } catch (const word::WordError& e) {
    if (!std::string(e.what()).starts_with(word::messages::kNoSuchMember))
      problems.push_back(std::string("Tables(n + 1) refused with another message: ") + e.what());
  }
  for (int32_t t = 1; t <= tableCount; ++t) {
    const TableModel& table = main.tables[static_cast<size_t>(t) - 1];
    const std::string where = "table " + std::to_string(t) + ": ";
    const int32_t rows = static_cast<int32_t>(table.rows.size());
    if (rows == 0) continue;
    const RowModel& last = table.rows.back();
    const auto firstCell = std::find_if(last.cells.begin(), last.cells.end(),
                                        [](const CellModel& c) { return !c.continuesMerge; });
    if (firstCell == last.cells.end()) continue;
    const int32_t column = static_cast<int32_t>(firstCell - last.cells.begin()) + 1;
    const std::string typed = Marker("т", static_cast<size_t>(t), "x");
    const std::string below = Marker("т", static_cast<size_t>(t), "y");
    const std::string right = Marker("т", static_cast<size_t>(t), "z");
    std::string step = "Rows.Count";
    try {
      const int32_t counted = engine.TableRowsCount(t);
      if (counted != rows) {
        problems.push_back(where + "Rows.Count is " + std::to_string(counted) + ", Word counts " +
                           std::to_string(rows));
        requestsRefused = true;
        continue;
      }
      step = "Cell(" + std::to_string(rows) + ", " + std::to_string(column) + ").Select";
      engine.TableCellSelect(t, rows, column);
      step = "TypeText";
      engine.SelectionTypeText(text::Utf8ToUtf16(typed));
      step = "InsertRowsBelow";
      engine.SelectionInsertRowsBelow(1);
      step = "Rows.Count after InsertRowsBelow";
      if (engine.TableRowsCount(t) != rows + 1) throw word::WordError("not one row more");
      step = "Cell(" + std::to_string(rows + 1) + ", 1).Select";
      engine.TableCellSelect(t, rows + 1, 1);
      step = "TypeText in the new row";
      engine.SelectionTypeText(text::Utf8ToUtf16(below));
      step = "MoveRight";
      engine.SelectionMoveRight(word::wdCharacter, 1);
      engine.SelectionTypeText(text::Utf8ToUtf16(right));
    } catch (const word::WordError& e) {
      problems.push_back(where + step + " refused: " + e.what());
      requestsRefused = true;
      continue;
    }
    mainExpected.replaced[firstCell->start] = {firstCell->end,
                                               typed + std::string(1, kParagraphEnd)};
    fill.inserted.insert(fill.inserted.end(), {typed, below, right});
    // The new row has the cells of the row it copies; the step right goes to its second cell,
    // or out of the table to the start of what follows it (a new paragraph at the body's end).
    std::string row;
    for (size_t i = 0; i < last.cells.size(); ++i) {
      row += (i == 0 ? below : i == 1 ? right : "") + std::string{kParagraphEnd, kCellEnd};
    }
    Expectation::Slot& after = mainExpected.slots[last.end];
    after.fixed += row + kRowEnd;
    if (last.cells.size() == 1) {
      after.anyOrder.push_back(last.end == main.text.size() ? right + kParagraphEnd : right);
    }
  }

  try {
    engine.Save(output.string(), true);
  } catch (const std::exception& e) {
    problems.push_back(std::string("not saved: ") + e.what());
    return fill;
  }
  const std::string outputBytes = testing_support::ReadFileBytes(output);
  for (const std::string& fault : testing_support::ConformanceFaults(templateBytes, outputBytes))
    problems.push_back("checker: " + fault);
  // After a refusal the texts stand where the engine left them: the refusal is the problem.
  if (requestsRefused) {
    fill.inserted.clear();
    return fill;
  }
  const conformance::Parts outputParts = testing_support::ReadParts(outputBytes);
  std::string shown;  // every story of the output
  for (const auto& [part, story] : stories) {
    const auto found = outputParts.find(part);
    if (found == outputParts.end()) continue;
    const std::string output = ReadStory(found->second).text;
    Match(part, story.text, expected[part], output, problems);
    shown += output;
  }
  // Texts typed over later (a bookmark's in the cell that the table filler types into) are
  // gone, as they are in Word.
  std::erase_if(fill.inserted,
                [&](const std::string& text) { return shown.find(text) == std::string::npos; });
  return fill;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.empty() ? "absent" : info.param.substr(0, info.param.size() - 5);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Reports the problems, or, for a known failure, skips with its reason while it still fails.
void Report(const std::string& document, const Problems& problems) {
  const KnownFailure* known = Known(document);
  if (known == nullptr) {
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
    return;
  }
  if (problems.empty()) {
    ADD_FAILURE() << document << " passes now: remove it from the known failures";
    return;
  }
  GTEST_SKIP() << "known failure (" << known->reason << "): " << problems.front();
}

class CorpusDocument : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam().empty())
      GTEST_SKIP() << "the corpus " << CorpusFolder().string() << " is absent";
    if (const KnownFailure* known = Known(GetParam()); known && known->crashes)
      GTEST_SKIP() << "known failure, not run: " << known->reason;
  }
  testing_support::TempFolder folder;
};

TEST_P(CorpusDocument, FillsAsWordWould) {
  const fs::path document = CorpusFolder() / "documents" / GetParam();
  Report(GetParam(), FillAndCheck(document, folder.Path() / "filled.docx").problems);
}

INSTANTIATE_TEST_SUITE_P(Documents, CorpusDocument, testing::ValuesIn(DocumentNames("documents")),
                         TestName);

class DamagedDocument : public CorpusDocument {};

TEST_P(DamagedDocument, IsRefusedClearlyOrFilledWhenWordOpensIt) {
  const fs::path document = CorpusFolder() / "damaged" / GetParam();
  if (kFillableDamaged.count(GetParam()) > 0) {
    return Report(GetParam(), FillAndCheck(document, folder.Path() / "filled.docx").problems);
  }
  Problems problems;
  word::DocxWord engine(Utf8());
  engine.Connect();
  try {
    engine.DocumentsOpen(text::Utf8ToUtf16(document.string()));
    problems.push_back("opened as a Word document");
  } catch (const word::WordError& e) {
    if (std::string(e.what()).find(document.string()) == std::string::npos)
      problems.push_back(std::string("the refusal does not name the file: ") + e.what());
  }
  Report(GetParam(), problems);
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedDocument, testing::ValuesIn(DocumentNames("damaged")),
                         TestName);

// The text LibreOffice holds of a document it saved as flat OpenDocument text: every story
// (body, frames, headers and footers) run together, without the text of tracked deletions.
std::string OfficeText(const fs::path& flatDocument) {
  pugi::xml_document dom;
  if (!dom.load_file(flatDocument.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return {};
  std::string text;
  struct Collect : pugi::xml_tree_walker {
    std::string* text;
    int skipDepth = -1;
    bool for_each(pugi::xml_node& node) override {
      if (skipDepth >= 0 && depth() > skipDepth) return true;
      skipDepth = -1;
      if (std::string_view(node.name()) == "text:tracked-changes") {
        skipDepth = depth();
      } else if (node.type() == pugi::node_pcdata) {
        *text += node.value();
      }
      return true;
    }
  } collect;
  collect.text = &text;
  dom.traverse(collect);
  return text;
}

// One LibreOffice run reads every filled document and shows every text the fill put in.
TEST(CorpusLibreOffice, ReadsEveryFilledDocument) {
  if (DocumentNames("documents").front().empty())
    GTEST_SKIP() << "the corpus " << CorpusFolder().string() << " is absent";
  if (!testing_support::OnPath("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const testing_support::TempFolder folder, converted, profile;
  std::vector<std::string> argv = {
      "soffice",      "-env:UserInstallation=file://" + profile.Path().string(),
      "--headless",   "--norestore",
      "--convert-to", "fodt",
      "--outdir",     converted.Path().string()};
  struct Filled {
    std::string document;
    std::vector<std::string> inserted;
  };
  std::map<std::string, Filled> filled;  // by output stem
  std::vector<fs::path> documents;
  for (const std::string& name : DocumentNames("documents"))
    documents.push_back(CorpusFolder() / "documents" / name);
  for (const std::string& name : kFillableDamaged)
    documents.push_back(CorpusFolder() / "damaged" / name);
  for (const fs::path& document : documents) {
    if (const KnownFailure* known = Known(document.filename().string()); known && known->crashes)
      continue;
    const std::string stem = "d" + std::to_string(filled.size() + 100);
    const fs::path output = folder.Path() / (stem + ".docx");
    Fill fill = FillAndCheck(document, output);
    if (!fs::exists(output)) continue;
    filled[stem] = {document.filename().string(), std::move(fill.inserted)};
    argv.push_back(output.string());
  }
  const testing_support::ProcessResult run =
      testing_support::RunProcess(argv, std::chrono::seconds(600));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const auto& [stem, fill] : filled) {
    const std::string text = OfficeText(converted.Path() / (stem + ".fodt"));
    EXPECT_FALSE(text.empty()) << fill.document << ": LibreOffice read nothing";
    if (text.empty()) continue;
    for (const std::string& inserted : fill.inserted) {
      EXPECT_NE(text.find(inserted), std::string::npos)
          << fill.document << ": LibreOffice does not show " << inserted;
    }
  }
}

}  // namespace
