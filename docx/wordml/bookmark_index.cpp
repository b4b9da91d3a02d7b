// The bookmark index of a part: each bookmark's marks paired, the marks that stand between
// paragraphs moved into the paragraph where their position falls, and an end put before the
// starts beside it where one bookmark ends and another starts at the same place.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "docx/wordml/document.h"
#include "docx/wordml/wordml.h"
#include "text/bookmark_name.h"

namespace docx {
namespace {

pugi::xml_node PreviousParagraphInOrder(pugi::xml_node node, pugi::xml_node root) {
  for (;;) {
    if (node.previous_sibling()) {
      node = node.previous_sibling();
      while (node.last_child() && !wml::IsParagraph(node)) node = node.last_child();
    } else {
      node = node.parent();
      if (!node || node == root) return {};
      continue;
    }
    if (wml::IsParagraph(node)) return node;
  }
}

pugi::xml_node NextParagraphInOrder(pugi::xml_node node, pugi::xml_node root) {
  for (node = wml::NextInOrder(node, root, false); node; node = wml::NextInOrder(node, root)) {
    if (wml::IsParagraph(node)) return node;
  }
  return {};
}

// A node that a look for the element beside a mark passes over: a mark, or no element at all.
bool IsPassedOver(pugi::xml_node node) {
  return node && (node.type() != pugi::node_element || wml::IsBookmarkMark(node));
}

// The element node itself, or the nearest one before it among its siblings, passing over
// bookmark marks; an empty handle when there is none.
pugi::xml_node ElementAtOrBefore(pugi::xml_node node) {
  while (IsPassedOver(node)) node = node.previous_sibling();
  return node;
}

// The table whose last row a block-level bookmark end follows: the end stands in the table
// after its rows, or right after the table (before, the element before it), with only marks
// between.
pugi::xml_node TableEndedBy(pugi::xml_node mark, pugi::xml_node before) {
  if (wml::IsTable(before)) return before;
  const pugi::xml_node table = wml::TableOf(mark);
  return table && !wml::NextRow(mark) ? table : pugi::xml_node();
}

// The row that a mark standing among a table's rows, or right after the table, follows (before,
// the element before it); an empty handle when the mark follows no row.
pugi::xml_node RowBefore(pugi::xml_node before) {
  while (before && !wml::IsRow(before)) {
    if (wml::IsTable(before)) {
      before = ElementAtOrBefore(before.last_child());
    } else if (wml::IsBlockWrapper(before)) {
      before = ElementAtOrBefore(wml::WrapperContent(before).last_child());
    } else {
      return {};
    }
  }
  return before;
}

// What a mark between paragraphs looks to around it, found once for each run of marks side by
// side (and whatever no element stands between them): every mark of a run has the same
// elements beside it, the same table that it ends, row before it, and paragraphs before and
// after it in document order. So 40,000 marks side by side do not walk past each other.
class MarkRuns {
 public:
  explicit MarkRuns(pugi::xml_node root) : root_(root) {}

  pugi::xml_node ElementAfter(pugi::xml_node mark) { return Of(mark).after; }
  pugi::xml_node TableEnded(pugi::xml_node mark) {
    Run& run = Of(mark);
    if (!run.tableEnded) run.tableEnded = TableEndedBy(mark, run.before);
    return *run.tableEnded;
  }
  pugi::xml_node RowBefore(pugi::xml_node mark) {
    Run& run = Of(mark);
    if (!run.rowBefore) run.rowBefore = docx::RowBefore(run.before);
    return *run.rowBefore;
  }
  pugi::xml_node PreviousParagraph(pugi::xml_node mark) {
    Run& run = Of(mark);
    if (!run.previousParagraph) run.previousParagraph = PreviousParagraphInOrder(mark, root_);
    return *run.previousParagraph;
  }
  pugi::xml_node NextParagraph(pugi::xml_node mark) {
    Run& run = Of(mark);
    if (!run.nextParagraph) run.nextParagraph = NextParagraphInOrder(mark, root_);
    return *run.nextParagraph;
  }
  // After a paragraph is added, everything is looked for again.
  void Forget() {
    runOf_.clear();
    runs_.clear();
  }

 private:
  struct Run {
    pugi::xml_node before, after;  // the elements before and after the run
    std::optional<pugi::xml_node> tableEnded, rowBefore, previousParagraph, nextParagraph;
  };

  Run& Of(pugi::xml_node mark) {
    const auto found = runOf_.find(mark.internal_object());
    if (found != runOf_.end()) return runs_[found->second];
    const size_t index = runs_.size();
    Run& run = runs_.emplace_back();
    pugi::xml_node node = mark;
    for (; IsPassedOver(node); node = node.previous_sibling()) {
      runOf_[node.internal_object()] = index;
    }
    run.before = node;
    for (node = mark.next_sibling(); IsPassedOver(node); node = node.next_sibling()) {
      runOf_[node.internal_object()] = index;
    }
    run.after = node;
    return run;
  }

  pugi::xml_node root_;
  std::unordered_map<pugi::xml_node_struct*, size_t> runOf_;
  std::deque<Run> runs_;
};

// The cell of a row at a column bookmark's last column (w:colLast counts the row's cells from
// 0); the row's last cell when it has fewer.
pugi::xml_node CellAtColumn(pugi::xml_node tr, long column) {
  pugi::xml_node cell = wml::FirstCell(tr);
  for (long i = 0; i < column && wml::NextCell(cell); ++i) cell = wml::NextCell(cell);
  return cell;
}

// The last paragraph of a cell, which text after the cell's content joins.
pugi::xml_node LastParagraphOf(pugi::xml_node tc) {
  pugi::xml_node node = tc;
  while (node.last_child() && !wml::IsParagraph(node)) node = node.last_child();
  return wml::IsParagraph(node) || !node ? node : PreviousParagraphInOrder(node, tc);
}

// The paragraph that follows a table; a table that ends the body gets the paragraph that Word
// keeps after every table (and made is set).
pugi::xml_node ParagraphAfterTable(pugi::xml_node table, pugi::xml_node body, bool& made) {
  if (pugi::xml_node next = NextParagraphInOrder(table, body)) return next;
  made = true;
  pugi::xml_node sectPr = body.last_child();
  return wml::Is(sectPr, "w:sectPr") ? body.insert_child_before("w:p", sectPr)
                                     : body.append_child("w:p");
}

// Inside the mc:Fallback of an mc:AlternateContent: the copy for readers without the choice.
bool InFallback(pugi::xml_node node) {
  for (; node; node = node.parent()) {
    if (wml::Is(node, "mc:Fallback")) return true;
  }
  return false;
}

// What the walk over a part's bookmark marks finds.
struct BookmarkMarks {
  std::vector<Bookmark> bookmarks;         // in the order of their ends, then those without an end
  std::vector<pugi::xml_node> blockLevel;  // marks that stand between paragraphs
  std::unordered_map<std::string, long> lastColumn;  // w:id -> w:colLast of a column bookmark
};

// Each start paired with the end of the same w:id that follows it.
BookmarkMarks PairMarks(pugi::xml_node root) {
  BookmarkMarks marks;
  std::unordered_map<std::string, pugi::xml_node> open;  // w:id -> start without its end yet
  for (pugi::xml_node node = root.first_child(); node; node = wml::NextInOrder(node, root)) {
    const bool isStart = wml::Is(node, "w:bookmarkStart");
    if (!isStart && !wml::Is(node, "w:bookmarkEnd")) continue;
    if (!wml::ParagraphOf(node)) marks.blockLevel.push_back(node);
    const std::string id = node.attribute("w:id").value();
    if (isStart) {
      if (const pugi::xml_attribute column = node.attribute("w:colLast")) {
        marks.lastColumn[id] = std::max(0L, std::strtol(column.value(), nullptr, 10));
      }
      open.emplace(id, node);
      continue;
    }
    auto found = open.find(id);
    if (found == open.end()) continue;  // an end without its start marks nothing
    marks.bookmarks.push_back(
        Bookmark{found->second.attribute("w:name").value(), found->second, node});
    open.erase(found);
  }
  for (const auto& [id, start] : open) {
    marks.bookmarks.push_back(Bookmark{start.attribute("w:name").value(), start, {}});
  }
  return marks;
}

void MoveBlockLevelMarks(pugi::xml_node root, const BookmarkMarks& marks) {
  // A mark between paragraphs (around a whole paragraph, a row or a table) is moved into the
  // paragraph where its position falls: before the next paragraph's text, or, when no
  // paragraph follows in the same container, after the previous paragraph's text (before the
  // next one's when none precedes). So text inserted after a bookmark that ends with a
  // paragraph mark starts the next paragraph, and at the document's end goes before the final
  // mark, as Word's Range.InsertAfter does. Every request then finds both marks of a bookmark
  // inside paragraphs. Marks that go to the start of a paragraph are moved last to first, so
  // that they keep their order.
  // The end of an empty bookmark whose marks stand in the same place (between rows, say) goes
  // where its start goes, so that it stays after it.
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> toStart;  // mark, paragraph
  struct Moved {
    pugi::xml_node parent, next, target;  // where the start stood, and where it goes
  };
  std::unordered_map<std::string, Moved> startsMoved;  // by w:id
  MarkRuns runs(root);
  for (pugi::xml_node mark : marks.blockLevel) {
    pugi::xml_node next = runs.ElementAfter(mark);
    // Word writes displacedByCustomXml when a mark belongs inside the content control or custom
    // XML element next to it: at the start of the next one, or at the end of the previous one.
    const std::string_view displaced = mark.attribute("w:displacedByCustomXml").value();
    pugi::xml_node target;
    pugi::xml_node previous;
    const std::string id = mark.attribute("w:id").value();
    auto start = startsMoved.find(id);
    const auto column = marks.lastColumn.find(id);
    const pugi::xml_node rowBefore =
        column != marks.lastColumn.end() && wml::Is(mark, "w:bookmarkEnd") ? runs.RowBefore(mark)
                                                                           : pugi::xml_node();
    if (rowBefore && (previous = LastParagraphOf(CellAtColumn(rowBefore, column->second)))) {
      // A column bookmark (Word makes one of a cell's whole range) holds its cells only, and
      // ends with the last of them: text after it goes at the end of that cell's text, as
      // Range.InsertAfter on a cell's range puts it.
    } else if (start != startsMoved.end() && start->second.parent == mark.parent() &&
               start->second.next == next) {
      target = start->second.target;
    } else if (const pugi::xml_node table =
                   wml::Is(mark, "w:bookmarkEnd") ? runs.TableEnded(mark) : pugi::xml_node()) {
      // An end after a table's last row: the range holds the whole table, and text after it
      // starts the paragraph that follows the table, as after a range that ends with a
      // paragraph mark.
      bool made = false;
      target = ParagraphAfterTable(table, root, made);
      if (made) runs.Forget();
    } else if (wml::IsParagraph(next) && displaced != "prev") {
      target = next;
    } else if (wml::Is(mark, "w:bookmarkStart") ? displaced != "prev" : displaced == "next") {
      target = runs.NextParagraph(mark);
      if (target && wml::Is(mark, "w:bookmarkStart"))
        startsMoved[id] = {mark.parent(), next, target};
    }
    if (!target && !previous && !(previous = runs.PreviousParagraph(mark))) {
      // Nothing before it, at the start of the body (before a content control, say).
      target = runs.NextParagraph(mark);
    }
    if (target) {
      toStart.emplace_back(mark, target);
    } else if (previous) {
      previous.append_move(mark);
    }
  }
  for (auto it = toStart.rbegin(); it != toStart.rend(); ++it) {
    pugi::xml_node first = wml::FirstContentChild(it->second);
    if (first) {
      it->second.insert_move_before(it->first, first);
    } else {
      it->second.append_move(it->first);
    }
  }
}

// indexed: the start and end of each bookmark of the index, in the order of their ends.
void PutEndsBeforeStarts(const std::vector<std::pair<pugi::xml_node, pugi::xml_node>>& indexed) {
  // Where one bookmark ends and another starts at the same place, the end comes first: text
  // inserted after the first bookmark then stands outside the second, and typing over the
  // second never takes it away. An end goes before the first start that stands after its own
  // start among the marks side by side before it; ends that go before the same start keep
  // their order. Each run of marks side by side is read once, however many marks it holds.
  std::unordered_map<pugi::xml_node_struct*, pugi::xml_node> startOf;  // end -> start, until read
  for (const auto& [start, end] : indexed) startOf.emplace(end.internal_object(), start);
  std::vector<pugi::xml_node> run;
  std::unordered_map<pugi::xml_node_struct*, size_t> startAt;  // a start's position in the run
  std::vector<size_t> firstStartFrom;  // the position of the first start at or after each one
  for (const auto& [unused, end] : indexed) {
    if (startOf.count(end.internal_object()) == 0) continue;  // its run is read
    pugi::xml_node first = end;
    while (wml::IsBookmarkMark(first.previous_sibling())) first = first.previous_sibling();
    run.clear();
    startAt.clear();
    for (pugi::xml_node mark = first; wml::IsBookmarkMark(mark); mark = mark.next_sibling()) {
      if (wml::Is(mark, "w:bookmarkStart")) startAt.emplace(mark.internal_object(), run.size());
      run.push_back(mark);
    }
    firstStartFrom.assign(run.size() + 1, run.size());
    for (size_t k = run.size(); k-- > 0;) {
      firstStartFrom[k] = wml::Is(run[k], "w:bookmarkStart") ? k : firstStartFrom[k + 1];
    }
    for (size_t k = 0; k < run.size(); ++k) {
      const auto start = startOf.find(run[k].internal_object());
      if (start == startOf.end()) continue;
      const auto at = startAt.find(start->second.internal_object());
      const size_t from = at != startAt.end() && at->second < k ? at->second + 1 : 0;
      startOf.erase(start);
      if (firstStartFrom[from] < k) {
        run[k].parent().insert_move_before(run[k], run[firstStartFrom[from]]);
      }
    }
  }
}

}  // namespace

void Document::IndexBookmarks(pugi::xml_node root) {
  BookmarkMarks marks = PairMarks(root);
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> indexed;  // start, end; in end order
  for (Bookmark& bookmark : marks.bookmarks) {
    std::string key = text::FoldBookmarkName(bookmark.name);
    if (bookmarks_.count(key) != 0 && InFallback(bookmark.start)) {
      fallbackCopies_.emplace(std::move(key), std::move(bookmark));
    } else {
      const pugi::xml_node start = bookmark.start;
      const pugi::xml_node end = bookmark.end;
      if (bookmarks_.emplace(std::move(key), std::move(bookmark)).second && end) {
        indexed.emplace_back(start, end);
      }
    }
  }
  MoveBlockLevelMarks(root, marks);
  PutEndsBeforeStarts(indexed);
}

}  // namespace docx
