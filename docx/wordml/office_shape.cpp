// Long tables cut into pieces for LibreOffice's layout of the PDF copy.
#include "docx/wordml/office_shape.h"

#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

#include "docx/package/xml_part.h"
#include "docx/wordml/wordml.h"

namespace docx {
namespace {

// Whether an on/off attribute value is on ("1", "true", "on"; an empty value is on, as for an
// on/off element).
bool IsOn(std::string_view value) {
  return value != "0" && value != "false" && value != "off";
}

// The table styles of the styles part, by id, with the default one.
class TableStyles {
 public:
  explicit TableStyles(std::string xml) : xml_(std::move(xml)) {
    if (xml_.empty() || !dom_.load_buffer_inplace(xml_.data(), xml_.size(), pugi::parse_default,
                                                  pugi::encoding_utf8)) {
      return;
    }
    for (pugi::xml_node style : dom_.document_element().children("w:style")) {
      if (std::string_view(style.attribute("w:type").value()) != "table") continue;
      byId_.emplace(style.attribute("w:styleId").value(), style);
      if (IsOn(style.attribute("w:default").value()) && style.attribute("w:default")) {
        default_ = style;
      }
    }
  }

  // The table's style and those it is based on, nearest first.
  std::vector<pugi::xml_node> ChainOf(pugi::xml_node tblPr) const {
    pugi::xml_node style = default_;
    if (pugi::xml_node named = tblPr.child("w:tblStyle"))
      style = Find(named.attribute("w:val").value());
    std::vector<pugi::xml_node> chain;
    std::set<pugi::xml_node_struct*> seen;
    while (style && seen.insert(style.internal_object()).second) {
      chain.push_back(style);
      style = Find(style.child("w:basedOn").attribute("w:val").value());
    }
    return chain;
  }

 private:
  pugi::xml_node Find(std::string_view id) const {
    const auto found = byId_.find(std::string(id));
    return found == byId_.end() ? pugi::xml_node() : found->second;
  }

  std::string xml_;
  pugi::xml_document dom_;
  std::unordered_map<std::string, pugi::xml_node> byId_;
  pugi::xml_node default_;
};

// Which of the conditional formats that bear on rows a table's look turns on.
struct RowLook {
  bool firstRow = true;
  bool lastRow = true;
  bool bands = true;
};

// The table's look (w:tblLook: its hex value, the attributes of each flag over it); a table
// without one is taken to show every format, which is the safe reading.
RowLook LookOf(pugi::xml_node tblPr) {
  RowLook look;
  pugi::xml_node tblLook = tblPr.child("w:tblLook");
  if (!tblLook) return look;
  if (pugi::xml_attribute val = tblLook.attribute("w:val")) {
    const unsigned bits = static_cast<unsigned>(std::strtoul(val.value(), nullptr, 16));
    look = {(bits & 0x20) != 0, (bits & 0x40) != 0, (bits & 0x200) == 0};
  }
  if (pugi::xml_attribute a = tblLook.attribute("w:firstRow")) look.firstRow = IsOn(a.value());
  if (pugi::xml_attribute a = tblLook.attribute("w:lastRow")) look.lastRow = IsOn(a.value());
  if (pugi::xml_attribute a = tblLook.attribute("w:noHBand")) look.bands = !IsOn(a.value());
  return look;
}

// The conditional formats of a style chain that bear on rows.
struct RowFormats {
  bool firstRow = false;
  bool lastRow = false;
  bool bands = false;
};

RowFormats RowFormatsOf(const std::vector<pugi::xml_node>& chain) {
  RowFormats formats;
  for (pugi::xml_node style : chain) {
    for (pugi::xml_node conditional : style.children("w:tblStylePr")) {
      const std::string_view type = conditional.attribute("w:type").value();
      if (type == "firstRow" || type == "nwCell" || type == "neCell") formats.firstRow = true;
      if (type == "lastRow" || type == "swCell" || type == "seCell") formats.lastRow = true;
      if (type == "band1Horz" || type == "band2Horz") formats.bands = true;
    }
  }
  return formats;
}

// A border of the table as it applies: its own, else the nearest style's; empty when none.
pugi::xml_node TableBorder(pugi::xml_node tblPr, const std::vector<pugi::xml_node>& chain,
                           const char* name) {
  if (pugi::xml_node own = tblPr.child("w:tblBorders").child(name)) return own;
  for (pugi::xml_node style : chain) {
    if (pugi::xml_node border = style.child("w:tblPr").child("w:tblBorders").child(name)) {
      return border;
    }
  }
  return {};
}

// A child of a properties element, made in the schema's order when it is missing.
pugi::xml_node ChildInOrder(pugi::xml_node parent, const char* name,
                            std::span<const std::string_view> order) {
  if (pugi::xml_node child = parent.child(name)) return child;
  const auto rank = [&](std::string_view element) {
    size_t i = 0;
    for (std::string_view known : order) {
      if (known == element) return i;
      ++i;
    }
    return i;
  };
  const size_t own = rank(name);
  for (pugi::xml_node child : parent.children()) {
    const size_t other = rank(child.name());
    if (other < order.size() && other > own) return parent.insert_child_before(name, child);
  }
  return parent.append_child(name);
}

constexpr std::string_view kTblPrOrder[] = {"w:tblStyle",
                                            "w:tblpPr",
                                            "w:tblOverlap",
                                            "w:bidiVisual",
                                            "w:tblStyleRowBandSize",
                                            "w:tblStyleColBandSize",
                                            "w:tblW",
                                            "w:jc",
                                            "w:tblCellSpacing",
                                            "w:tblInd",
                                            "w:tblBorders",
                                            "w:shd",
                                            "w:tblLayout",
                                            "w:tblCellMar",
                                            "w:tblLook",
                                            "w:tblCaption",
                                            "w:tblDescription",
                                            "w:tblPrChange"};
constexpr std::string_view kBordersOrder[] = {"w:top",   "w:left", "w:start",   "w:bottom",
                                              "w:right", "w:end",  "w:insideH", "w:insideV"};

// Sets the table's border name to a copy of border, or to none when border is empty.
void SetTableBorder(pugi::xml_node tblPr, const char* name, pugi::xml_node border) {
  pugi::xml_node borders = ChildInOrder(tblPr, "w:tblBorders", kTblPrOrder);
  pugi::xml_node edge = ChildInOrder(borders, name, kBordersOrder);
  while (edge.first_attribute()) edge.remove_attribute(edge.first_attribute());
  if (!border) {
    edge.append_attribute("w:val") = "nil";
    return;
  }
  for (pugi::xml_attribute a : border.attributes()) edge.append_copy(a);
}

// Turns one of the look's row formats off (w:firstRow, w:lastRow), in the hex value as well.
void TurnLookOff(pugi::xml_node tblPr, const char* flag, unsigned bit) {
  pugi::xml_node tblLook = ChildInOrder(tblPr, "w:tblLook", kTblPrOrder);
  if (pugi::xml_attribute val = tblLook.attribute("w:val")) {
    const unsigned bits = static_cast<unsigned>(std::strtoul(val.value(), nullptr, 16)) & ~bit;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", bits & 0xFFFF);
    val = hex;
  }
  pugi::xml_attribute attribute = tblLook.attribute(flag);
  if (!attribute) attribute = tblLook.append_attribute(flag);
  attribute = "0";
}

bool IsHeadingRow(pugi::xml_node tr) {
  pugi::xml_node header = tr.child("w:trPr").child("w:tblHeader");
  return header && IsOn(header.attribute("w:val").value());
}

// Whether a cell of the row has a line of its own on that side (w:top, w:bottom).
bool HasCellBorder(pugi::xml_node tr, const char* side) {
  for (pugi::xml_node tc : tr.children("w:tc")) {
    if (tc.child("w:tcPr").child("w:tcBorders").child(side)) return true;
  }
  return false;
}

// Whether the table may be cut before row tr: tr follows another row directly, none of its
// cells goes on with a vertical merge from above, and the line between the two rows is the
// table's: two pieces would draw a cell's own line, or a row's own table properties, twice.
bool CutFitsBefore(pugi::xml_node tr) {
  pugi::xml_node previous = tr.previous_sibling();
  if (!wml::IsRow(previous) || !wml::IsRow(tr) || IsHeadingRow(tr)) return false;
  for (pugi::xml_node tc : tr.children("w:tc")) {
    if (wml::ContinuesVerticalMerge(tc)) return false;
  }
  if (HasCellBorder(tr, "w:top") || HasCellBorder(previous, "w:bottom")) return false;
  if (tr.child("w:tblPrEx") || previous.child("w:tblPrEx")) return false;
  // A cell of the row that stands in a wrapper of its own is not looked into: no cut there.
  for (pugi::xml_node child : tr.children()) {
    if (wml::IsBlockWrapper(child)) return false;
  }
  return true;
}

// The hidden paragraph of no height between two pieces. It is kept with the piece after it:
// where a piece ends a page, LibreOffice would otherwise leave the next piece's first row alone
// on the next page.
void AddSeparator(pugi::xml_node before) {
  pugi::xml_node p = before.parent().insert_child_before("w:p", before);
  pugi::xml_node pPr = p.append_child("w:pPr");
  pPr.append_child("w:keepNext");
  pugi::xml_node spacing = pPr.append_child("w:spacing");
  spacing.append_attribute("w:before") = "0";
  spacing.append_attribute("w:after") = "0";
  spacing.append_attribute("w:line") = "2";
  spacing.append_attribute("w:lineRule") = "exact";
  pugi::xml_node rPr = pPr.append_child("w:rPr");
  rPr.append_child("w:vanish");
  rPr.append_child("w:sz").append_attribute("w:val") = "2";
  rPr.append_child("w:szCs").append_attribute("w:val") = "2";
}

// Why a long table is left whole, or nothing when it may be cut.
const char* ReasonToKeepWhole(pugi::xml_node tbl, const RowLook& look, const RowFormats& formats) {
  pugi::xml_node tblPr = tbl.child("w:tblPr");
  if (tblPr.child("w:tblpPr")) return "floating";
  if (pugi::xml_node spacing = tblPr.child("w:tblCellSpacing")) {
    if (std::string_view(spacing.attribute("w:w").value()) != "0") return "space between cells";
  }
  if (formats.bands && look.bands) return "banded rows";
  // Without a look, which row formats show is the reader's guess: a cut might change it.
  if ((formats.firstRow || formats.lastRow) && !tblPr.child("w:tblLook")) {
    return "row formats of its style without a look";
  }
  if (IsHeadingRow(wml::FirstRow(tbl))) return "heading rows repeated on every page";
  return nullptr;
}

// Cuts tbl before each row of cuts (in order), the pieces after the first getting the
// table's properties and grid; returns the number of pieces.
size_t CutTable(pugi::xml_node tbl, const std::vector<pugi::xml_node>& cuts,
                const std::vector<pugi::xml_node>& chain, const RowLook& look,
                const RowFormats& formats) {
  pugi::xml_node tblPr = tbl.child("w:tblPr");
  const pugi::xml_node insideH = TableBorder(tblPr, chain, "w:insideH");
  // Properties as the earlier and the later pieces have them, made once from the table's.
  pugi::xml_document properties;
  pugi::xml_node later = properties.append_copy(tblPr);
  SetTableBorder(later, "w:top", {});
  if (formats.firstRow && look.firstRow) TurnLookOff(later, "w:firstRow", 0x20);
  pugi::xml_node grid = tbl.child("w:tblGrid");

  std::vector<pugi::xml_node> pieces{tbl};
  pugi::xml_node after = tbl;
  for (size_t i = 0; i < cuts.size(); ++i) {
    pugi::xml_node piece = tbl.parent().insert_child_after("w:tbl", after);
    piece.append_copy(later);
    if (grid) piece.append_copy(grid);
    AddSeparator(piece);
    pieces.push_back(piece);
    after = piece;
  }
  // The rows, and what stands among them, move to their pieces node by node.
  for (size_t i = 0; i < cuts.size(); ++i) {
    pugi::xml_node piece = pieces[i + 1];
    const pugi::xml_node end = i + 1 < cuts.size() ? cuts[i + 1] : pugi::xml_node();
    for (pugi::xml_node node = cuts[i]; node && node != end;) {
      pugi::xml_node next = node.next_sibling();
      piece.append_move(node);
      node = next;
    }
  }
  // Every piece but the last ends with the line between the rows, and keeps the table's
  // last-row formatting off its own last row.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    pugi::xml_node pPr = pieces[i].child("w:tblPr");
    SetTableBorder(pPr, "w:bottom", insideH);
    if (formats.lastRow && look.lastRow) TurnLookOff(pPr, "w:lastRow", 0x40);
  }
  return pieces.size();
}

// The top-level tables of the body, also those inside block-level wrappers.
void CollectTables(pugi::xml_node container, std::vector<pugi::xml_node>& tables) {
  for (pugi::xml_node child : container.children()) {
    if (wml::IsTable(child)) {
      tables.push_back(child);
    } else if (wml::IsBlockWrapper(child)) {
      CollectTables(wml::WrapperContent(child), tables);
    }
  }
}

}  // namespace

std::string ShapeForOffice(std::string documentXml, std::string stylesXml, const OfficeShape& shape,
                           OfficeShapeReport* report) {
  pugi::xml_document dom;
  ParsePart(dom, documentXml, "word/document.xml", "the document");
  const TableStyles styles(std::move(stylesXml));
  std::vector<pugi::xml_node> tables;
  CollectTables(dom.document_element().child("w:body"), tables);

  OfficeShapeReport done;
  const size_t rowsPerPiece = std::max<size_t>(shape.rowsPerPiece, 1);
  for (size_t index = 0; index < tables.size(); ++index) {
    pugi::xml_node tbl = tables[index];
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node tr : tbl.children("w:tr")) rows.push_back(tr);
    if (rows.size() <= rowsPerPiece) continue;
    pugi::xml_node tblPr = tbl.child("w:tblPr");
    const std::vector<pugi::xml_node> chain = styles.ChainOf(tblPr);
    const RowLook look = LookOf(tblPr);
    const RowFormats formats = RowFormatsOf(chain);
    if (const char* reason = ReasonToKeepWhole(tbl, look, formats)) {
      done.leftWhole.push_back("table " + std::to_string(index + 1) + ": " + reason);
      done.wholeTableBytes += PrintNode(tbl).size();
      continue;
    }
    // A cut every rowsPerPiece rows, or at the first row after that where one fits.
    std::vector<pugi::xml_node> cuts;
    for (size_t row = rowsPerPiece; row < rows.size();) {
      if (!CutFitsBefore(rows[row])) {
        ++row;
        continue;
      }
      cuts.push_back(rows[row]);
      row += rowsPerPiece;
    }
    if (cuts.empty()) {
      done.leftWhole.push_back("table " + std::to_string(index + 1) + ": no row to cut before");
      done.wholeTableBytes += PrintNode(tbl).size();
      continue;
    }
    done.pieces += CutTable(tbl, cuts, chain, look, formats);
    ++done.tablesCut;
  }
  if (report != nullptr) *report = done;
  return done.tablesCut == 0 ? std::string() : PrintPart(dom);
}

}  // namespace docx
