#include "docx/wordml/text_editing.h"

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "docx/wordml/request_error.h"
#include "docx/wordml/wordml.h"
#include "i18n/translation.h"
#include "text/control_characters.h"

namespace docx {
namespace {

using wml::IsDeletion;
using wml::IsInsertion;

// Marks of a range that other markup pairs by id: a bookmark's, a moved text's, an editing
// permission's. Typing keeps them.
bool IsRangeMark(pugi::xml_node node) {
  static constexpr std::array<std::string_view, 6> kOthers = {
      "w:moveFromRangeStart", "w:moveFromRangeEnd", "w:moveToRangeStart",
      "w:moveToRangeEnd",     "w:permStart",        "w:permEnd"};
  if (wml::IsBookmarkMark(node)) return true;
  for (std::string_view name : kOthers) {
    if (wml::Is(node, name)) return true;
  }
  return false;
}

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

size_t Utf8Length(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Splits the run after its first character and returns the run that holds that character.
pugi::xml_node SplitOffFirstCharacter(pugi::xml_node run) {
  pugi::xml_node first = run.first_child();
  while (!wml::IsRunCharacter(first)) first = first.next_sibling();
  bool more = false;
  for (pugi::xml_node n = first.next_sibling(); n && !more; n = n.next_sibling()) {
    more = wml::IsRunCharacter(n);
  }
  const std::string_view text = wml::Is(first, "w:t") ? first.child_value() : "";
  const size_t length = text.empty() ? 0 : Utf8Length(static_cast<unsigned char>(text.front()));
  const bool single = text.empty() || length >= text.size();
  if (!more && single) return run;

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
  AppendTextElement(head, text.substr(0, length));
  const std::string rest(text.substr(length));
  first.first_child().set_value(rest.data(), rest.size());
  if (NeedsPreserve(rest) && !first.attribute("xml:space")) {
    first.append_attribute("xml:space").set_value("preserve");
  }
  return head;
}

// The first point inside a block (a paragraph, a table, a content control around blocks).
std::optional<Point> FirstPointIn(pugi::xml_node block) {
  if (wml::IsParagraph(block)) return StartOfParagraph(block);
  if (wml::IsTable(block)) {
    for (pugi::xml_node tr = wml::FirstRow(block); tr; tr = wml::NextRow(tr)) {
      if (pugi::xml_node tc = wml::FirstCell(tr)) return StartOfCell(tc);
    }
    return std::nullopt;
  }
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
  bool leftTable = false;
  for (;;) {
    if (pugi::xml_node sibling = node.next_sibling()) {
      if (auto point = FirstPointIn(sibling)) return point;
      node = sibling;
      continue;
    }
    pugi::xml_node parent = node.parent();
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
      pugi::xml_node sectPr = parent.last_child();
      pugi::xml_node paragraph = wml::Is(sectPr, "w:sectPr")
                                     ? parent.insert_child_before("w:p", sectPr)
                                     : parent.append_child("w:p");
      return StartOfParagraph(paragraph);
    }
    return std::nullopt;
  }
}

// Readers show a content control bound to custom XML or a document property (w:dataBinding)
// with the bound value in place of its content, so text typed into it would not be seen. Word
// keeps the control's text and the bound value in step; the engine leaves the other parts as
// they are and ends the binding instead, so the control shows the text as its own content.
// A checkbox control (w14:checkbox) holds one character, the box, which readers draw from the
// control's settings: text typed into it would become the box. The control ends, its content
// standing in its place. Returns the point, which stays where it was.
Point EndControlsThatHideText(Point at) {
  std::vector<pugi::xml_node> checkboxes;  // innermost first
  for (pugi::xml_node node = at.parent; node; node = node.parent()) {
    if (!wml::Is(node, "w:sdt")) continue;
    pugi::xml_node sdtPr = node.child("w:sdtPr");
    for (pugi::xml_node child = sdtPr.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      // w:dataBinding, and the same under the later namespaces' prefixes
      if (std::string_view(child.name()).ends_with(":dataBinding")) sdtPr.remove_child(child);
      if (std::string_view(child.name()).ends_with(":checkbox")) checkboxes.push_back(node);
      child = next;
    }
  }
  for (pugi::xml_node sdt : checkboxes) {
    const pugi::xml_node content = sdt.child("w:sdtContent");
    pugi::xml_node parent = sdt.parent();
    if (at.parent == content) at = {parent, at.before ? at.before : sdt.next_sibling()};
    for (pugi::xml_node child = content.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      parent.insert_move_before(child, sdt);
      child = next;
    }
    parent.remove_child(sdt);
  }
  return at;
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

// Moves what stands before the point inside top (a paragraph, or a container in one) into a
// copy of top inserted before it, splitting the containers between; returns the copy.
pugi::xml_node SplitOffFront(const Document& document, pugi::xml_node top, Point at);

void RemoveKeepingMarks(Document* document, const std::vector<pugi::xml_node>& nodes,
                        pugi::xml_node text);

// The runs of a content control's placeholder text within region.
void CollectShownRuns(pugi::xml_node region, std::vector<pugi::xml_node>& runs) {
  for (pugi::xml_node child : region.children()) {
    if (wml::IsRun(child)) {
      if (wml::HasRunContent(child)) runs.push_back(child);
    } else if (!IsDeletion(child) && !IsContainerProperties(child)) {
      CollectShownRuns(child, runs);
    }
  }
}

}  // namespace

bool NeedsPreserve(std::string_view text) {
  if (text.empty()) return false;
  return text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string_view::npos;
}

Point StartOfParagraph(pugi::xml_node paragraph) {
  return {paragraph, wml::FirstContentChild(paragraph)};
}

Point StartOfCell(pugi::xml_node tc) {
  for (pugi::xml_node child : tc.children()) {
    if (auto point = FirstPointIn(child)) return *point;
  }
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
      if (!container || wml::IsParagraph(container)) return {};
      node = container.previous_sibling();
      container = container.parent();
      continue;
    }
    if (wml::IsRun(node) && wml::HasRunContent(node)) return node;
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
  return wml::ParagraphMarkProperties(wml::ParagraphOf(at.parent));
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

namespace {

// A point inside tracked deleted text moves to right after the deletion.
Point OutsideDeletion(Point at) {
  pugi::xml_node deletion;
  for (pugi::xml_node n = at.parent; n && !wml::IsParagraph(n); n = n.parent()) {
    if (IsDeletion(n)) deletion = n;
  }
  return deletion ? PointAfter(deletion) : at;
}

}  // namespace

Point OutsideRevisions(const Document& document, Point at) {
  at = OutsideDeletion(at);
  pugi::xml_node insertion;
  for (pugi::xml_node n = at.parent; n && !wml::IsParagraph(n); n = n.parent()) {
    if (IsInsertion(n)) insertion = n;
  }
  if (!insertion) return at;
  const pugi::xml_node head = SplitOffFront(document, insertion, at);
  if (Hollow(head)) head.parent().remove_child(head);
  pugi::xml_node parent = insertion.parent();
  if (!Hollow(insertion)) return {parent, insertion};
  const pugi::xml_node next = insertion.next_sibling();
  parent.remove_child(insertion);
  return {parent, next};
}

Placeholders EndPlaceholders(pugi::xml_node node) {
  Placeholders ended;
  for (; node; node = node.parent()) {
    pugi::xml_node sdtPr = wml::Is(node, "w:sdt") ? node.child("w:sdtPr") : pugi::xml_node();
    pugi::xml_node flag = sdtPr.child("w:showingPlcHdr");
    if (!flag) continue;
    if (!ended.outermost) ended.rPr = sdtPr.child("w:rPr");
    ended.outermost = node;
    sdtPr.remove_child(flag);
  }
  return ended;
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

namespace {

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

}  // namespace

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
      if (wml::IsParagraph(parent)) return NextParagraphStart(parent).value_or(at);
      pugi::xml_node container = wml::Is(parent, "w:sdtContent") ? parent.parent() : parent;
      node = container.next_sibling();
      parent = container.parent();
      continue;
    }
    if (wml::IsRun(node) && wml::HasRunContent(node)) {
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

namespace {

// What typing over a stretch of the document finds in it that it may not simply remove, in
// document order.
class TypedOver {
 public:
  void Walk(pugi::xml_node node, bool deleted) {
    if (IsRangeMark(node) || wml::Is(node, "w:commentRangeEnd")) {
      items_.push_back({node, Item::kBefore});
      return;
    }
    if (wml::Is(node, "w:commentRangeStart")) {
      items_.push_back({node, Item::kCommentStart});
      return;
    }
    if (wml::IsRun(node)) {
      WalkRun(node, deleted);
      return;
    }
    deleted = deleted || IsDeletion(node);
    for (pugi::xml_node child : node.children()) Walk(child, deleted);
  }

  // Moves what stays beside text: before it, or after it.
  void MoveBeside(pugi::xml_node text) {
    std::unordered_set<std::string> endedComments;
    for (const Item& item : items_) {
      if (wml::Is(item.node, "w:commentRangeEnd")) {
        endedComments.insert(item.node.attribute("w:id").value());
      }
    }
    pugi::xml_node parent = text.parent();
    pugi::xml_node lastAfter = text;
    for (const Item& item : items_) {
      Item::Side side = item.side;
      if (side == Item::kCommentStart) {
        const bool ends = endedComments.count(item.node.attribute("w:id").value()) > 0;
        side = ends ? Item::kBefore : Item::kAfter;
      } else if (side == Item::kField) {
        if (!ReachesOut(item)) continue;  // a field typed over whole goes whole
        side = item.closes ? Item::kBefore : Item::kAfter;
        StripCharacters(item.node);
      }
      if (side == Item::kBefore) {
        parent.insert_move_before(item.node, text);
      } else {
        lastAfter = parent.insert_move_after(item.node, lastAfter);
      }
      moved_.insert(item.node.internal_object());
    }
  }

  bool Moved(pugi::xml_node node) const { return moved_.count(node.internal_object()) > 0; }

 private:
  struct Item {
    // kCommentStart and kField are settled once the whole stretch is known.
    enum Side { kBefore, kAfter, kCommentStart, kField };
    Item(pugi::xml_node n, Side s) : node(n), side(s) {}
    pugi::xml_node node;
    Side side;
    bool closes = false;         // closes a field begun before the stretch
    std::vector<size_t> fields;  // the fields begun in the stretch that the run belongs to
  };

  void WalkRun(pugi::xml_node run, bool deleted) {
    if (run.child("w:commentReference")) {
      items_.push_back({run, Item::kBefore});
      return;
    }
    // Deleted field characters go with their deletion.
    if (deleted) return;
    Item item{run, Item::kField};
    for (pugi::xml_node child : run.children()) {
      const bool isChar = wml::Is(child, "w:fldChar");
      if (!isChar && !wml::Is(child, "w:instrText")) continue;
      const std::string_view type = child.attribute("w:fldCharType").value();
      if (isChar && type == "begin") {
        open_.push_back(complete_.size());
        complete_.push_back(false);
        item.fields.push_back(open_.back());
        continue;
      }
      if (open_.empty()) {
        item.closes = true;
        continue;
      }
      item.fields.push_back(open_.back());
      if (isChar && type == "end") {
        complete_[open_.back()] = true;
        open_.pop_back();
      }
    }
    if (item.closes || !item.fields.empty()) items_.push_back(std::move(item));
  }

  bool ReachesOut(const Item& item) const {
    if (item.closes) return true;
    for (size_t field : item.fields) {
      if (!complete_[field]) return true;
    }
    return false;
  }

  // A kept field run keeps its field characters and code, not the text typed over.
  static void StripCharacters(pugi::xml_node run) {
    for (pugi::xml_node child = run.first_child(); child;) {
      pugi::xml_node next = child.next_sibling();
      if (wml::IsRunCharacter(child)) run.remove_child(child);
      child = next;
    }
  }

  std::vector<Item> items_;
  std::vector<bool> complete_;  // per field begun in the stretch: whether it ends there too
  std::vector<size_t> open_;    // the fields begun in the stretch and not yet ended
  std::unordered_set<pugi::xml_node_struct*> moved_;
};

// Runs hold no table: a stretch of runs needs no document to forget its tables.
void RemoveKeepingMarks(Document* document, const std::vector<pugi::xml_node>& nodes,
                        pugi::xml_node text) {
  TypedOver stretch;
  for (pugi::xml_node node : nodes) stretch.Walk(node, false);
  stretch.MoveBeside(text);
  for (pugi::xml_node node : nodes) {
    if (stretch.Moved(node)) continue;
    if (document != nullptr) document->ForgetTablesWithin(node);
    node.parent().remove_child(node);
  }
}

}  // namespace

void RemoveTypedOver(Document& document, const std::vector<pugi::xml_node>& nodes,
                     pugi::xml_node text) {
  RemoveKeepingMarks(&document, nodes, text);
}

}  // namespace docx
