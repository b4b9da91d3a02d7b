/*
 * Loads word/document.xml from a .docx package into a pugixml tree owned by FilledDocument, and
 * answers questions about it as plain text: the paragraph holding a bookmark, a paragraph by its
 * prefix, the paragraphs under a heading, and table cells by 1-based position. Every text answer
 * goes through Text, which walks a node's descendants and appends their w:t text and tabs. Tables,
 * rows and cells are found by counting direct children, so only top-level tables of the body are
 * reached. A position past the end gives an empty handle, whose text is empty and whose child
 * count is zero.
 */
#include "tests/support/filled_document.h"

#include <map>
#include <stdexcept>

#include "tests/support/docx_fixture.h"

namespace testing_support {
namespace {

// The n-th child element (from 1) of a name, or an empty handle.
pugi::xml_node NthChild(pugi::xml_node parent, const char* name, size_t n) {
  for (pugi::xml_node child = parent.child(name); child; child = child.next_sibling(name)) {
    // n counts down to the wanted child: for n = 2 the first child makes it 1 and the second makes
    // it 0 and is returned; an n of 0 wraps round and matches no child.
    if (--n == 0) return child;
  }
  return {};
}

size_t CountChildren(pugi::xml_node parent, const char* name) {
  size_t count = 0;
  for (pugi::xml_node child = parent.child(name); child; child = child.next_sibling(name)) ++count;
  return count;
}

void AppendText(pugi::xml_node node, std::string& text) {
  for (pugi::xml_node child : node.children()) {
    const std::string_view name = child.name();
    if (name == "w:t") {
      text += child.text().get();
    } else if (name == "w:tab") {
      text += '\t';
    } else if (name == "w:p" && node.name() == std::string_view("w:tc")) {
      if (child.previous_sibling("w:p")) text += '\n';
      AppendText(child, text);
    } else {
      AppendText(child, text);
    }
  }
}

// Any w:b element counts, whatever its attributes; a paragraph with no runs is not a heading, so
// ParagraphsAfter keeps empty paragraphs.
bool IsHeading(pugi::xml_node paragraph) {
  bool anyRun = false;
  for (pugi::xml_node run : paragraph.children("w:r")) {
    anyRun = true;
    if (!run.child("w:rPr").child("w:b")) return false;
  }
  return anyRun;
}

}  // namespace

std::string Text(pugi::xml_node node) {
  std::string text;
  AppendText(node, text);
  return text;
}

FilledDocument::FilledDocument(const std::filesystem::path& package) {
  // Throws when the package has no main document part or that part does not parse.
  const std::map<std::string, std::string> parts = ReadParts(ReadFileBytes(package));
  const auto found = parts.find("word/document.xml");
  if (found == parts.end())
    throw std::runtime_error(package.string() + " has no word/document.xml");
  const std::string& xml = found->second;
  const pugi::xml_parse_result parsed = xml_.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    throw std::runtime_error(package.string() + ": word/document.xml: " + parsed.description());
  }
  // body_ points into xml_, so it and every handle handed out stay valid only while this
  // FilledDocument lives.
  body_ = xml_.child("w:document").child("w:body");
}

std::optional<std::string> FilledDocument::BookmarkParagraph(std::string_view name) const {
  // The first bookmark start with that name wins, wherever it sits under the body.
  for (const pugi::xpath_node& start : body_.select_nodes(".//w:bookmarkStart")) {
    if (start.node().attribute("w:name").value() != name) continue;
    pugi::xml_node paragraph = start.node();
    while (paragraph && paragraph.name() != std::string_view("w:p")) paragraph = paragraph.parent();
    return paragraph ? Text(paragraph) : std::string();
  }
  return std::nullopt;
}

std::vector<pugi::xml_node> FilledDocument::Paragraphs() const {
  std::vector<pugi::xml_node> paragraphs;
  for (const pugi::xpath_node& p : body_.select_nodes(".//w:p")) paragraphs.push_back(p.node());
  return paragraphs;
}

std::optional<std::string> FilledDocument::ParagraphStartingWith(std::string_view prefix) const {
  for (pugi::xml_node paragraph : Paragraphs()) {
    std::string text = Text(paragraph);
    if (text.starts_with(prefix)) return text;
  }
  return std::nullopt;
}

std::vector<std::string> FilledDocument::ParagraphsAfter(std::string_view heading) const {
  const std::vector<pugi::xml_node> paragraphs = Paragraphs();
  std::vector<std::string> texts;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // Only the first paragraph whose whole text equals the heading is used; the break stops a
    // later repeat from adding more.
    if (Text(paragraphs[i]) != heading) continue;
    for (size_t j = i + 1; j < paragraphs.size() && !IsHeading(paragraphs[j]); ++j) {
      texts.push_back(Text(paragraphs[j]));
    }
    break;
  }
  return texts;
}

pugi::xml_node FilledDocument::Table(size_t table) const {
  return NthChild(body_, "w:tbl", table);
}

pugi::xml_node FilledDocument::Row(size_t table, size_t row) const {
  return NthChild(Table(table), "w:tr", row);
}

size_t FilledDocument::TableCount() const {
  return CountChildren(body_, "w:tbl");
}

size_t FilledDocument::RowCount(size_t table) const {
  return CountChildren(Table(table), "w:tr");
}

size_t FilledDocument::CellCount(size_t table, size_t row) const {
  return CountChildren(Row(table, row), "w:tc");
}

pugi::xml_node FilledDocument::Cell(size_t table, size_t row, size_t column) const {
  return NthChild(Row(table, row), "w:tc", column);
}

SubscriptSplit SplitSubscript(pugi::xml_node cell) {
  SubscriptSplit split;
  for (const pugi::xpath_node& run : cell.select_nodes(".//w:r")) {
    // A run counts as lowered only when its w:vertAlign value is exactly "subscript"; runs keep
    // their order within each part, so "м" then a subscript "2" gives normal "м" and subscript
    // "2".
    const bool lowered =
        run.node().child("w:rPr").child("w:vertAlign").attribute("w:val").value() ==
        std::string_view("subscript");
    (lowered ? split.subscript : split.normal) += Text(run.node());
  }
  return split;
}

}  // namespace testing_support
