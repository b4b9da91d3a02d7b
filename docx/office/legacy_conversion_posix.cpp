/*
 * Converts a legacy template into a Package, taking it from the user's conversion cache when the
 * same template was converted before by the same installation. It finds soffice, makes the cache
 * and an OfficeWork whose time limit grows with the template's size, then computes the key and
 * tries Find. On a miss it runs ConvertWithOffice, keeps the result with Store and opens it with
 * Package::FromZip. PackageErrors from the key, the lookup or the run are thrown again with the
 * template named; a run that timed out or made nothing becomes an OfficeError.
 */
#include "docx/office/conversion_cache.h"
#include "docx/office/legacy_conversion.h"
#include "docx/office/office_conversion.h"

namespace docx {

Package ConvertLegacyDocument(const std::string& bytes, LegacyKind kind,
                              const std::string& shownName, const PackageLimits& limits) {
  const std::string what = LegacyKindText(kind);
  const std::string soffice = FindOffice();
  if (soffice.empty()) {
    throw OfficeError(
        i18n::Tr("the template %1 is %2, not a .docx package; the embedded engine "
                 "reads it only through LibreOffice, which is not installed (no "
                 "soffice on the PATH). Install LibreOffice, or open the template "
                 "in Word or LibreOffice and save it in the Word format (.docx) "
                 "under the same name",
                 {shownName, what}));
  }

  // A template converted before by the same LibreOffice is taken from the user's cache.
  ConversionCache cache(ConversionCache::UserFolder());
  // The template's raw size is passed as the text size, since its parts are not known before
  // conversion.
  const OfficeWork work{i18n::Tr("converting the template %1 with LibreOffice", {shownName}),
                        OfficeTimeLimit(limits.conversionTimeLimit, bytes.size()),
                        limits.officeProgress};
  std::string key;
  OfficeRun run;
  try {
    key = cache.Key(bytes, soffice);
    // A package from the cache has already been checked by FromZip within these limits.
    if (std::optional<Package> kept = cache.Find(key, shownName, limits)) {
      return std::move(*kept);
    }
    run = ConvertWithOffice(soffice, bytes,
                            kind == LegacyKind::kRtf ? "template.rtf" : "template.doc", "docx",
                            "template.docx", work);
  } catch (const PackageError& e) {
    // What failed around LibreOffice, told with the template it was for.
    throw PackageError(
        i18n::Tr("the template %1 (%2) cannot be converted: %3", {shownName, what, e.what()}));
  }
  // A run that timed out is tested first; the message gives the limit actually applied, not the
  // base.
  if (run.timedOut) {
    throw OfficeError(
        i18n::Tr("LibreOffice could not convert the template %1 (%2): it did not "
                 "finish within %3 seconds and was stopped",
                 {shownName, what, std::to_string(work.timeLimit.count())}));
  }
  if (!run.output) {
    throw OfficeError(
        i18n::Tr("LibreOffice could not convert the template %1 (%2): soffice "
                 "exited with status %3: %4",
                 {shownName, what, std::to_string(run.status), run.logTail}));
  }
  // With an empty key, Store keeps nothing and the conversion is only opened.
  cache.Store(key, *run.output);
  return Package::FromZip(std::move(*run.output), shownName, limits);
}

}  // namespace docx
