// Points in the document: at the start and end of paragraphs and cells, the runs beside a
// point and their look, and the step one character to the right.
#include <optional>
#include <string>

#include "docx/wordml/editing_steps.h"
#include "docx/wordml/request_error.h"
#include "docx/wordml/text_editing.h"
#include "docx/wordml/wordml.h"
#include "i18n/translation.h"

namespace docx {
namespace {

// The byte length of a UTF-8 character read from its lead byte: 0xC3 gives 2, 0xE2 gives 3, 0xF0
// gives 4; any byte under 0xC0, a stray continuation byte too, counts as 1.
size_t Utf8Length(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Splits the run after its first character and returns the run that holds that character.
pugi::xml_node SplitOffFirstCharacter(pugi::xml_node run) {
  // Callers pass only a run with content, so a character child exists and this loop stops before
  // running off the run.
  pugi::xml_node first = run.first_child();
  while (!wml::IsRunCharacter(first)) first = first.next_sibling();
  // Whether a second character element (another w:t, a tab, a break) follows the first in the same
  // run.
  bool more = false;
  for (pugi::xml_node n = first.next_sibling(); n && !more; n = n.next_sibling()) {
    more = wml::IsRunCharacter(n);
  }
  // A character element that is not w:t counts as one character whatever it holds.
  const std::string_view text = wml::Is(first, "w:t") ? first.child_value() : "";
  const size_t length = text.empty() ? 0 : Utf8Length(static_cast<unsigned char>(text.front()));
  // For w:t "é" the lead byte 0xC3 gives length 2, equal to the text's size, so the element holds
  // just one character.
  const bool single = text.empty() || length >= text.size();
  // The run already holds exactly one character, so it is returned unsplit and the document is
  // left unchanged.
  if (!more && single) return run;

  // The new run takes the run's properties and everything before the first character, so both
  // halves keep the run's look.
  pugi::xml_node head = run.parent().insert_child_before("w:r", run);
  wml::CopyRunProperties(head, run.child("w:rPr"));
  for (pugi::xml_node child = run.first_child(); child != first;) {
    pugi::xml_node next = child.next_sibling();
    if (!wml::Is(child, "w:rPr")) head.append_move(child);
    child = next;
  }
  if (single) {
    head.append_move(first);
    return head;
  }
  // For w:t "hello" the head gets "h" and the original element keeps "ello".
  AppendTextElement(head, text.substr(0, length));
  const std::string rest(text.substr(length));
  first.first_child().set_value(rest.data(), rest.size());
  // Without xml:space the shortened text could lose spaces that NeedsPreserve reports it needs.
  if (NeedsPreserve(rest) && !first.attribute("xml:space")) {
    first.append_attribute("xml:space").set_value("preserve");
  }
  return head;
}

// The first point inside a block (a paragraph, a table, a content control around blocks).
std::optional<Point> FirstPointIn(pugi::xml_node block) {
  if (wml::IsParagraph(block)) return StartOfParagraph(block);
  if (wml::IsTable(block)) {
    // Rows without cells are skipped; a table with no cell at all yields no point.
    for (pugi::xml_node tr = wml::FirstRow(block); tr; tr = wml::NextRow(tr)) {
      if (pugi::xml_node tc = wml::FirstCell(tr)) return StartOfCell(tc);
    }
    return std::nullopt;
  }
  // A wrapper with nothing that yields a point gives none, and the walk in NextParagraphStart goes
  // on past it.
  if (wml::IsBlockWrapper(block)) {
    for (pugi::xml_node child : wml::WrapperContent(block).children()) {
      if (auto point = FirstPointIn(child)) return point;
    }
  }
  return std::nullopt;
}

// The start of the paragraph that follows paragraph p in reading order.
std::optional<Point> NextParagraphStart(pugi::xml_node p) {
  pugi::xml_node node = p;
  // Set once the walk has stepped out of a table, so that reaching the body's end can add Word's
  // final paragraph.
  bool leftTable = false;
  for (;;) {
    if (pugi::xml_node sibling = node.next_sibling()) {
      if (auto point = FirstPointIn(sibling)) return point;
      node = sibling;
      continue;
    }
    pugi::xml_node parent = node.parent();
    // Leaving a cell goes to the next cell, then to the first cell of each later row, and only
    // then out past the table.
    if (wml::IsCell(parent)) {
      if (pugi::xml_node cell = wml::NextCell(parent)) return StartOfCell(cell);
      const pugi::xml_node row = wml::RowOf(parent);
      for (pugi::xml_node tr = wml::NextRow(row); tr; tr = wml::NextRow(tr)) {
        if (pugi::xml_node cell = wml::FirstCell(tr)) return StartOfCell(cell);
      }
      node = wml::TableOf(row);
      if (!node) return std::nullopt;
      leftTable = true;
      continue;
    }
    // A content control's content is left through the control itself, so its siblings come next.
    if (wml::Is(parent, "w:sdtContent")) {
      node = parent.parent();
      continue;
    }
    if (wml::Is(parent, "w:customXml")) {
      node = parent;
      continue;
    }
    // Word keeps a paragraph after every table; a table that ends the body gets it here, so
    // stepping out of its last cell lands where Word's final paragraph mark stands.
    if (leftTable && wml::Is(parent, "w:body")) {
      // The new paragraph goes before the body's closing section properties, which must stay last;
      // this call changes the document.
      pugi::xml_node sectPr = parent.last_child();
      pugi::xml_node paragraph = wml::Is(sectPr, "w:sectPr")
                                     ? parent.insert_child_before("w:p", sectPr)
                                     : parent.append_child("w:p");
      return StartOfParagraph(paragraph);
    }
    return std::nullopt;
  }
}

}  // namespace

Point StartOfParagraph(pugi::xml_node paragraph) {
  return {paragraph, wml::FirstContentChild(paragraph)};
}

Point StartOfCell(pugi::xml_node tc) {
  for (pugi::xml_node child : tc.children()) {
    if (auto point = FirstPointIn(child)) return *point;
  }
  // A cell with no paragraph gets an empty one so the point has somewhere to stand.
  return StartOfParagraph(tc.append_child("w:p"));
}

Point EndOfCell(pugi::xml_node tc) {
  pugi::xml_node last = tc.last_child();
  while (last && !wml::IsParagraph(last)) last = last.previous_sibling();
  return EndOfParagraph(last ? last : tc.append_child("w:p"));
}

pugi::xml_node RunBefore(Point at) {
  pugi::xml_node container = at.parent;
  pugi::xml_node node = at.before ? at.before.previous_sibling() : at.parent.last_child();
  for (;;) {
    if (!node) {
      // The walk never leaves the paragraph: with no earlier run it returns a null node.
      if (!container || wml::IsParagraph(container)) return {};
      node = container.previous_sibling();
      container = container.parent();
      continue;
    }
    if (wml::IsRun(node) && wml::HasRunContent(node)) return node;
    // Inline containers are entered from their last child, so the nearest run before the point is
    // found.
    if (wml::IsInlineContainer(node) && wml::InlineContent(node)) {
      container = wml::InlineContent(node);
      node = container.last_child();
      continue;
    }
    node = node.previous_sibling();
  }
}

pugi::xml_node RunAfter(Point at) {
  pugi::xml_node container = at.parent;
  pugi::xml_node node = at.before;
  for (;;) {
    if (!node) {
      if (!container || wml::IsParagraph(container)) return {};
      // Leaving a content control's content continues after the control, not after its properties.
      pugi::xml_node outer = wml::Is(container, "w:sdtContent") ? container.parent() : container;
      node = outer.next_sibling();
      container = outer.parent();
      continue;
    }
    if (wml::IsRun(node) && wml::HasRunContent(node)) return node;
    if (wml::IsInlineContainer(node) && wml::InlineContent(node)) {
      container = wml::InlineContent(node);
      node = container.first_child();
      continue;
    }
    node = node.next_sibling();
  }
}

pugi::xml_node FormatAt(Point at, bool orTextAfter) {
  if (pugi::xml_node run = RunBefore(at)) return run.child("w:rPr");
  if (orTextAfter) {
    if (pugi::xml_node run = RunAfter(at)) return run.child("w:rPr");
  }
  // With no run on either side the point takes the look of the paragraph mark.
  return wml::ParagraphMarkProperties(wml::ParagraphOf(at.parent));
}

void RequireInParagraph(Point at) {
  if (!wml::ParagraphOf(at.parent)) {
    throw RequestError(Refusal::kCannotDo,
                       i18n::Tr("the selection stands on no text of the document"));
  }
}

Point StepRight(Point at) {
  // From inside a paragraph, climbing out of its containers always reaches it.
  RequireInParagraph(at);
  pugi::xml_node parent = at.parent;
  pugi::xml_node node = at.before;
  for (;;) {
    if (!node) {
      // At the document's end the point itself comes back, which MoveRight takes as the signal to
      // stop.
      if (wml::IsParagraph(parent)) return NextParagraphStart(parent).value_or(at);
      pugi::xml_node container = wml::Is(parent, "w:sdtContent") ? parent.parent() : parent;
      node = container.next_sibling();
      parent = container.parent();
      continue;
    }
    if (wml::IsRun(node) && wml::HasRunContent(node)) {
      // After the split the point stands right after the one-character head, inside the paragraph
      // that held the run.
      pugi::xml_node head = SplitOffFirstCharacter(node);
      return {parent, head.next_sibling()};
    }
    if (wml::IsInlineContainer(node) && wml::InlineContent(node)) {
      parent = wml::InlineContent(node);
      node = parent.first_child();
      continue;
    }
    node = node.next_sibling();
  }
}

}  // namespace docx
