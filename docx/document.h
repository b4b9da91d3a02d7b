// The main document part of a .docx, held as a pugixml DOM, with the indexes that let every
// request go straight to its bookmark, table, row or cell. The indexes are built once, when the
// document is loaded, and every change that adds or removes a row, a table or a bookmark
// keeps them up to date; no request walks the body.
#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace docx {

struct Bookmark {
  std::string name;      // as the template spells it
  pugi::xml_node start;  // w:bookmarkStart
  pugi::xml_node end;    // w:bookmarkEnd; empty when the template has a start without its end
};

struct Row {
  pugi::xml_node tr;
  std::vector<pugi::xml_node> cells;  // the w:tc the row really has; a merged cell is one
};

struct Table {
  pugi::xml_node tbl;
  std::vector<Row> rows;
};

class Document {
 public:
  // Parses word/document.xml. shownName names the template in messages. Malformed XML or a
  // part that is no Word document raises PackageError.
  Document(std::string documentXml, std::string shownName);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  pugi::xml_node Body() const { return body_; }
  const std::string& ShownName() const { return shownName_; }

  // The main document part as it now reads.
  std::string Serialize() const;

  // The bookmark of that name, compared as Word does, without regard to case; nullptr if none.
  const Bookmark* FindBookmark(std::string_view name) const;
  // Takes a bookmark whose marks the caller has removed out of the index.
  void ForgetBookmark(std::string_view name);

  // The top-level tables of the main body in document order.
  size_t TableCount() const { return tables_.size(); }
  const Table& TableAt(size_t index) const { return tables_[index]; }
  // True when tbl is a top-level table (nested tables are not in the index).
  bool IsIndexed(pugi::xml_node tbl) const;

  // Records a row that the caller has just inserted into a table. Appending costs O(1); a row
  // inserted elsewhere renumbers the rows after it.
  void IndexInsertedRow(pugi::xml_node tr);
  // Takes the tables within a subtree that the caller is about to remove out of the index.
  void ForgetTablesWithin(pugi::xml_node subtree);

 private:
  void IndexTables(pugi::xml_node container);
  void IndexBookmarks();
  void RenumberTables(size_t from);

  std::string xml_;  // the parsed buffer; pugixml parses it in place
  std::string shownName_;
  pugi::xml_document dom_;
  pugi::xml_node body_;
  std::unordered_map<std::string, Bookmark> bookmarks_;  // key: the name case-folded
  std::vector<Table> tables_;
  std::unordered_map<pugi::xml_node_struct*, size_t> tableIndex_;  // w:tbl -> index in tables_
  std::unordered_map<pugi::xml_node_struct*, size_t> rowIndex_;    // w:tr -> index in its rows
};

// A bookmark name folded for comparison without regard to case: Latin, Latin-1 and Cyrillic
// letters, the alphabets of the documents served.
std::string FoldBookmarkName(std::string_view name);

}  // namespace docx
