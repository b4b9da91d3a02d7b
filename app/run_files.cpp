/*
 * Names the files of one run and keeps what the run writes off what it reads. MakeRunFiles derives
 * the template, the output and the PDF copy from the options, and every other function takes the
 * RunFiles that it returns. The checks compare files with SameFile, so the same file under another
 * name or behind a link is still caught, and each refusal throws an error whose message says which
 * file to give instead. FindOlderPdf is shared by DropOlderPdfCopy, which may remove a leftover
 * PDF when force is set, and by OlderPdfCopyNote, which never removes one and only names it.
 */
#include "app/run_files.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "datafile/data_file.h"
#include "i18n/translation.h"
#include "system/output_file.h"
#include "system/same_file.h"
#include "text/file_name.h"

namespace app {
namespace {

using i18n::Tr;
using sys::SameFile;

// How the template is found, for a message on a data file given in the template's place.
std::string PathRule() {
  // Added as %3 to each message that refuses a data file, so that the user sees why the template
  // lies where it does.
  return Tr(
      "the template's path is the data file's path less its last three characters, "
      "followed by \"doc\"");
}

bool EndsWithDoc(std::string_view path) {
  // The test ignores case: "PLAN.DOC" and "plan.doc" pass; "plan.docx" and a path shorter than
  // three characters do not.
  if (path.size() < 3) return false;
  std::string tail(path.substr(path.size() - 3));
  // The cast to unsigned char keeps std::tolower away from negative char values, which it is not
  // defined for.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == "doc";
}

// What is found under the PDF copy's name beside a document of which no copy is made.
enum class OlderPdf { kNone, kRemoved, kKept, kNotRemoved };

// A file (or a link) under the PDF copy's name that is none of the run's other files is an
// older copy: removed when force is set, else kept. why: the system's text for kNotRemoved.
OlderPdf FindOlderPdf(const RunFiles& files, bool force, std::string& why) {
  const std::string& pdf = files.pdfCopy;
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as a file under the PDF
  // copy's name.
  const std::filesystem::file_status status = std::filesystem::symlink_status(pdf, error);
  const bool file = std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status);
  // A missing path, a directory or a failed status gives kNone, as does a PDF name that is one of
  // the run's own files.
  if (error || !file || SameFile(pdf, files.output) || SameFile(pdf, files.data) ||
      SameFile(pdf, files.templ)) {
    return OlderPdf::kNone;
  }
  // Without force nothing is removed.
  if (!force) return OlderPdf::kKept;
  // std::filesystem::remove deletes a link itself, not what it points to. It returns false without
  // an error when the path is already gone, and that case ends as kNone.
  const bool removed = std::filesystem::remove(pdf, error);
  if (error) {
    why = error.message();
    return OlderPdf::kNotRemoved;
  }
  return removed ? OlderPdf::kRemoved : OlderPdf::kNone;
}

}  // namespace

RunFiles MakeRunFiles(const Options& options, const text::CodePage& fileNameCodePage) {
  // Example: the data file "plan.txt" gives the template "plan.doc". Because the PDF copy's name
  // is derived from the output, --output moves the PDF copy along with it.
  std::string templ = TemplatePath(options.dataPath, fileNameCodePage);
  std::string output = options.outputPath.value_or(FilledDocumentPath(templ));
  std::string pdfCopy = PdfCopyPath(output);
  // RunFiles keeps fileNameCodePage by reference, so the code page passed in must outlive the
  // returned RunFiles.
  return {options.dataPath, std::move(templ), std::move(output), std::move(pdfCopy),
          fileNameCodePage};
}

void RefuseTheTemplateAsDataFile(const RunFiles& files) {
  const std::string& data = files.data;
  // Two separate files pass without a word.
  if (!SameFile(data, files.templ)) return;
  // A data file named like "plan.doc" is its own template under the path rule; the message
  // suggests "plan.txt", the same path with "txt" in place of its last three characters.
  if (EndsWithDoc(data)) {
    throw datafile::DataFileError(
        Tr("%1 is the template, not a data file: give the data file %2 (%3)",
           {text::ShownFileName(data), text::ShownFileName(data.substr(0, data.size() - 3) + "txt"),
            PathRule()}));
  }
  // Here the names differ but the file is one, so both names are given.
  throw datafile::DataFileError(
      Tr("the data file %1 is the template %2 itself, under another name (a link): give the "
         "data file %1 as a file of its own (%3)",
         {text::ShownFileName(data), text::ShownFileName(files.templ), PathRule()}));
}

std::string DocumentAsDataFileRefusal(const std::string& notText, const RunFiles& files) {
  // The expected data file is named when ExpectedDataFile finds one for this path; otherwise the
  // message falls back to naming the template.
  if (const std::string expected = ExpectedDataFile(files.data); !expected.empty()) {
    return Tr("%1: give the data file %2 (%3)",
              {notText, text::ShownFileName(expected), PathRule()});
  }
  return Tr("%1: give the data file of the template %2 (%3)",
            {notText, text::ShownFileName(files.templ), PathRule()});
}

void RefuseInputAsOutput(const RunFiles& files, const std::string& path) {
  // The template is checked first, so a path that is both the template and the data file gets the
  // template's message.
  if (SameFile(path, files.templ)) {
    throw sys::OutputError(Tr("the output %1 is the template itself; the template is never written",
                              {text::ShownFileName(path)}));
  }
  if (SameFile(path, files.data)) {
    throw sys::OutputError(
        Tr("the output %1 is the data file itself; the data file is never written",
           {text::ShownFileName(path)}));
  }
}

void RefusePdfCopyOverInputs(const RunFiles& files) {
  // The inputs are checked before the filled document, so a PDF name that is the template is
  // reported as the template.
  RefuseInputAsOutput(files, files.pdfCopy);
  if (SameFile(files.pdfCopy, files.output)) {
    throw sys::OutputError(Tr("the PDF copy %1 would replace the filled document itself",
                              {text::ShownFileName(files.pdfCopy)}));
  }
}

std::string DropOlderPdfCopy(const RunFiles& files, bool force) {
  // why is set only when the result is kNotRemoved.
  std::string why;
  switch (FindOlderPdf(files, force, why)) {
    case OlderPdf::kNone:
      // Nothing to name: the result is the empty string below.
      break;
    case OlderPdf::kRemoved:
      return Tr("the older PDF copy %1 is removed: it is not a copy of this document",
                {text::ShownFileName(files.pdfCopy)});
    case OlderPdf::kKept:
      return Tr("%1 is not a PDF copy of this document; it is kept, as --force is not given",
                {text::ShownFileName(files.pdfCopy)});
    case OlderPdf::kNotRemoved:
      return Tr("the older PDF copy %1 cannot be removed: %2; it is not a copy of this document",
                {text::ShownFileName(files.pdfCopy), why});
  }
  return {};
}

std::string OlderPdfCopyNote(const RunFiles& files) {
  std::string why;
  // With force false, FindOlderPdf never removes anything; only kKept gives a note, and every
  // other result gives an empty string.
  if (FindOlderPdf(files, false, why) != OlderPdf::kKept) return {};
  return Tr(
      "note: %1 is an older PDF copy, not one of this document; it is kept, as --pdf is "
      "not given",
      {text::ShownFileName(files.pdfCopy)});
}

}  // namespace app
