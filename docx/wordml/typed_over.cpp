// What typing over a stretch of the document removes, and what it keeps beside the new text.
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "docx/wordml/editing_steps.h"
#include "docx/wordml/text_editing.h"
#include "docx/wordml/wordml.h"

namespace docx {

using wml::IsDeletion;

namespace {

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

}  // namespace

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

void RemoveTypedOver(Document& document, const std::vector<pugi::xml_node>& nodes,
                     pugi::xml_node text) {
  RemoveKeepingMarks(&document, nodes, text);
}

Point TypeInPlaceOf(Document& document, pugi::xml_node look, std::string_view text,
                    std::optional<bool> subscript) {
  const Point after =
      InsertText(document, PointBefore(look), text, {look.child("w:rPr"), subscript});
  const Point result{after.parent, look.next_sibling()};
  look.parent().remove_child(look);
  return result;
}

}  // namespace docx
