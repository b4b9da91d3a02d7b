// The steps that the text edits share among themselves (points, insertion, revisions, content
// controls, typed-over removal); text_editing.h holds what the rest of the engine asks.
#pragma once

#include <pugixml.hpp>
#include <string_view>
#include <vector>

#include "docx/wordml/document.h"
#include "docx/wordml/text_editing.h"

namespace docx {

// The settings of an inline container (w:sdtPr, w:customXmlPr, ...), which stand before its
// content.
bool IsContainerProperties(pugi::xml_node node);
// A new element of that name at the point.
pugi::xml_node InsertAt(Point at, const char* name);
// A w:t with the text at the end of the run, its blanks kept; nothing for an empty text.
void AppendTextElement(pugi::xml_node run, std::string_view text);
// Whether a half of a split container holds nothing but empty halves of the containers in it.
bool Hollow(pugi::xml_node node);
// Moves what stands before the point inside top (a paragraph, or a container in one) into a
// copy of top inserted before it, splitting the containers between; returns the copy.
pugi::xml_node SplitOffFront(const Document& document, pugi::xml_node top, Point at);
// Removes the nodes as RemoveTypedOver does; without a document (nullptr) for a stretch of
// runs, which holds no table.
void RemoveKeepingMarks(Document* document, const std::vector<pugi::xml_node>& nodes,
                        pugi::xml_node text);
// Ends the data binding and checkbox controls around the point that would hide text typed
// there; returns the point, which stays where it was.
Point EndControlsThatHideText(Point at);
// The runs of a content control's placeholder text within region.
void CollectShownRuns(pugi::xml_node region, std::vector<pugi::xml_node>& runs);

}  // namespace docx
