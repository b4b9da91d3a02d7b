// A template made in a test, on disk and opened in the embedded engine behind the Word seam.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backends/docx/docx_word.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/test_support.h"

namespace testing_support {

inline const text::CodePage& Utf8CodePage() {
  static const text::CodePage codePage("UTF-8");
  return codePage;
}

// The package of DocxBytes(bodyXml), opened. What the engine has made of it by the end of the
// test is saved and must keep every rule of the format that the template keeps.
struct OpenedDocx {
  explicit OpenedDocx(const std::string& bodyXml)
      : file("plan.doc", DocxBytes(bodyXml)), word(Utf8CodePage()) {
    word.Connect();
    word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  }
  ~OpenedDocx() {
    const std::filesystem::path saved = file.Path().parent_path() / "checked.docx";
    word.Save(saved.string(), true);
    EXPECT_EQ(ConformanceFaults(ReadFileBytes(file.Path()), ReadFileBytes(saved)),
              std::vector<std::string>{});
  }
  std::vector<std::string> Body(bool marks = false) const {
    return RenderBody(word.DocumentXml(), marks);
  }

  TempFile file;
  word::DocxWord word;
};

using Requests = std::function<void(word::WordConnection&)>;

// The bookmark selected and a list typed over it entry by entry, a paragraph break between, as
// objectfill types its document list.
inline Requests TypeList(std::u16string bookmark, std::vector<std::u16string> entries) {
  return [=](word::WordConnection& w) {
    w.BookmarkSelect(bookmark);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) w.SelectionTypeText(u"\r\n");
      w.SelectionTypeText(entries[i]);
    }
  };
}

// A template, the requests made on it and what the document reads afterwards.
struct RequestCase {
  const char* name;
  std::string body;
  Requests requests;
  std::vector<std::string> expected;
};

// Opens each case's template, makes its requests and compares render(the main part) with what
// the case expects.
inline void CheckCases(const std::vector<RequestCase>& cases,
                       const std::function<std::vector<std::string>(const std::string&)>& render) {
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDocx doc(c.body);
    c.requests(doc.word);
    EXPECT_EQ(render(doc.word.DocumentXml()), c.expected) << c.name;
  }
}

}  // namespace testing_support
