// The files of one run, named once from the command line: the data file, the template that the
// path rule derives from it, the filled document and its PDF copy, with the character set that
// the names are written in; and the guards that keep what a run writes off what it reads.
#pragma once

#include <string>

#include "app/command_line.h"
#include "text/code_page.h"

namespace app {

struct RunFiles {
  std::string data;     // argument 1, empty when missing
  std::string templ;    // the data file's path less its last three characters, then "doc"
  std::string output;   // --output, else the filled document beside the template
  std::string pdfCopy;  // the output's name with .pdf, where --pdf writes its copy
  const text::CodePage& fileNameCodePage;  // the names' (the locale's on POSIX)
};

// The run's files for a data file path and --output (if given).
RunFiles MakeRunFiles(const Options& options, const text::CodePage& fileNameCodePage);

// Raises datafile::DataFileError when the data file is the template itself, under its own name
// (plan.doc, which the path rule maps to itself) or another (a link); the message names the
// data file expected.
void RefuseTheTemplateAsDataFile(const RunFiles& files);
// What a data file that begins as a document is told (notText: what it is), with the data file
// to give instead, or the template whose data file it is when the name says no more.
std::string DocumentAsDataFileRefusal(const std::string& notText, const RunFiles& files);

// Raises sys::OutputError when path, where the run is to write, is the template or the data
// file, whatever the names or links: neither is ever written.
void RefuseInputAsOutput(const RunFiles& files, const std::string& path);
// The same for the PDF copy, which neither replaces the filled document.
void RefusePdfCopyOverInputs(const RunFiles& files);

// When no PDF copy is made of the document just saved (the fill stopped, or the copy failed),
// a file under the PDF copy's name that an earlier fill left would pass for this document's:
// with force it is removed, else kept; the template, the data file and the document itself
// are never touched, whatever the names or links. Returns the line that names it (empty when
// there is none).
std::string DropOlderPdfCopy(const RunFiles& files, bool force);
// Without --pdf: the note that names such an older copy, which is kept (empty when there is
// none).
std::string OlderPdfCopyNote(const RunFiles& files);

}  // namespace app
