// Positions in the document and the text changes made at them: typing, splitting a paragraph,
// stepping one character to the right, and removing content while keeping every bookmark mark.
#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

#include "docx/wordml/document.h"

namespace docx {

// A position between two children of a paragraph (or of a container inside one, such as a
// hyperlink): before `before`, or at the end of `parent` when `before` is empty.
struct Point {
  pugi::xml_node parent;
  pugi::xml_node before;
};

inline Point PointBefore(pugi::xml_node node) {
  return {node.parent(), node};
}
inline Point PointAfter(pugi::xml_node node) {
  return {node.parent(), node.next_sibling()};
}
Point StartOfParagraph(pugi::xml_node paragraph);
inline Point EndOfParagraph(pugi::xml_node paragraph) {
  return {paragraph, {}};
}
// The start of a cell's first paragraph; a cell without one gets an empty paragraph.
Point StartOfCell(pugi::xml_node tc);
// The end of a cell's last paragraph.
Point EndOfCell(pugi::xml_node tc);

// How the text of a new run looks: a copy of rPr (which may be empty), with subscript set or
// cleared when asked.
struct TextFormat {
  pugi::xml_node rPr;
  std::optional<bool> subscript;
};

// The run whose text stands right before the point in its paragraph, or an empty handle.
pugi::xml_node RunBefore(Point at);
// The run whose text stands right after the point in its paragraph, or an empty handle.
pugi::xml_node RunAfter(Point at);
// What new text at the point looks like: the text just before it; at the start of a paragraph
// the text after it when orTextAfter is set (as typing in Word does); else the paragraph mark.
pugi::xml_node FormatAt(Point at, bool orTextAfter);
// Whether a w:t holding the text needs xml:space="preserve" to keep its blanks.
bool NeedsPreserve(std::string_view text);

// Refuses (RequestError) a text with a control character that a document cannot hold. A tab,
// a vertical tab (Word's manual line break), a form feed (page break), CR and LF are fine.
void RequireWritable(std::string_view utf8);

// A point inside tracked deleted text (w:del, w:moveFrom) moves to right after the deletion:
// new text is never recorded as deleted. A point inside a tracked insertion (w:ins, w:moveTo:
// another author's revision, which rejecting it removes) splits the insertion in two and
// stands between the halves: new text is nobody's revision. Any other point stays.
Point OutsideRevisions(const Document& document, Point at);

// The content controls around node that show their placeholder (Word shows the control's
// placeholder text, not its content, while w:showingPlcHdr stands) stop showing it: text typed
// into them is their content from now on. outermost is the outermost such control (empty when
// there is none); rPr the innermost one's own run properties (w:sdtPr/w:rPr), the look of its
// content, or empty.
struct Placeholders {
  pugi::xml_node outermost;
  pugi::xml_node rPr;
};
Placeholders EndPlaceholders(pugi::xml_node node);

// Inserts the text at the point (outside revisions) and returns the point right after it. A
// CR LF, a lone CR or a lone LF starts a new paragraph with the properties of the current one.
// Text that is not empty ends what would hide it: a control's data binding, a checkbox control
// (its content stands in its place) and a placeholder (its text goes; the new text looks like
// the control's own text).
Point InsertText(const Document& document, Point at, std::string_view utf8,
                 const TextFormat& format);

// Splits the paragraph at the point: what stands before the point moves into a new paragraph
// inserted before, with a copy of the properties; the original paragraph keeps its mark (and a
// section break, when it holds one). A container that the point lies in (a hyperlink, an
// insertion, a content control) is split in two; the half in the new paragraph gets a new id
// where ids must be unique. The point stays valid, at the start of the original.
void SplitParagraph(const Document& document, Point at);

// Refuses (RequestError) a point that stands in no paragraph: a selection there could neither
// take text nor move.
void RequireInParagraph(Point at);

// One character to the right of an insertion point: over the next character of the paragraph,
// or from the end of a paragraph to the start of the next one, from the end of a cell into the
// next cell, from the last cell of a row into the first cell of the next row, and into the
// first cell of a table that follows. At the end of the document the point stays.
Point StepRight(Point at);

// Removes what typing replaces: the nodes (whole subtrees, in document order) go, and what
// other parts of the document need moves beside `text`, the run before which the new text will
// stand. Range marks (bookmarks, moves, permissions), comment anchors and references are kept. A
// field that lies wholly among the nodes goes whole, as Word removes a field typed over; of a field
// that reaches out of them only the result text goes, and its characters and code stay, so that the
// field keeps its begin, separate and end and the new text stands outside it. What closes something
// opened before the nodes moves before `text`; what opens something closed after them moves after
// it. Top-level tables among the nodes leave the document's index.
void RemoveTypedOver(Document& document, const std::vector<pugi::xml_node>& nodes,
                     pugi::xml_node text);
// The end of typing over: the text goes before look, the run that carried the look of what was
// typed over through its removal, and looks like it (subscript set or cleared when asked); look
// then goes. Returns the point after the text.
Point TypeInPlaceOf(Document& document, pugi::xml_node look, std::string_view text,
                    std::optional<bool> subscript);

}  // namespace docx
