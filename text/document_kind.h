// What the first bytes of a file show it to be, where they are the signature of a document
// format: the template is read by it, and a data file that shows one is no text.
#pragma once

#include <string_view>

namespace text {

enum class DocumentKind {
  kNone,  // no signature of these: text, or another file
  kZip,   // a ZIP package: a .docx document, or another Office Open XML or ZIP file
  kOle2,  // an OLE2 compound file: a Word 97-2003 document, or another program's
  kRtf,   // an RTF document
  kPdf,   // a PDF document
};

DocumentKind DocumentKindOf(std::string_view firstBytes);

// The byte-order mark that a text file may begin with, which names its charset.
enum class ByteOrderMark {
  kNone,
  kUtf8,   // EF BB BF
  kUtf16,  // FF FE or FE FF (UTF-16 in either byte order)
  kUtf32,  // FF FE 00 00 or 00 00 FE FF (UTF-32 in either byte order)
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

ByteOrderMark ByteOrderMarkOf(std::string_view firstBytes);

}  // namespace text
