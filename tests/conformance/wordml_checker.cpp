/*
 * Checks the XML of the story parts of a WordprocessingML package for structural rules and reports
 * each breach as a line of text. CheckStory parses one story and hands it to StoryWalk, which
 * visits every element in document order. The walk checks child order against the ChildOrder
 * tables, cell endings, blanks in text elements and the deletion context, and it tallies the ids
 * of bookmarks, comment ranges, moves, revisions, content controls and fields; Finish turns those
 * tallies into faults. StoryParts follows the package relationships from the root to the main
 * document, then to its headers, footers, footnotes and endnotes. NewFaults compares a template
 * package with an output package and reports only faults the template did not already have.
 */
#include "tests/conformance/wordml_checker.h"

#include <algorithm>
#include <pugixml.hpp>
#include <unordered_map>
#include <utility>

namespace conformance {
namespace {

using Faults = std::set<std::string>;

// Compares the qualified name, prefix included, so the same namespace under another prefix does
// not match.
bool Is(pugi::xml_node node, std::string_view name) {
  return name == node.name();
}

// Word's namespace is recognised by the w: prefix, not by its namespace URI.
bool IsWord(std::string_view name) {
  return name.starts_with("w:");
}

// The order the schema gives the children of an element. Names of equal rank form a group
// whose members may stand in any order. A child of another namespace ranks after every w:
// element; a w: child that the list lacks is left out of the comparison, or, for elements
// whose list names only what must come first, ranks after the listed ones.
struct ChildOrder {
  // Keyed by local name without the w: prefix; names that share a rank form an unordered group.
  std::unordered_map<std::string_view, int> ranks;
  // When true, a w: child missing from ranks takes the last rank instead of being skipped.
  bool unlistedLast = false;
};

// Gives each inner list one rank, counting from 0: {{"a"},{"b","c"}} ranks a as 0 and both b and c
// as 1. emplace keeps the first rank if a name is repeated.
ChildOrder Sequence(std::initializer_list<std::initializer_list<std::string_view>> groups,
                    bool unlistedLast = false) {
  ChildOrder order;
  order.unlistedLast = unlistedLast;
  int rank = 0;
  for (const auto& group : groups) {
    for (std::string_view name : group) order.ranks.emplace(name, rank);
    ++rank;
  }
  return order;
}

// Run properties; a paragraph mark's start with its revision marks.
const ChildOrder& RunPropertiesOrder() {
  // Built once on first call and returned by reference. Each name is its own group, so the
  // children present must follow this order exactly, though any of them may be absent.
  static const ChildOrder order = Sequence({{"ins"},
                                            {"del"},
                                            {"moveFrom"},
                                            {"moveTo"},
                                            {"rStyle"},
                                            {"rFonts"},
                                            {"b"},
                                            {"bCs"},
                                            {"i"},
                                            {"iCs"},
                                            {"caps"},
                                            {"smallCaps"},
                                            {"strike"},
                                            {"dstrike"},
                                            {"outline"},
                                            {"shadow"},
                                            {"emboss"},
                                            {"imprint"},
                                            {"noProof"},
                                            {"snapToGrid"},
                                            {"vanish"},
                                            {"webHidden"},
                                            {"color"},
                                            {"spacing"},
                                            {"w"},
                                            {"kern"},
                                            {"position"},
                                            {"sz"},
                                            {"szCs"},
                                            {"highlight"},
                                            {"u"},
                                            {"effect"},
                                            {"bdr"},
                                            {"shd"},
                                            {"fitText"},
                                            {"vertAlign"},
                                            {"rtl"},
                                            {"cs"},
                                            {"em"},
                                            {"lang"},
                                            {"eastAsianLayout"},
                                            {"specVanish"},
                                            {"oMath"},
                                            {"rPrChange"}});
  return order;
}

const ChildOrder& ParagraphPropertiesOrder() {
  // Paragraph property children, one per rank: rPr and sectPr come after the layout properties,
  // and pPrChange comes last.
  static const ChildOrder order = Sequence({{"pStyle"},
                                            {"keepNext"},
                                            {"keepLines"},
                                            {"pageBreakBefore"},
                                            {"framePr"},
                                            {"widowControl"},
                                            {"numPr"},
                                            {"suppressLineNumbers"},
                                            {"pBdr"},
                                            {"shd"},
                                            {"tabs"},
                                            {"suppressAutoHyphens"},
                                            {"kinsoku"},
                                            {"wordWrap"},
                                            {"overflowPunct"},
                                            {"topLinePunct"},
                                            {"autoSpaceDE"},
                                            {"autoSpaceDN"},
                                            {"bidi"},
                                            {"adjustRightInd"},
                                            {"snapToGrid"},
                                            {"spacing"},
                                            {"ind"},
                                            {"contextualSpacing"},
                                            {"mirrorIndents"},
                                            {"suppressOverlap"},
                                            {"jc"},
                                            {"textDirection"},
                                            {"textAlignment"},
                                            {"textboxTightWrap"},
                                            {"outlineLvl"},
                                            {"divId"},
                                            {"cnfStyle"},
                                            {"rPr"},
                                            {"sectPr"},
                                            {"pPrChange"}});
  return order;
}

const ChildOrder& CellPropertiesOrder() {
  // cellIns, cellDel and cellMerge share one rank, so they may stand in any order among
  // themselves, but after headers and before tcPrChange.
  static const ChildOrder order = Sequence({{"cnfStyle"},
                                            {"tcW"},
                                            {"gridSpan"},
                                            {"hMerge"},
                                            {"vMerge"},
                                            {"tcBorders"},
                                            {"shd"},
                                            {"noWrap"},
                                            {"tcMar"},
                                            {"textDirection"},
                                            {"tcFitText"},
                                            {"vAlign"},
                                            {"hideMark"},
                                            {"headers"},
                                            {"cellIns", "cellDel", "cellMerge"},
                                            {"tcPrChange"}});
  return order;
}

// The row's own properties may stand in any order; the revision records follow them.
const ChildOrder& RowPropertiesOrder() {
  static const ChildOrder order =
      Sequence({{"cnfStyle", "divId", "gridBefore", "gridAfter", "wBefore", "wAfter", "cantSplit",
                 "trHeight", "tblHeader", "tblCellSpacing", "jc", "hidden"},
                {"ins"},
                {"del"},
                {"trPrChange"}});
  return order;
}

// Containers whose properties come first.
const ChildOrder& PropertiesFirst(std::string_view properties) {
  // Only the properties element is listed and unlistedLast is set, so it ranks 0 and every other
  // w: child ranks kLast; a properties element after any content is therefore reported.
  static const ChildOrder paragraph = Sequence({{"pPr"}}, true);
  static const ChildOrder run = Sequence({{"rPr"}}, true);
  static const ChildOrder cell = Sequence({{"tcPr"}}, true);
  // Any other argument falls through to the cell table; OrderOf passes only pPr, rPr or tcPr.
  if (properties == "pPr") return paragraph;
  if (properties == "rPr") return run;
  return cell;
}
const ChildOrder& RowOrder() {
  // tblPrEx must precede trPr, and both must precede every other w: child of the row.
  static const ChildOrder order = Sequence({{"tblPrEx"}, {"trPr"}}, true);
  return order;
}

// Maps a qualified element name to its child-order table; null means the order of its children is
// not checked.
const ChildOrder* OrderOf(std::string_view name) {
  if (name == "w:rPr") return &RunPropertiesOrder();
  if (name == "w:pPr") return &ParagraphPropertiesOrder();
  if (name == "w:tcPr") return &CellPropertiesOrder();
  if (name == "w:trPr") return &RowPropertiesOrder();
  if (name == "w:p") return &PropertiesFirst("pPr");
  if (name == "w:r") return &PropertiesFirst("rPr");
  if (name == "w:tc") return &PropertiesFirst("tcPr");
  if (name == "w:tr") return &RowOrder();
  return nullptr;
}

// Makes one pass over the element children, keeping the highest rank seen so far; a child ranked
// below it is reported, and equal ranks pass. Example for w:p: pPr (0), r (kLast), pPr (0) reports
// "w:p: w:pPr after w:r". Non-element nodes are skipped, as are unlisted w: children when
// unlistedLast is false.
void CheckChildOrder(pugi::xml_node element, const ChildOrder& order, Faults& faults) {
  // Rank for children of other namespaces, and for unlisted ones in last mode; larger than any
  // list position.
  constexpr int kLast = 1 << 20;
  int highest = -1;
  std::string highestName;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    int rank = kLast;
    if (IsWord(name)) {
      const auto found = order.ranks.find(name.substr(2));
      if (found != order.ranks.end()) {
        rank = found->second;
      } else if (!order.unlistedLast) {
        continue;
      }
    }
    // Only a strict rise updates highestName, so reports name the first child of the highest
    // group.
    if (rank < highest) {
      faults.insert(std::string(element.name()) + ": " + std::string(name) + " after " +
                    highestName);
    } else if (rank > highest) {
      highest = rank;
      highestName = name;
    }
  }
}

// Marks that may stand anywhere among blocks, rows or cells.
bool IsRangeMark(std::string_view name) {
  static const std::set<std::string_view> marks = {"w:bookmarkStart",
                                                   "w:bookmarkEnd",
                                                   "w:commentRangeStart",
                                                   "w:commentRangeEnd",
                                                   "w:moveFromRangeStart",
                                                   "w:moveFromRangeEnd",
                                                   "w:moveToRangeStart",
                                                   "w:moveToRangeEnd",
                                                   "w:permStart",
                                                   "w:permEnd",
                                                   "w:proofErr",
                                                   "w:customXmlInsRangeStart",
                                                   "w:customXmlInsRangeEnd",
                                                   "w:customXmlDelRangeStart",
                                                   "w:customXmlDelRangeEnd",
                                                   "w:customXmlMoveFromRangeStart",
                                                   "w:customXmlMoveFromRangeEnd",
                                                   "w:customXmlMoveToRangeStart",
                                                   "w:customXmlMoveToRangeEnd"};
  return marks.count(name) > 0;
}

// The content of a content control or custom XML element around blocks, rows or cells.
pugi::xml_node WrapperContent(pugi::xml_node node) {
  // The blocks of a content control sit inside its w:sdtContent, while a custom XML element holds
  // them directly; any other node yields an empty handle, which tests false.
  if (Is(node, "w:sdt")) return node.child("w:sdtContent");
  if (Is(node, "w:customXml")) return node;
  return {};
}

// The last block of a container, looking into wrappers; empty when it holds none.
pugi::xml_node LastBlock(pugi::xml_node container) {
  // Searches backward, skipping range marks and property children. A wrapper is searched
  // recursively, and an empty wrapper is passed over so the search goes on before it.
  for (pugi::xml_node child = container.last_child(); child; child = child.previous_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (IsRangeMark(name) || name == "w:tcPr" || name == "w:customXmlPr" || name == "w:sdtPr" ||
        name == "w:sdtEndPr") {
      continue;
    }
    if (pugi::xml_node content = WrapperContent(child)) {
      if (pugi::xml_node inner = LastBlock(content)) return inner;
      continue;
    }
    return child;
  }
  return {};
}

// Counts direct children with that name, plus those inside content controls and custom XML at any
// depth, but not those inside other elements.
size_t CountWithin(pugi::xml_node container, std::string_view name) {
  size_t count = 0;
  for (pugi::xml_node child : container.children()) {
    if (Is(child, name)) {
      ++count;
    } else if (pugi::xml_node content = WrapperContent(child)) {
      count += CountWithin(content, name);
    }
  }
  return count;
}

void CheckCell(pugi::xml_node tc, Faults& faults) {
  // A cell with no block at all and a cell whose last block is not a paragraph give different
  // messages.
  const pugi::xml_node last = LastBlock(tc);
  if (!last) {
    faults.insert("w:tc holds no paragraph");
  } else if (!Is(last, "w:p")) {
    faults.insert(std::string("w:tc ends with ") + last.name() + ", not with a paragraph");
  }
}

// Marks that come in pairs of one id: each start unique, each with one end after it.
struct PairedMarks {
  // Number of occurrences of each id.
  std::map<std::string, int> starts, ends;
  std::map<std::string, size_t> startAt, endAt;  // the first of each, in document order

  // Only the position of the first occurrence is kept; later duplicates only raise the count.
  void Start(const std::string& id, size_t at) {
    if (++starts[id] == 1) startAt[id] = at;
  }
  void End(const std::string& id, size_t at) {
    if (++ends[id] == 1) endAt[id] = at;
  }
  // Reports starts that repeat, never end, or whose first end comes before their first start, then
  // ends that repeat or have no start. Example: id 3 started at position 10 and ended at 4 gives
  // "ends before it starts".
  void Report(const std::string& what, Faults& faults) const {
    for (const auto& [id, count] : starts) {
      if (count > 1) faults.insert(what + " " + id + " starts " + std::to_string(count) + " times");
      const auto end = endAt.find(id);
      if (end == endAt.end()) {
        faults.insert(what + " " + id + " starts but never ends");
      } else if (end->second < startAt.at(id)) {
        faults.insert(what + " " + id + " ends before it starts");
      }
    }
    for (const auto& [id, count] : ends) {
      if (count > 1) faults.insert(what + " " + id + " ends " + std::to_string(count) + " times");
      if (starts.count(id) == 0) faults.insert(what + " " + id + " ends but never starts");
    }
  }
};

// Reports each value counted more than once, e.g. two bookmarks named x give "bookmark name x used
// 2 times".
void ReportRepeats(const std::map<std::string, int>& uses, const std::string& what,
                   Faults& faults) {
  for (const auto& [value, count] : uses) {
    if (count > 1) faults.insert(what + " " + value + " used " + std::to_string(count) + " times");
  }
}

bool IsRevision(std::string_view name) {
  static const std::set<std::string_view> revisions = {
      "w:ins",           "w:del",           "w:moveFrom",        "w:moveTo",     "w:rPrChange",
      "w:pPrChange",     "w:tblPrChange",   "w:trPrChange",      "w:tcPrChange", "w:sectPrChange",
      "w:tblGridChange", "w:tblPrExChange", "w:numberingChange", "w:cellIns",    "w:cellDel",
      "w:cellMerge"};
  return revisions.count(name) > 0;
}

bool IsTextElement(std::string_view name) {
  // Run text, field code and their deleted forms.
  return name == "w:t" || name == "w:delText" || name == "w:instrText" || name == "w:delInstrText";
}

// Only the first and last characters are tested; an empty string has no edge blank.
bool HasEdgeBlank(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !text.empty() && (blank(text.front()) || blank(text.back()));
}

// The nearest xml:space on the element or an ancestor decides; with none at all, blanks count as
// not preserved.
bool PreservesBlanks(pugi::xml_node node) {
  for (; node; node = node.parent()) {
    if (pugi::xml_attribute space = node.attribute("xml:space")) {
      return space.value() == std::string_view("preserve");
    }
  }
  return false;
}

// The text of a subtree, leaving out the fallback copies nested in it.
void AppendTexts(pugi::xml_node node, std::string& out) {
  // Concatenates w:t content in document order and skips any nested fallback, so a choice and its
  // fallback compare by visible text alone.
  for (pugi::xml_node child : node.children()) {
    if (Is(child, "mc:Fallback")) continue;
    if (Is(child, "w:t")) out += child.child_value();
    AppendTexts(child, out);
  }
}

// Depth-first walk that writes into a StoryCheck held by reference, which must outlive the walk.
// Walk is called on the root, then Finish once.
class StoryWalk {
 public:
  explicit StoryWalk(StoryCheck& check) : check_(check) {}

  // inFallback and inDeletion pass down the tree: once set on entering mc:Fallback, w:del or
  // w:moveFrom, they stay set for every descendant.
  void Walk(pugi::xml_node node, bool inFallback, bool inDeletion) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      Visit(child, inFallback, inDeletion);
    }
  }

  // Must run after the whole story is walked, because pairs, references and fields may span any
  // part of the tree.
  void Finish() {
    Faults& faults = check_.faults;
    bookmarks_.Report("bookmark", faults);
    comments_.Report("comment range", faults);
    movesFrom_.Report("move-from range", faults);
    movesTo_.Report("move-to range", faults);
    ReportRepeats(bookmarkNames_, "bookmark name", faults);
    ReportRepeats(revisions_, "revision id", faults);
    ReportRepeats(controls_, "content control id", faults);
    ReportRepeats(commentReferences_, "comment reference", faults);
    // Each comment range needs a w:commentReference with the same id somewhere in the story.
    for (const auto& [id, count] : comments_.starts) {
      if (commentReferences_.count(id) == 0)
        faults.insert("comment " + id + " has a range but no reference");
    }
    // A field still open when the story ends lacks its end.
    if (!separated_.empty()) faults.insert("field: begin without end");
  }

 private:
  void Visit(pugi::xml_node element, bool inFallback, bool inDeletion) {
    Faults& faults = check_.faults;
    const std::string_view name = element.name();
    // Pre-order index of the element, used to compare where paired marks start and end.
    const size_t at = position_++;
    if (const ChildOrder* order = OrderOf(name)) CheckChildOrder(element, *order, faults);
    if (name == "w:tc") CheckCell(element, faults);
    // Cells inside content controls or custom XML count too.
    if (name == "w:tr" && CountWithin(element, "w:tc") == 0) faults.insert("w:tr holds no cell");
    if (IsTextElement(name)) {
      const std::string text = element.child_value();
      // Leading or trailing blanks need xml:space="preserve" on the element or an ancestor; the
      // message quotes at most 40 bytes.
      if (HasEdgeBlank(text) && !PreservesBlanks(element)) {
        faults.insert(std::string(name) + " \"" + text.substr(0, 40) +
                      "\" has blanks at its edges but no xml:space=\"preserve\"");
      }
      // Inside w:del or w:moveFrom, run text must be w:delText; outside them it must be w:t.
      if (name == "w:t" && inDeletion) faults.insert("w:t inside a deletion");
      if (name == "w:delText" && !inDeletion) faults.insert("w:delText outside a deletion");
    }
    if (name == "mc:AlternateContent") CompareCopies(element);

    const std::string id = element.attribute("w:id").value();
    // The fallback copy repeats the ids of its choice.
    if (!inFallback) {
      if (name == "w:bookmarkStart") {
        bookmarks_.Start(id, at);
        ++bookmarkNames_[element.attribute("w:name").value()];
      } else if (name == "w:bookmarkEnd") {
        bookmarks_.End(id, at);
      } else if (name == "w:commentRangeStart") {
        comments_.Start(id, at);
      } else if (name == "w:commentRangeEnd") {
        comments_.End(id, at);
      } else if (name == "w:commentReference") {
        ++commentReferences_[id];
      } else if (name == "w:moveFromRangeStart") {
        movesFrom_.Start(id, at);
      } else if (name == "w:moveFromRangeEnd") {
        movesFrom_.End(id, at);
      } else if (name == "w:moveToRangeStart") {
        movesTo_.Start(id, at);
      } else if (name == "w:moveToRangeEnd") {
        movesTo_.End(id, at);
      } else if (IsRevision(name) && element.attribute("w:id")) {
        ++revisions_[id];
      } else if (name == "w:sdtPr" && element.child("w:id")) {
        ++controls_[element.child("w:id").attribute("w:val").value()];
      } else if (name == "w:fldChar") {
        Field(element.attribute("w:fldCharType").value());
      }
      // Collected here and checked for repeats across all stories by NewFaults.
      if (pugi::xml_attribute paraId = element.attribute("w14:paraId")) {
        check_.paraIds.push_back(paraId.value());
      }
    }
    // Reflects this element only; the inherited flag is ORed in on the next line.
    const bool deletion = name == "w:del" || name == "w:moveFrom";
    Walk(element, inFallback || name == "mc:Fallback", inDeletion || deletion);
  }

  // separated_ is a stack of open fields: begin pushes, separate flips the innermost to true once,
  // end pops. begin, begin, separate, end, end leaves it empty with no fault; begin, separate,
  // separate reports two separates. Other types are ignored.
  void Field(std::string_view type) {
    Faults& faults = check_.faults;
    if (type == "begin") {
      separated_.push_back(false);
    } else if (type == "separate") {
      if (separated_.empty()) {
        faults.insert("field: separate without begin");
      } else if (separated_.back()) {
        faults.insert("field: two separates");
      } else {
        separated_.back() = true;
      }
    } else if (type == "end") {
      if (separated_.empty()) {
        faults.insert("field: end without begin");
      } else {
        separated_.pop_back();
      }
    }
  }

  // A text box written twice, for readers that know the drawing and those that do not.
  void CompareCopies(pugi::xml_node alternate) {
    // Texts are compared only when a fallback exists; a missing mc:Choice yields an empty choice
    // text.
    std::string choice, fallback;
    AppendTexts(alternate.child("mc:Choice"), choice);
    AppendTexts(alternate.child("mc:Fallback"), fallback);
    if (alternate.child("mc:Fallback") && choice != fallback) {
      check_.faults.insert("mc:AlternateContent: the text of the fallback differs from the choice");
    }
  }

  StoryCheck& check_;
  size_t position_ = 0;
  PairedMarks bookmarks_, comments_, movesFrom_, movesTo_;
  std::map<std::string, int> bookmarkNames_, revisions_, controls_, commentReferences_;
  std::vector<bool> separated_;  // the open fields, innermost last: past their separate?
};

// Keeps the trailing slash, and is empty for a part at the package root: word/document.xml gives
// word/.
std::string Folder(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A relationship's target as a part name: relative to the source's folder, or from the root.
std::string ResolveTarget(const std::string& folder, std::string target) {
  // Folder word/ with target ../media/a.png gives media/a.png, and /word/x.xml gives word/x.xml; a
  // .. at the root is ignored.
  std::string path = target.starts_with("/") ? target.substr(1) : folder + target;
  std::vector<std::string> segments;
  size_t start = 0;
  // Looping while start is at most the size takes the segment after the last slash; a trailing
  // slash yields an empty segment, which is dropped.
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& segment : segments) out += (out.empty() ? "" : "/") + segment;
  return out;
}

// The targets of the relationships of a part whose type ends with one of the suffixes.
std::vector<std::string> Targets(const Parts& parts, const std::string& source,
                                 std::initializer_list<std::string_view> typeSuffixes) {
  const std::string folder = Folder(source);
  // The root's relationships live in _rels/.rels and a part's in a _rels folder beside it:
  // word/document.xml uses word/_rels/document.xml.rels.
  const std::string relsName =
      source.empty() ? "_rels/.rels" : folder + "_rels/" + source.substr(folder.size()) + ".rels";
  std::vector<std::string> targets;
  const auto rels = parts.find(relsName);
  // A missing or unparsable relationships part yields no targets rather than a fault.
  if (rels == parts.end()) return targets;
  pugi::xml_document dom;
  if (!dom.load_buffer(rels->second.data(), rels->second.size())) return targets;
  for (pugi::xml_node rel : dom.document_element().children()) {
    const std::string_view type = rel.attribute("Type").value();
    // External targets are not parts of the package.
    if (rel.attribute("TargetMode").value() == std::string_view("External")) continue;
    for (std::string_view suffix : typeSuffixes) {
      // Matching by suffix accepts any relationship-type URI that ends with it.
      if (type.ends_with(suffix)) {
        targets.push_back(ResolveTarget(folder, rel.attribute("Target").value()));
      }
    }
  }
  return targets;
}

}  // namespace

// parse_ws_pcdata_single keeps a w:t that holds only blanks, so the edge-blank check sees it. XML
// that is not well-formed gives a single fault and no walk.
StoryCheck CheckStory(std::string_view xml) {
  StoryCheck check;
  pugi::xml_document dom;
  const pugi::xml_parse_result parsed =
      dom.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!parsed) {
    check.faults.insert(std::string("not well-formed XML: ") + parsed.description());
    return check;
  }
  StoryWalk walk(check);
  // Starting from the document node makes the root element itself get visited.
  walk.Walk(dom, false, false);
  walk.Finish();
  return check;
}

std::vector<std::string> StoryParts(const Parts& parts) {
  // The first officeDocument target is the main story; when the root names none, there are no
  // stories and nothing more is looked up.
  std::vector<std::string> stories = Targets(parts, "", {"/officeDocument"});
  if (stories.empty()) return stories;
  // Headers, footers, footnotes and endnotes come from the main part's relationships only.
  for (std::string& part :
       Targets(parts, stories.front(), {"/header", "/footer", "/footnotes", "/endnotes"})) {
    stories.push_back(std::move(part));
  }
  return stories;
}

// Each template part must exist in the output. A non-story part must keep its exact bytes, while a
// story part may change and is judged by comparing its faults with the template's.
std::vector<std::string> NewFaults(const Parts& templateParts, const Parts& outputParts) {
  std::vector<std::string> faults;
  const std::vector<std::string> stories = StoryParts(templateParts);
  if (stories.empty()) faults.push_back("the template names no main document part");
  for (const auto& [name, bytes] : templateParts) {
    const auto out = outputParts.find(name);
    if (out == outputParts.end()) {
      faults.push_back("part " + name + " is missing");
    } else if (out->second != bytes &&
               std::find(stories.begin(), stories.end(), name) == stories.end()) {
      faults.push_back("part " + name + " changed");
    }
  }
  for (const auto& [name, bytes] : outputParts) {
    if (templateParts.count(name) == 0) faults.push_back("part " + name + " is new");
  }
  // w14:paraId is unique across every story of the document.
  std::map<std::string, int> templateIds, outputIds;
  for (const std::string& story : stories) {
    const auto before = templateParts.find(story);
    const auto after = outputParts.find(story);
    if (before == templateParts.end() || after == outputParts.end()) continue;
    const StoryCheck was = CheckStory(before->second);
    const StoryCheck is = CheckStory(after->second);
    // Faults the template's own story already has are not held against the output.
    for (const std::string& fault : is.faults) {
      if (was.faults.count(fault) == 0) faults.push_back(story + ": " + fault);
    }
    for (const std::string& id : was.paraIds) ++templateIds[id];
    for (const std::string& id : is.paraIds) ++outputIds[id];
  }
  // An id repeated in the output is reported unless the template already repeated it; operator[]
  // reads zero for an id the template lacks.
  for (const auto& [id, count] : outputIds) {
    if (count > 1 && templateIds[id] < 2) {
      faults.push_back("w14:paraId " + id + " used " + std::to_string(count) + " times");
    }
  }
  return faults;
}

}  // namespace conformance
