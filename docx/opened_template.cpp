#include "docx/opened_template.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/office/pdf_copy.h"
#include "docx/office_copy.h"
#include "docx/package/content_types.h"
#include "docx/package/package.h"
#include "docx/template_reading.h"
#include "docx/wordml/document.h"
#include "system/output_file.h"
#include "text/file_name.h"

namespace docx {
namespace {

// The header, footer, footnote and endnote parts of the main part, each once: Word's Bookmarks
// hold the bookmarks of every story.
std::vector<std::string> StoryParts(const Package& package) {
  std::vector<std::string> parts;
  std::set<std::string> listed;
  for (const Relationship& r : package.MainPartRelationships()) {
    const std::string_view type = r.type;
    const bool story =
        type.ends_with("/relationships/header") || type.ends_with("/relationships/footer") ||
        type.ends_with("/relationships/footnotes") || type.ends_with("/relationships/endnotes");
    // A relationship to a part that the package lacks leaves that header out, as readers do.
    if (!story || r.external || !package.HasPart(r.target)) continue;
    if (listed.insert(r.target).second) parts.push_back(r.target);
  }
  return parts;
}

// Writes an output through write, the output file's failures raised as the engine's own.
template <typename Write>
void WrittenAsEngine(Write&& write) {
  try {
    write();
  } catch (const sys::ExistingOutputError& e) {
    throw ExistingOutputError(e.what());
  } catch (const sys::OutputError& e) {
    throw PackageError(e.what());
  }
}

}  // namespace

OpenedTemplate::OpenedTemplate(const std::string& path, const PackageLimits& limits) : path_(path) {
  auto package = std::make_unique<Package>(ReadTemplate(path, limits));
  auto document = std::make_unique<Document>(package->TakeDocumentXml(), package->ShownName(),
                                             package->ModelBudgetLeft());
  for (const std::string& part : StoryParts(*package)) {
    document->AddStoryPart(part, package->ReadPart(part));
  }
  // What the save will read of the template is judged now, while it can still be refused.
  RequireChangeableKind(*package, document->BudgetLeft());
  document_ = std::move(document);
  package_ = std::move(package);
}

OpenedTemplate::~OpenedTemplate() = default;

bool OpenedTemplate::Save(const std::string& path, bool force) const {
  const std::vector<std::string> documentXml = document_->SerializeInPieces();
  const std::vector<std::pair<std::string, std::string>> stories = document_->ChangedStoryParts();
  std::map<std::string, PartPieces> changed{{package_->MainPartName(), PiecesOf(documentXml)}};
  for (const auto& [part, xml] : stories) changed.emplace(part, PartPieces{xml});
  const KindChange kind = ChangeToKind(*package_, KindForName(path), document_->BudgetLeft());
  for (const auto& [part, xml] : kind.changedParts) changed.emplace(part, PartPieces{xml});
  WrittenAsEngine([&] { package_->Write(path, force, changed, kind.droppedParts); });
  return kind.macrosDropped;
}

void SavePdfCopy(const std::string& documentPath, const std::string& pdfPath, bool force,
                 std::chrono::seconds timeLimit, std::ostream* progress) {
  std::ifstream in(documentPath, std::ios::binary);
  if (!in) {
    throw PackageError(i18n::Tr(
        "the PDF copy %1 is not made: cannot read %2: %3",
        {text::ShownFileName(pdfPath), text::ShownFileName(documentPath), std::strerror(errno)}));
  }
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // LibreOffice lays out a copy whose long tables are cut into pieces, in linear time.
  OfficeShapeReport shaped;
  OfficeDocument copy;
  try {
    copy.bytes = OfficeCopyOf(std::move(saved), text::ShownFileName(documentPath), {}, &shaped);
  } catch (const PackageError& e) {
    throw PackageError(
        i18n::Tr("the PDF copy %1 is not made: %2", {text::ShownFileName(pdfPath), e.what()}));
  }
  copy.wholeTableBytes = shaped.wholeTableBytes;
  WrittenAsEngine([&] { WritePdfCopy(copy, pdfPath, force, timeLimit, progress); });
}

}  // namespace docx
