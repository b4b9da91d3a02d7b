// The .docx package: a ZIP archive whose main document part the package relationship names
// (word/document.xml as Word names it). The engine reads the main part and the parts it asks
// for and, on saving, writes a new package with the parts it changed and every other part
// copied as it stands. Names inside the archive are only looked up in it, never used as
// file-system paths.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "docx/package/model_budget.h"
#include "docx/package/package_limits.h"
#include "docx/package/part_pieces.h"
#include "docx/package/relationships.h"

struct zip;

namespace docx {

// What the parts of a ZIP package declare as their inflated sizes together, by the work that an
// office has with them, as the types that its [Content_Types].xml gives them say.
struct DeclaredSizes {
  // The WordprocessingML parts: the text that an office lays out (the main part, headers,
  // footers, notes, styles and the like).
  uint64_t text = 0;
  // Every other part: pictures, embedded files, themes, which an office only copies or encodes.
  uint64_t other = 0;
};
// Both 0 when the package cannot be read.
DeclaredSizes DeclaredPartSizes(const std::string& archive);

class Package {
 public:
  // Reads a ZIP package already in memory; shownName names it in messages. Every broken,
  // protected or hostile package raises PackageError with a message naming the file; so does a
  // package with more parts than the limit, or with a part that fails its CRC or size, each
  // part being checked here. The archive is opened once, here: every part read afterwards and
  // the save read it through the one directory, on the thread that uses the package.
  static Package FromZip(std::string archive, const std::string& shownName,
                         const PackageLimits& limits = {});
  Package(Package&&) noexcept;
  Package& operator=(Package&&) noexcept;
  ~Package();

  // How many times packages have opened an archive in this process: once for each template.
  static uint64_t ArchivesOpened();

  const std::string& ShownName() const { return shownName_; }
  // The main document part's name as the package spells it ("word/document.xml" as a rule).
  const std::string& MainPartName() const { return mainPart_; }
  // The main document part, as read; the model parses it in place.
  std::string TakeDocumentXml() { return std::move(documentXml_); }
  // What is left of the model budget after the package's relationship parts: the document
  // model parses the main part and the others from it.
  const ModelBudget& ModelBudgetLeft() const { return budget_; }
  // The main part's relationships (its _rels part), in the order written.
  const std::vector<Relationship>& MainPartRelationships() const { return relationships_; }
  bool HasPart(const std::string& name) const;
  // The bytes of another part, found by name without regard to case and bounded as the main
  // part is; PackageError when the package has no such part or it cannot be read.
  std::string ReadPart(const std::string& name) const;

  // Every part's name, case-folded.
  std::vector<std::string> FoldedPartNames() const {
    std::vector<std::string> names;
    for (const auto& entry : entries_) names.push_back(entry.first);
    return names;
  }

  // Writes a new package to path, whole or not at all (see sys::WriteFileWhole): the parts named in
  // changedParts (the main part among them) with the bytes given, every other entry copied from
  // the template as it came (its method, its compressed bytes and its CRC), all in the
  // template's order; the parts named in droppedParts are left out.
  void Write(const std::string& path, bool force,
             const std::map<std::string, PartPieces>& changedParts,
             const std::set<std::string>& droppedParts = {}) const;
  // The same package in memory: the parts named in changedParts with the bytes given, every
  // other entry copied. Raises PackageError.
  std::string ZipBytes(const std::map<std::string, PartPieces>& changedParts) const;

 private:
  struct ArchiveCloser {
    void operator()(zip* archive) const;
  };

  Package() = default;

  // The .docx bytes (converted, for a legacy template), where the archive reads them.
  std::unique_ptr<std::string> bytes_;
  std::unique_ptr<zip, ArchiveCloser> archive_;  // over bytes_, read-only
  std::string documentXml_;
  std::string mainPart_;
  std::vector<Relationship> relationships_;
  std::map<std::string, uint64_t> entries_;  // part name case-folded -> its index in archive_
  std::string shownName_;
  PackageLimits limits_;
  ModelBudget budget_;
};

}  // namespace docx
