// The command line: its split, the options, and the template document path.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

namespace app {

// Splits a raw Windows command line as the programs always have: arguments are separated by
// runs of bytes up to the blank; a double quote opens or closes a quoted stretch and is
// dropped; a "" at the start of an argument is skipped; the list ends at the first empty
// argument. Element 0 is the program's own file.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Argument 1 less its last three bytes, followed by "doc"; "doc" alone when argument 1 has
// three bytes or fewer.
std::string TemplatePath(std::string_view dataPath);
// The same with the last three characters of the character set the name is written in; as
// bytes when the name is not valid in it. The name's other bytes stay as they are.
std::string TemplatePath(std::string_view dataPath, const text::CodePage& charset);
// Where the embedded engine writes the filled document by default: the template path less its
// final "doc", followed by "filled.docx" (plan.doc gives plan.filled.docx).
std::string FilledDocumentPath(std::string_view templatePath);
// Where --pdf writes the filled document's PDF copy: its path with the extension ".pdf" in
// place of its own (plan.filled.docx gives plan.filled.pdf).
std::string PdfCopyPath(std::string_view outputPath);
// The data file that a document given in its place stands for: the document's name less its
// extension (and the ".filled" of a filled document's name), followed by ".txt": plan.txt for
// plan.docx and plan.filled.docx. Empty when that is the name given (in any case), or it has no
// extension.
std::string ExpectedDataFile(std::string_view documentPath);

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Engine { kDefault, kTrace, kDocx, kWriter };

struct Options {
  std::string dataPath;    // argument 1, empty when missing
  std::string optionFlag;  // argument 2, empty when missing
  bool help = false;
  bool version = false;
  Engine engine = Engine::kDefault;
  std::optional<std::string> codePage;
  std::optional<std::string> outputPath;
  bool force = false;
  std::optional<std::string> pipe;
  bool strict = false;  // values that found no place end the fill with kExitUnplaced
  bool check = false;   // report what a fill would not put in place; write nothing
  bool pdf = false;     // also write a PDF/A copy of the filled document beside it
};

// Takes the options (arguments beginning with "--") out of args[1..], then reads arguments 1
// and 2 from what is left; after an argument "--" nothing more is an option. An unknown or
// malformed option, or --pdf where no PDF copy is made (Windows, --check, --trace,
// --engine=writer), raises UsageError.
Options ParseOptions(const std::vector<std::string>& args);

}  // namespace app
