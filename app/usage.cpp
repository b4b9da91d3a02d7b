/*
 * Builds the texts of --help and --version, each line passed through Tr so that it can be
 * translated. UsageText adapts to the program: the synopsis shows [FLAG], and the sentence on FLAG
 * appears, only when program.readsOptionFlag is set. The option list and the exit statuses are the
 * same for every program. VersionText names the program and lists the fill engines that this build
 * has, chosen by _WIN32 and FILL_WITH_WRITER.
 */
#include "app/usage.h"

#include "i18n/translation.h"

namespace app {

using i18n::Tr;

std::string UsageText(const Program& program) {
  // For a program that reads no flag, the first line is "Usage: NAME [OPTIONS] DATAFILE", and the
  // FLAG sentence below is left out as well.
  std::string text = program.readsOptionFlag
                         ? Tr("Usage: %1 [OPTIONS] DATAFILE [FLAG]", {program.name})
                         : Tr("Usage: %1 [OPTIONS] DATAFILE", {program.name});
  text += "\n\n";
  text +=
      Tr("Fills the Word template next to DATAFILE (its path less the last three characters,\n"
         "followed by \"doc\") with the values of the data file.\n");
  if (program.readsOptionFlag)
    text += Tr("FLAG \"1\" also fills the tables of the optional sections.\n");
  text += "\n";
  // Each block is a single translated string, so its column alignment holds only as long as a
  // translation keeps the spacing.
  text +=
      Tr("Options:\n"
         "  --trace            print each Word request instead of filling a document\n"
         "  --check            tell, without writing anything, which values would find no\n"
         "                     place in the template and which particulars fail their\n"
         "                     checks (status 1 when any)\n"
         "  --strict           end with status 7 when values found no place or\n"
         "                     particulars failed their checks\n"
         "  --engine=docx      fill with the embedded .docx engine (the default)\n"
         "  --engine=writer    fill in a running LibreOffice Writer\n"
         "  --output=PATH      where the embedded engine writes the filled document\n"
         "                     (default: the template path less \"doc\", then \"filled.docx\")\n"
         "  --pdf              also write a PDF/A copy of the filled document beside it\n"
         "                     (same name, \".pdf\"; made by LibreOffice; not on Windows)\n"
         "  --force            let the embedded engine replace an existing output\n"
         "  --pipe=NAME        the UNO pipe of LibreOffice Writer\n"
         "  --codepage=NAME    the data file's code page (default WINDOWS-1251; on Windows\n"
         "                     the ANSI code page, and also a number such as 1251)\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "  --                 what follows is arguments, not options\n");
  text += "\n";
  // The statuses are listed by number; the line for a signal follows as a string of its own.
  text +=
      Tr("Exit status:\n"
         "  0  the document was filled (also when the data file ended early)\n"
         "  1  --check: some values would find no place, or particulars fail their checks\n"
         "  2  the command line is wrong\n"
         "  3  the template could not be opened, or no Word or engine to open it\n"
         "  4  the data file could not be opened, read or closed, or is no data file\n"
         "  5  the fill stopped at a failure; what was written before it stays\n"
         "  6  the filled document could not be written\n"
         "  7  --strict: the document was written, but values found no place or particulars\n"
         "     failed their checks\n");
  // Example: a run ended by signal 15 ends with status 128 + 15 = 143.
  text += Tr("  128+N  the run was ended by signal N (the output is not written)\n");
  return text;
}

std::string VersionText(const Program& program) {
  // The first line is the program's name, a space and FILL_VERSION, which the build defines as a
  // string.
  std::string text = std::string(program.name) + " " + FILL_VERSION + "\n";
  text += Tr("Fills with:\n");
#ifdef _WIN32
  text += Tr("  Microsoft Word over COM (the default)\n");
  text += Tr("  the embedded .docx engine (--engine=docx)\n");
#else
  text += Tr("  the embedded .docx engine (--engine=docx, the default)\n");
#endif
#ifdef FILL_WITH_WRITER
  text += Tr("  LibreOffice Writer over UNO (--engine=writer)\n");
#endif
  return text;
}

}  // namespace app
