// Any bytes as a template: the package loader and the document model open it or refuse it with
// a PackageError. An opened document then takes the requests the programs make (text after
// every bookmark and over it, typing in each table's last row, a row added below it and typed
// into, a step right), each done or refused, and what it writes is well-formed XML, also the
// parts that change when it is written as a document or a macro-enabled one. Bytes that
// are no ZIP archive would all be refused alike: they are taken as the main part of a package
// instead, so that the fuzzer works on the XML too.
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>

#include "docx/package/content_types.h"
#include "docx/package/package.h"
#include "docx/package/package_error.h"
#include "docx/template_reading.h"
#include "docx/wordml/bookmark_text.h"
#include "docx/wordml/document.h"
#include "docx/wordml/request_error.h"
#include "docx/wordml/selection.h"
#include "tests/support/docx_fixture.h"

namespace {

// Legacy documents and RTF go to LibreOffice for conversion, which is not what is fuzzed here.
bool IsLegacy(std::string_view bytes) {
  return bytes.starts_with(std::string_view("\xD0\xCF\x11\xE0", 4)) || bytes.starts_with("{\\rtf");
}

std::set<std::string> BookmarkNames(const std::string& xml) {
  std::set<std::string> names;
  pugi::xml_document dom;
  if (!dom.load_buffer(xml.data(), xml.size())) return names;
  for (const pugi::xpath_node& start : dom.select_nodes("//w:bookmarkStart")) {
    names.insert(start.node().attribute("w:name").value());
  }
  return names;
}

// One request, done or refused as the document refuses it.
template <typename Request>
void Try(Request&& request) {
  try {
    request();
  } catch (const docx::RequestError&) {
  }
}

void Fill(docx::Document& document, const std::set<std::string>& bookmarks) {
  docx::Selection selection(document);
  for (const std::string& name : bookmarks) {
    Try([&] {
      docx::InsertAfterBookmark(document, docx::RequireBookmark(document, name), "a\tb\r\nc");
    });
    Try([&] {
      selection.SelectBookmark(name);
      selection.TypeText("typed");
      selection.MoveRight(2);
      selection.EndOfLine();
    });
  }
  for (size_t t = 1; t <= document.TableCount(); ++t) {
    Try([&] {
      const size_t rows = document.TableAt(t - 1).rows.size();
      selection.SelectCell(t, rows, 1);
      selection.TypeText("x");
      selection.InsertRows(1, true);
      selection.SelectCell(t, rows + 1, 1);
      selection.TypeText("y\vz");
      selection.MoveRight(1);
      selection.TypeText("w");
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (IsLegacy(bytes)) return 0;
  if (!bytes.starts_with("PK")) bytes = testing_support::ZipBytes({{"word/document.xml", bytes}});
  try {
    docx::Package package = docx::TemplateFromBytes(bytes, "fuzz.docx");
    std::string xml = package.TakeDocumentXml();
    const std::set<std::string> bookmarks = BookmarkNames(xml);
    docx::Document document(std::move(xml), "fuzz.docx", package.ModelBudgetLeft());
    Fill(document, bookmarks);
    const std::string written = document.Serialize();
    pugi::xml_document check;
    const pugi::xml_parse_result result = check.load_buffer(written.data(), written.size());
    if (!result) {
      std::fprintf(stderr, "the document written is not well-formed: %s at %zu\n",
                   result.description(), static_cast<size_t>(result.offset));
      std::abort();
    }
    // The package as each kind of document: what changes is well-formed XML.
    for (const docx::DocumentKind kind :
         {docx::DocumentKind::kDocument, docx::DocumentKind::kMacroEnabledDocument}) {
      for (const auto& [name, part] :
           docx::ChangeToKind(package, kind, document.BudgetLeft()).changedParts) {
        if (!check.load_buffer(part.data(), part.size())) {
          std::fprintf(stderr, "the %s written is not well-formed\n", name.c_str());
          std::abort();
        }
      }
    }
  } catch (const docx::PackageError&) {
    // refused with a message
  }
  return 0;
}
