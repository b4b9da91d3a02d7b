/*
 * Makes the PDF/A-2b copy by handing the filled .docx to LibreOffice's converter and writing its
 * result through sys::WriteFileWhole, so the target file appears whole or not at all. Every
 * failure, from a missing soffice to a run that timed out or produced nothing, is raised as
 * OfficeError naming the copy.
 */
#include "docx/office/office_conversion.h"
#include "docx/office/pdf_copy.h"
#include "docx/package/package.h"
#include "system/output_file.h"
#include "text/file_name.h"

namespace docx {
namespace {

using i18n::Tr;

// LibreOffice's PDF export of a Writer document, as PDF/A-2b.
constexpr const char* kPdfA2b =
    R"(pdf:writer_pdf_Export:{"SelectPdfVersion":{"type":"long","value":"2"}})";

}  // namespace

void WritePdfCopy(const OfficeDocument& document, const std::string& pdfPath, bool force,
                  std::chrono::seconds timeLimit, std::ostream* progress) {
  const std::string shownPdf = text::ShownFileName(pdfPath);
  const std::string soffice = FindOffice();
  if (soffice.empty()) {
    throw OfficeError(
        Tr("the PDF copy %1 is not made: LibreOffice, which makes it, is not installed (no "
           "soffice on the PATH); install it, or export the filled document as PDF/A by hand",
           {shownPdf}));
  }
  const DeclaredSizes sizes = DeclaredPartSizes(document.bytes);
  // The limit here is the base plus the allowance for text, other parts and whole-laid tables, and
  // it is this sum that a timeout message reports.
  const OfficeWork work{
      Tr("making the PDF/A copy with LibreOffice"),
      OfficeTimeLimit(timeLimit, sizes.text, sizes.other, document.wholeTableBytes), progress};
  sys::WriteFileWhole(pdfPath, shownPdf, force, [&](const std::string& temporary) {
    OfficeRun run;
    // OfficeError derives from PackageError, so a failed wait inside the run is also caught here
    // and told again with the copy's name.
    try {
      run = ConvertWithOffice(soffice, document.bytes, "document.docx", kPdfA2b, "document.pdf",
                              work);
    } catch (const PackageError& e) {
      // What failed around LibreOffice, told with the copy it was for.
      throw OfficeError(Tr("the PDF copy %1 is not made: %2", {shownPdf, e.what()}));
    }
    // A timed-out run carries neither output nor log tail, so it is told apart first.
    if (run.timedOut) {
      throw OfficeError(
          Tr("LibreOffice could not make the PDF copy %1: it did not finish within "
             "%2 seconds and was stopped",
             {shownPdf, std::to_string(work.timeLimit.count())}));
    }
    // Also reached when soffice exits 0 but writes no document.pdf; logTail then holds the end of
    // what it printed.
    if (!run.output) {
      throw OfficeError(
          Tr("LibreOffice could not make the PDF copy %1: soffice exited with status %2: %3",
             {shownPdf, std::to_string(run.status), run.logTail}));
    }
    sys::WriteBytesTo(temporary, *run.output, shownPdf);
  });
}

}  // namespace docx
