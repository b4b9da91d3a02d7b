// The copy of a filled document that LibreOffice lays out for the PDF copy, shaped so that its
// import and layout take time linear in the document: LibreOffice's .docx import builds a table
// in time that grows with its cells squared, and its layout re-formats the rows of a table
// running over many pages ever more often. A long table is cut between its rows into pieces,
// which LibreOffice builds and lays out one by one, and the pieces read as the table did: the
// same pages, the same lines. The filled document itself is never shaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace docx {

// How a copy is shaped.
struct OfficeShape {
  // A top-level table of more rows is cut into pieces of about this many.
  size_t rowsPerPiece = 200;
};

// What the shaping did: how many tables it cut and into how many pieces, and the tables it
// left whole although they are long, with the reason (for the notes of a bench or a test).
struct OfficeShapeReport {
  size_t tablesCut = 0;
  size_t pieces = 0;
  std::vector<std::string> leftWhole;  // "table 3: floating", ...
  // What those tables' XML takes: LibreOffice's time for them still grows with its cube.
  uint64_t wholeTableBytes = 0;
};

// Shapes the main part documentXml (the filled document's word/document.xml), with the
// document's styles part stylesXml (empty when it has none), for LibreOffice. Each long
// top-level table is cut into pieces between rows, every piece with the table's properties and
// grid, a hidden paragraph of no height between two pieces (LibreOffice merges tables that
// touch back into one). A cut never falls inside a vertical merge, beside anything but another
// row, or where the cells (or a row's own table properties) draw the line between the rows; a later
// piece leaves out the top border, and an earlier piece ends with the line that stood between the
// rows, so that no line is doubled or lost; a table style's first-row and last-row formatting stays
// on the table's own first and last rows. Floating tables, tables with space between their cells,
// tables whose style bands their rows, and tables whose heading rows repeat on every page are left
// whole: a cut would change their pages or their look. Returns the part as it then reads, or an
// empty string when no table needed cutting. Raises PackageError when documentXml is not
// well-formed; a styles part that cannot be read counts as none.
std::string ShapeForOffice(std::string documentXml, std::string stylesXml, const OfficeShape& shape,
                           OfficeShapeReport* report = nullptr);

}  // namespace docx
