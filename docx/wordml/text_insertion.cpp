// Text inserted at a point: runs with their tabs and breaks, paragraphs split at line ends, and
// the containers around the point split in two.
#include <string>
#include <vector>

#include "docx/wordml/editing_steps.h"
#include "docx/wordml/request_error.h"
#include "docx/wordml/text_editing.h"
#include "docx/wordml/wordml.h"
#include "i18n/translation.h"
#include "text/control_characters.h"

namespace docx {
namespace {

// Text, tabs and breaks as the run elements that hold them.
void AppendRunText(pugi::xml_node run, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\v' && c != '\f') continue;
    AppendTextElement(run, text.substr(start, i - start));
    if (c == '\t') {
      run.append_child("w:tab");
    } else {
      pugi::xml_node br = run.append_child("w:br");
      if (c == '\f') br.append_attribute("w:type").set_value("page");
    }
    start = i + 1;
  }
  AppendTextElement(run, text.substr(start));
}

void InsertRun(Point at, std::string_view text, const TextFormat& format) {
  pugi::xml_node run = InsertAt(at, "w:r");
  wml::CopyRunProperties(run, format.rPr);
  if (format.subscript) wml::SetSubscript(run, *format.subscript);
  AppendRunText(run, text);
}

}  // namespace

// The settings of an inline container, which stand before its content.
bool IsContainerProperties(pugi::xml_node node) {
  return wml::Is(node, "w:sdtPr") || wml::Is(node, "w:sdtEndPr") ||
         wml::Is(node, "w:customXmlPr") || wml::Is(node, "w:smartTagPr");
}

pugi::xml_node InsertAt(Point at, const char* name) {
  return at.before ? at.parent.insert_child_before(name, at.before) : at.parent.append_child(name);
}

void AppendTextElement(pugi::xml_node run, std::string_view text) {
  if (text.empty()) return;
  pugi::xml_node t = run.append_child("w:t");
  if (NeedsPreserve(text)) t.append_attribute("xml:space").set_value("preserve");
  t.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

// Whether a half of a split container holds nothing but empty halves of the containers in it.
bool Hollow(pugi::xml_node node) {
  for (pugi::xml_node child : node.children()) {
    if (IsContainerProperties(child)) continue;
    const bool container = wml::IsInlineContainer(child) || wml::Is(child, "w:sdtContent");
    if (!container || !Hollow(child)) return false;
  }
  return true;
}

pugi::xml_node SplitOffFront(const Document& document, pugi::xml_node top, Point at) {
  std::vector<pugi::xml_node> chain;  // the containers from top down to the point
  for (pugi::xml_node n = at.parent; n != top; n = n.parent()) chain.insert(chain.begin(), n);
  chain.insert(chain.begin(), top);

  const bool paragraph = wml::IsParagraph(top);
  // A copy of a container: its attributes, an insertion's id (a moved text's) being unique in
  // the document, so that the copy gets its own.
  const auto copyOf = [&](pugi::xml_node parent, pugi::xml_node before, pugi::xml_node original) {
    pugi::xml_node clone = before ? parent.insert_child_before(original.name(), before)
                                  : parent.append_child(original.name());
    for (pugi::xml_attribute attribute : original.attributes()) clone.append_copy(attribute);
    if (pugi::xml_attribute id = clone.attribute("w:id")) {
      id.set_value(document.NewMarkupId().c_str());
    }
    return clone;
  };
  pugi::xml_node head;
  if (paragraph) {
    head = top.parent().insert_child_before("w:p", top);
    wml::CopyParagraphProperties(head, top.child("w:pPr"));
  } else {
    head = copyOf(top.parent(), top, top);
  }
  pugi::xml_node destination = head;
  for (size_t level = 0; level < chain.size(); ++level) {
    pugi::xml_node source = chain[level];
    const pugi::xml_node stop = level + 1 < chain.size() ? chain[level + 1] : at.before;
    for (pugi::xml_node child = source.first_child(); child && child != stop;) {
      pugi::xml_node next = child.next_sibling();
      if (wml::Is(child, "w:pPr") && source == top && paragraph) {
        // stays with the original paragraph
      } else if (IsContainerProperties(child)) {
        // Both halves of a content control (a custom XML element, a smart tag) keep its
        // settings; a content control's id stays its own.
        pugi::xml_node copy = destination.append_copy(child);
        if (pugi::xml_attribute id = copy.child("w:id").attribute("w:val")) {
          id.set_value(document.NewMarkupId().c_str());
        }
      } else {
        destination.append_move(child);
      }
      child = next;
    }
    if (level + 1 < chain.size()) destination = copyOf(destination, {}, chain[level + 1]);
  }
  return head;
}

bool NeedsPreserve(std::string_view text) {
  if (text.empty()) return false;
  return text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string_view::npos;
}

void RequireWritable(std::string_view utf8) {
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (!text::IsForbiddenControl(byte)) continue;
    throw RequestError(Refusal::kCannotDo,
                       i18n::Tr("the text holds the control character %1, which a Word document "
                                "cannot hold",
                                {std::to_string(byte)}));
  }
}

Point InsertText(const Document& document, Point at, std::string_view utf8,
                 const TextFormat& format) {
  RequireWritable(utf8);
  at = OutsideRevisions(document, at);
  TextFormat look = format;
  pugi::xml_node anchor;  // where the point stands while a placeholder's text goes
  if (!utf8.empty()) {
    at = EndControlsThatHideText(at);
    if (const Placeholders ended = EndPlaceholders(at.parent); ended.outermost) {
      // The placeholder text goes, in the control or, for a control around cells, in the cell
      // of the point; the text looks like the control's own text.
      const pugi::xml_node cell = wml::CellOf(at.parent);
      const pugi::xml_node region =
          cell && wml::CellOf(ended.outermost) != cell ? cell : ended.outermost;
      const pugi::xml_node paragraph = wml::ParagraphOf(at.parent);
      // In a control around the paragraph, the paragraph mark looks like the control's text
      // too, so that the text typed after a break does.
      if (ended.rPr && !wml::ParagraphOf(ended.outermost)) {
        wml::SetParagraphMarkProperties(paragraph, ended.rPr);
      }
      look.rPr = ended.rPr ? ended.rPr : wml::ParagraphMarkProperties(paragraph);
      anchor = InsertAt(at, "w:r");
      std::vector<pugi::xml_node> shown;
      CollectShownRuns(region, shown);
      RemoveKeepingMarks(nullptr, shown, anchor);
      at = PointBefore(anchor);
    }
  }
  size_t start = 0;
  for (;;) {
    const size_t stop = utf8.find_first_of("\r\n", start);
    const std::string_view piece =
        utf8.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
    if (!piece.empty()) InsertRun(at, piece, look);
    if (stop == std::string_view::npos) break;
    start = stop + 1;
    if (utf8[stop] == '\r' && start < utf8.size() && utf8[start] == '\n') ++start;
    SplitParagraph(document, at);
  }
  if (!anchor) return at;
  const Point after{at.parent, anchor.next_sibling()};
  anchor.parent().remove_child(anchor);
  return after;
}

void SplitParagraph(const Document& document, Point at) {
  SplitOffFront(document, wml::ParagraphOf(at.parent), at);
}

}  // namespace docx
