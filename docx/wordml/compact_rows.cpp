// Rows held compactly: their pattern, their XML, and the document written around them.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "docx/package/parallel_work.h"
#include "docx/package/part_pieces.h"
#include "docx/package/xml_part.h"
#include "docx/wordml/document.h"
#include "docx/wordml/text_editing.h"
#include "docx/wordml/wordml.h"
#include "system/usable_processors.h"

namespace docx {
namespace {

// Text and attribute values escaped as pugixml escapes them.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  const auto special = [attribute](unsigned char c) {
    return c == '&' || c == '<' || c == '>' || (attribute && (c == '"' || c < 0x20));
  };
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!special(c)) continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += "&#" + std::to_string(c) + ";";
    }
  }
  out.append(text, plain, std::string_view::npos);
}

std::shared_ptr<const RowPattern> MakePattern(pugi::xml_node source) {
  auto pattern = std::make_shared<RowPattern>();
  pugi::xml_node tr = pattern->prototype.append_child("w:tr");
  wml::BuildRowLike(tr, source);
  pattern->rowStart = "<w:tr>";
  for (pugi::xml_node child : tr.children()) {
    if (!wml::IsCell(child)) {
      pattern->rowStart += PrintNode(child);
      continue;
    }
    pugi::xml_node paragraph = child.child("w:p");
    RowPattern::Cell cell{"<w:tc>" + PrintNode(child.child("w:tcPr")),
                          PrintNode(paragraph.child("w:pPr")), "<w:r>", child};
    // The run that typing over the cell makes looks like the paragraph mark.
    pugi::xml_node run = pattern->prototype.append_child("w:r");
    wml::CopyRunProperties(run, wml::ParagraphMarkProperties(paragraph));
    cell.runStart += PrintNode(run.child("w:rPr"));
    pattern->prototype.remove_child(run);
    pattern->cells.push_back(std::move(cell));
  }
  return pattern;
}

// The elements of one run that hold text as typing writes it: the text between tabs and
// breaks in w:t, a tab as w:tab, a vertical tab as a line break, a form feed as a page break.
void AppendRunText(std::string& out, std::string_view text) {
  const auto appendText = [&out](std::string_view piece) {
    if (piece.empty()) return;
    out += NeedsPreserve(piece) ? "<w:t xml:space=\"preserve\">" : "<w:t>";
    AppendEscaped(out, piece, false);
    out += "</w:t>";
  };
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\v' && c != '\f') continue;
    appendText(text.substr(start, i - start));
    out += c == '\t' ? "<w:tab/>" : c == '\v' ? "<w:br/>" : "<w:br w:type=\"page\"/>";
    start = i + 1;
  }
  appendText(text.substr(start));
}

// A cell whose text starts new paragraphs, typed into a copy of the pattern's cell the way
// MaterializeRows types it; scratch holds the copy meanwhile, so each such cell costs time in
// its own size only.
void AppendTypedCell(std::string& out, const Document& document, const RowPattern::Cell& cell,
                     std::string_view text, pugi::xml_document& scratch) {
  pugi::xml_node tc = scratch.append_copy(cell.tc);
  pugi::xml_node paragraph = tc.child("w:p");
  InsertText(document, EndOfParagraph(paragraph), text,
             {wml::ParagraphMarkProperties(paragraph), std::nullopt});
  out += PrintNode(tc);
  scratch.remove_child(tc);
}

// Whether typing the text starts a new paragraph (a CR or an LF; find_first_of costs a
// search of the set for every character).
bool StartsParagraph(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

// Whether a compact row has a cell whose text starts new paragraphs, which typing writes.
bool StartsParagraphs(const Row& row) {
  return std::any_of(row.texts.begin(), row.texts.end(), StartsParagraph);
}

void AppendCompactRow(std::string& out, const Document& document, const Row& row,
                      pugi::xml_document& scratch) {
  if (!row.IsCompact()) return;
  const RowPattern& pattern = *row.pattern;
  if (pattern.cells.empty() && pattern.rowStart == "<w:tr>") {
    out += "<w:tr/>";
    return;
  }
  out += pattern.rowStart;
  for (size_t c = 0; c < pattern.cells.size(); ++c) {
    const RowPattern::Cell& cell = pattern.cells[c];
    const std::string& text = row.texts[c];
    if (StartsParagraph(text)) {
      AppendTypedCell(out, document, cell, text, scratch);
      continue;
    }
    out += cell.start;
    if (cell.pPr.empty() && text.empty()) {
      out += "<w:p/>";
    } else {
      out += "<w:p>";
      out += cell.pPr;
      if (!text.empty()) {
        out += cell.runStart;
        AppendRunText(out, text);
        out += "</w:r>";
      }
      out += "</w:p>";
    }
    out += "</w:tc>";
  }
  out += "</w:tr>";
}

// The bytes that a compact row takes as XML, near enough to size its buffer once.
size_t EstimatedSize(const Row& row) {
  if (!row.IsCompact()) return 0;
  size_t estimate = 64 + row.pattern->rowStart.size();
  for (size_t c = 0; c < row.texts.size(); ++c) {
    const RowPattern::Cell& cell = row.pattern->cells[c];
    estimate +=
        48 + cell.start.size() + cell.pPr.size() + cell.runStart.size() + row.texts[c].size();
  }
  return estimate;
}

// The document written into pieces of at most about kPieceSize, each reserved once: no buffer
// holds room beyond what is written but the last piece's, and none is copied as it grows.
constexpr size_t kPieceSize = size_t{4} << 20;
// Room in a piece for the row that crosses its end.
constexpr size_t kPieceSlack = size_t{64} << 10;

class PieceWriter : public pugi::xml_writer {
 public:
  // sizeHint: about what the document takes, for its first piece.
  PieceWriter(std::vector<std::string>& pieces, size_t sizeHint)
      : pieces_(pieces), sizeHint_(sizeHint) {}

  // The piece to append to: the last, or a new one when that is full or written elsewhere,
  // reserved for what the hint leaves (a piece at most; it grows when the fill wrote more).
  std::string& Open() {
    if (pieces_.empty() || closed_ || pieces_.back().size() >= kPieceSize) {
      if (!pieces_.empty() && !closed_) written_ += pieces_.back().size();
      const size_t left = sizeHint_ > written_ ? sizeHint_ - written_ : 0;
      pieces_.emplace_back().reserve(std::min(kPieceSize, std::max(left, kPieceSlack)) +
                                     kPieceSlack);
      closed_ = false;
    }
    return pieces_.back();
  }

  void write(const void* data, size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      std::string& piece = Open();
      const size_t n = std::min(size, std::max(piece.capacity(), kPieceSize) - piece.size());
      piece.append(bytes, n);
      bytes += n;
      size -= n;
    }
  }

  // A piece written elsewhere (rows on another thread), taken as it is.
  void Add(std::string piece) {
    if (!pieces_.empty() && !closed_) written_ += pieces_.back().size();
    written_ += piece.size();
    pieces_.push_back(std::move(piece));
    closed_ = true;
  }

 private:
  std::vector<std::string>& pieces_;
  size_t sizeHint_;
  size_t written_ = 0;   // in the pieces before the last open one
  bool closed_ = false;  // the last piece was written elsewhere
};

// The compact rows of a long table are written on every processor the process may run on, in
// chunks that become pieces of the part: they are most of a large document's save. A chunk
// with a row that starts new paragraphs is written afterwards on this thread, chunk after
// chunk, since typing there may hand out new markup ids, which follow the document's order.
constexpr size_t kRowsPerChunk = 1024;

void WriteCompactRows(PieceWriter& writer, const Document& document, const std::vector<Row>& rows,
                      pugi::xml_document& scratch) {
  const unsigned threads = sys::UsableProcessors();
  if (threads == 1 || rows.size() < 2 * kRowsPerChunk) {
    for (const Row& row : rows) AppendCompactRow(writer.Open(), document, row, scratch);
    return;
  }
  const size_t chunks = (rows.size() + kRowsPerChunk - 1) / kRowsPerChunk;
  const auto rowsOf = [&](size_t chunk) {
    const size_t from = chunk * kRowsPerChunk;
    return std::pair(from, std::min(rows.size(), from + kRowsPerChunk));
  };
  std::vector<std::string> written(chunks);
  std::vector<char> typed(chunks, 0);  // to be written on this thread
  RunInParallel(chunks, threads, [&](size_t chunk, unsigned) {
    const auto [from, to] = rowsOf(chunk);
    size_t estimate = 0;
    for (size_t r = from; r < to; ++r) {
      if (StartsParagraphs(rows[r])) {
        typed[chunk] = 1;
        return;
      }
      estimate += EstimatedSize(rows[r]);
    }
    written[chunk].reserve(estimate);
    pugi::xml_document unused;  // only a row that starts paragraphs is typed in a scratch copy
    for (size_t r = from; r < to; ++r) AppendCompactRow(written[chunk], document, rows[r], unused);
  });
  for (size_t chunk = 0; chunk < chunks; ++chunk) {
    if (!typed[chunk]) continue;
    const auto [from, to] = rowsOf(chunk);
    for (size_t r = from; r < to; ++r) AppendCompactRow(written[chunk], document, rows[r], scratch);
  }
  for (std::string& chunk : written) writer.Add(std::move(chunk));
}

}  // namespace

std::string Document::Serialize() const {
  std::vector<std::string> pieces = SerializeInPieces();
  if (pieces.size() == 1) return std::move(pieces.front());
  std::string joined;
  joined.reserve(SizeOf(PiecesOf(pieces)));
  for (const std::string& piece : pieces) joined += piece;
  return joined;
}

std::vector<std::string> Document::SerializeInPieces() const {
  std::vector<std::string> pieces;
  if (compactRows_ == 0) {
    PieceWriter writer(pieces, xml_.size());
    PrintPartTo(dom_, writer);
  } else {
    PrintWithCompactRows(pieces);
  }
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

// The document as pugixml writes it, with the compact rows written after the last XML row of
// their table: the tables that hold them and the elements around them are written here, all
// else by pugixml.
void Document::PrintWithCompactRows(std::vector<std::string>& pieces) const {
  std::unordered_set<pugi::xml_node_struct*> byHand;
  std::unordered_map<pugi::xml_node_struct*, const Table*>
      lastXmlRow;  // the last XML row's slot -> its table
  for (const Table& table : tables_) {
    if (table.rows.empty() || !table.rows.back().IsCompact()) continue;
    for (auto row = table.rows.rbegin(); row != table.rows.rend(); ++row) {
      if (!row->IsCompact()) {
        lastXmlRow[wml::RowSlot(row->tr, true).internal_object()] = &table;
        break;
      }
    }
    for (pugi::xml_node n = table.tbl; n; n = n.parent()) byHand.insert(n.internal_object());
  }
  PieceWriter writer(pieces, xml_.size());
  pugi::xml_document scratch;
  const auto print = [&](const auto& self, pugi::xml_node node) -> void {
    if (byHand.count(node.internal_object()) == 0) {
      node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
      auto table = lastXmlRow.find(node.internal_object());
      if (table == lastXmlRow.end()) return;
      WriteCompactRows(writer, *this, table->second->rows, scratch);
      return;
    }
    if (node.type() == pugi::node_document) {
      for (pugi::xml_node child : node.children()) self(self, child);
      return;
    }
    std::string& open = writer.Open();
    open += '<';
    open += node.name();
    for (pugi::xml_attribute attribute : node.attributes()) {
      open += ' ';
      open += attribute.name();
      open += "=\"";
      AppendEscaped(open, attribute.value(), true);
      open += '"';
    }
    open += '>';
    // The rows of a table among the children may start new pieces.
    for (pugi::xml_node child : node.children()) self(self, child);
    std::string& close = writer.Open();
    close += "</";
    close += node.name();
    close += '>';
  };
  print(print, dom_);
}

void Document::AppendCompactRows(size_t table, size_t count) {
  std::vector<Row>& rows = tables_[table].rows;
  const Row& last = rows.back();
  const std::shared_ptr<const RowPattern> pattern =
      last.IsCompact() ? last.pattern : MakePattern(last.tr);
  for (size_t i = 0; i < count; ++i) {
    Row row;
    row.pattern = pattern;
    row.texts.resize(pattern->cells.size());
    rows.push_back(std::move(row));
  }
  compactRows_ += count;
}

void Document::SetCompactText(size_t table, size_t row, size_t column, std::string text) {
  tables_[table].rows[row].texts[column] = std::move(text);
}

void Document::MaterializeRows() {
  if (compactRows_ == 0) return;
  for (Table& table : tables_) {
    pugi::xml_node previous;
    for (size_t i = 0; i < table.rows.size(); ++i) {
      Row& row = table.rows[i];
      if (!row.IsCompact()) {
        previous = wml::RowSlot(row.tr, true);
        continue;
      }
      row.tr = previous.parent().insert_copy_after(row.pattern->prototype.first_child(), previous);
      row.cells = XmlRow(row.tr).cells;
      for (size_t c = 0; c < row.cells.size(); ++c) {
        if (row.texts[c].empty()) continue;
        pugi::xml_node paragraph = row.cells[c].child("w:p");
        InsertText(*this, EndOfParagraph(paragraph), row.texts[c],
                   {wml::ParagraphMarkProperties(paragraph), std::nullopt});
      }
      row.pattern.reset();
      row.texts = {};
      rowIndex_[row.tr.internal_object()] = i;
      previous = row.tr;
    }
  }
  compactRows_ = 0;
}

}  // namespace docx
