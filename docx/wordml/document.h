// The main document part of a .docx, held as a pugixml DOM, with the indexes that let every
// request go straight to its bookmark, table, row or cell. The indexes are built once, when the
// document is loaded, and every change that adds or removes a row, a table or a bookmark
// keeps them up to date; no request walks the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "docx/package/model_budget.h"

namespace docx {

struct Bookmark {
  std::string name;      // as the template spells it
  pugi::xml_node start;  // w:bookmarkStart
  pugi::xml_node end;    // w:bookmarkEnd; empty when the template has a start without its end
};

// The look of rows that the table filler adds below a table's last row, made once from the row
// they copy: the new w:tr as it would stand in the document, and its XML in pieces.
struct RowPattern {
  struct Cell {
    std::string start;     // <w:tc> and its properties
    std::string pPr;       // the paragraph's properties, possibly empty
    std::string runStart;  // <w:r> and the run properties that typed text gets
    pugi::xml_node tc;     // the cell in the prototype
  };
  pugi::xml_document prototype;  // one w:tr, no text
  std::string rowStart;          // <w:tr> and the row's properties
  std::vector<Cell> cells;
};

// A row of a top-level table. Rows added below the last row are held compactly, as their
// pattern and the text typed into each cell, until a request needs them as XML or the
// document is written; a fill of many rows then costs little memory and no XML changes.
struct Row {
  pugi::xml_node tr;                          // empty for a compact row
  std::vector<pugi::xml_node> cells;          // the w:tc the row really has; a merged cell is one
  std::shared_ptr<const RowPattern> pattern;  // set for a compact row
  std::vector<std::string> texts;             // a compact row's cell texts

  bool IsCompact() const { return pattern != nullptr; }
  size_t CellCount() const { return pattern ? pattern->cells.size() : cells.size(); }
};

// An XML row with its cells as Word counts them.
Row XmlRow(pugi::xml_node tr);

struct Table {
  pugi::xml_node tbl;
  std::vector<Row> rows;
};

class Document {
 public:
  // Parses word/document.xml. shownName names the template in messages. Malformed XML, a part
  // that is no Word document, or one that would cost more than is left of the budget (which
  // the package's own parts have drawn on first, see Package::ModelBudgetLeft), raises
  // PackageError. The parts added later draw on the same budget.
  Document(std::string documentXml, std::string shownName, ModelBudget budget = ModelBudget());
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  pugi::xml_node Body() const { return body_; }
  const std::string& ShownName() const { return shownName_; }
  // What the model budget has left after every part parsed so far.
  const ModelBudget& BudgetLeft() const { return budget_; }

  // The main document part as it now reads.
  std::string Serialize() const;
  // The same in pieces that follow each other: the compact rows of a long table are written
  // on every processor the process may run on, each piece of them as it was written.
  std::vector<std::string> SerializeInPieces() const;

  // Loads a header, footer or notes part (w:hdr, w:ftr, w:footnotes, w:endnotes) beside the main
  // part: its bookmarks join the document's, as Word's Bookmarks collection holds the bookmarks of
  // every story. A name that the main part or an earlier part already has keeps that bookmark.
  // A part that adds no bookmark is checked, then let go: no request can change it.
  // PackageError as for the main part when the part cannot be parsed.
  void AddStoryPart(const std::string& partName, std::string xml);
  // The parts beside the main one that the requests have changed, name -> XML as it now reads;
  // the others are to be kept byte for byte.
  std::vector<std::pair<std::string, std::string>> ChangedStoryParts() const;

  // The bookmark of that name, compared as Word does, without regard to case; nullptr if none.
  // Hidden bookmarks (_GoBack, _Toc...) are found like any other: Word's Bookmarks.ShowHidden
  // decides what the collection lists, and code uses them by name.
  const Bookmark* FindBookmark(std::string_view name) const;
  // The same bookmark in the mc:Fallback copy of the text box that holds it (a text box that
  // Word writes twice, for readers of each kind), or nullptr when it has none.
  const Bookmark* FindFallbackCopy(std::string_view name) const;
  // Takes a bookmark whose marks the caller has removed out of the index, with its fallback copy.
  void ForgetBookmark(std::string_view name);

  // The top-level tables of the main body in document order.
  size_t TableCount() const { return tables_.size(); }
  const Table& TableAt(size_t index) const { return tables_[index]; }
  // The index of a top-level table, or nothing for a nested one.
  std::optional<size_t> IndexOf(pugi::xml_node tbl) const;

  // Adds count compact rows below the last row of the table at index, like that row.
  void AppendCompactRows(size_t table, size_t count);
  // Types text over a compact row's cell: any text that the document can hold.
  void SetCompactText(size_t table, size_t row, size_t column, std::string text);
  bool HasCompactRows() const { return compactRows_ > 0; }
  // Turns every compact row into XML, exactly as the row requests would have made it.
  void MaterializeRows();
  // Off: every row is XML at once (for comparing the two ways).
  void SetCompactRowsEnabled(bool enabled) { compactEnabled_ = enabled; }
  bool CompactRowsEnabled() const { return compactEnabled_; }

  // Records a row tr that the caller has just inserted below or above the row source of the
  // same table. Appending costs O(1); a row inserted elsewhere renumbers the rows after it.
  void IndexInsertedRow(pugi::xml_node tr, pugi::xml_node source, bool below);
  // Takes the tables within a subtree that the caller is about to remove out of the index.
  void ForgetTablesWithin(pugi::xml_node subtree);

  // A w:id for a revision or a content control that the engine adds where it splits one in
  // two: above every w:id of the main part, so that no id that must be unique is used twice.
  // The first call reads the part once.
  std::string NewMarkupId() const;

 private:
  void IndexTables(pugi::xml_node container);
  void IndexBookmarks(pugi::xml_node root);
  void RenumberTables(size_t from);
  void PrintWithCompactRows(std::vector<std::string>& pieces) const;

  std::string xml_;  // the parsed buffer; pugixml parses it in place
  std::string shownName_;
  ModelBudget budget_;  // what the parts not parsed yet may still cost
  pugi::xml_document dom_;
  pugi::xml_node body_;
  std::unordered_map<std::string, Bookmark> bookmarks_;       // key: the name case-folded
  std::unordered_map<std::string, Bookmark> fallbackCopies_;  // the same key
  // A header, footer or notes part: its parsed buffer and DOM, and the XML as it read when loaded.
  struct StoryPart {
    std::string name;
    std::string xml;
    pugi::xml_document dom;
    std::string loaded;
  };
  std::vector<std::unique_ptr<StoryPart>> stories_;  // those that hold a bookmark of the index
  long long highestLetGoId_ = -1;  // the highest markup id of the story parts not held
  std::vector<Table> tables_;
  std::unordered_map<pugi::xml_node_struct*, size_t> tableIndex_;  // w:tbl -> index in tables_
  std::unordered_map<pugi::xml_node_struct*, size_t> rowIndex_;    // w:tr -> index in its rows
  size_t compactRows_ = 0;
  bool compactEnabled_ = true;
  mutable std::optional<long long> nextMarkupId_;  // handed out also while printing
};

}  // namespace docx
