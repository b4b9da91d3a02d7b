#include "text/document_kind.h"

namespace text {

DocumentKind DocumentKindOf(std::string_view bytes) {
  // A package's first local file header, or the end record of an empty one.
  if (bytes.starts_with(std::string_view("PK\x03\x04", 4)) ||
      bytes.starts_with(std::string_view("PK\x05\x06", 4))) {
    return DocumentKind::kZip;
  }
  if (bytes.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
    return DocumentKind::kOle2;
  }
  if (bytes.starts_with("{\\rtf")) return DocumentKind::kRtf;
  if (bytes.starts_with("%PDF-")) return DocumentKind::kPdf;
  return DocumentKind::kNone;
}

ByteOrderMark ByteOrderMarkOf(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) return ByteOrderMark::kUtf8;
  if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return ByteOrderMark::kUtf32;
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return ByteOrderMark::kUtf16;
  return ByteOrderMark::kNone;
}

}  // namespace text
