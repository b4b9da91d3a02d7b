// Reads a filled .docx back, as a reader of the document sees it: paragraphs, tables, cells.
#pragma once

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The text of a paragraph, a cell or a run: its w:t texts in order, a tab as '\t'; the
// paragraphs of a cell are joined by '\n'.
std::string Text(pugi::xml_node node);

// The text of a cell's runs, split into the subscript runs and the others.
struct SubscriptSplit {
  std::string subscript;
  std::string normal;
};
SubscriptSplit SplitSubscript(pugi::xml_node cell);

class FilledDocument {
 public:
  explicit FilledDocument(const std::filesystem::path& package);

  // The text of the paragraph that holds the bookmark's start; none when there is no such
  // bookmark.
  std::optional<std::string> BookmarkParagraph(std::string_view name) const;
  // Every paragraph of the main body in document order, those in table cells included.
  std::vector<pugi::xml_node> Paragraphs() const;
  // The text of the first paragraph that begins with `prefix`; none when no paragraph does.
  std::optional<std::string> ParagraphStartingWith(std::string_view prefix) const;
  // The texts of the paragraphs that follow the one whose text is `heading`, up to the next
  // heading (a paragraph of bold runs only); empty when no paragraph reads `heading`.
  std::vector<std::string> ParagraphsAfter(std::string_view heading) const;

  // The top-level tables of the main body, rows and cells, counted from 1 as Word does.
  size_t TableCount() const;
  size_t RowCount(size_t table) const;
  size_t CellCount(size_t table, size_t row) const;
  pugi::xml_node Cell(size_t table, size_t row, size_t column) const;
  std::string CellText(size_t table, size_t row, size_t column) const {
    return Text(Cell(table, row, column));
  }

 private:
  pugi::xml_node Table(size_t table) const;
  pugi::xml_node Row(size_t table, size_t row) const;

  pugi::xml_document xml_;
  pugi::xml_node body_;
};

}  // namespace testing_support
