// A headless LibreOffice of the test's own: a private profile, a unique pipe, started for the
// test and always stopped after it. The test looks at the documents that the programs left
// open in it, as the user would.
#pragma once

#include <sys/types.h>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/writer/uno_office.h"
#include "tests/support/test_support.h"

namespace testing_support {

namespace css = ::com::sun::star;

class WriterOffice {
 public:
  // Starts soffice headless on a fresh pipe and waits (bounded) until it answers.
  WriterOffice();
  // XDesktop::terminate, then the office's own process group by its id.
  ~WriterOffice();
  WriterOffice(const WriterOffice&) = delete;
  WriterOffice& operator=(const WriterOffice&) = delete;

  const std::string& Pipe() const { return pipe_; }
  pid_t Pid() const { return pid_; }
  css::uno::Reference<css::frame::XDesktop2> Desktop() const { return desktop_; }

  // The open text documents, in the office's order.
  std::vector<css::uno::Reference<css::frame::XModel>> Documents() const;
  // The open document loaded from that file; empty when there is none.
  css::uno::Reference<css::frame::XModel> DocumentOf(const std::filesystem::path& file) const;

  // Stores a copy of the document as .docx (the document keeps its own location and state).
  static void StoreCopy(const css::uno::Reference<css::frame::XModel>& document,
                        const std::filesystem::path& docx, const char* filter = "MS Word 2007 XML");
  static bool IsModified(const css::uno::Reference<css::frame::XModel>& document);
  static bool ViewsLocked(const css::uno::Reference<css::frame::XModel>& document);
  // Closes a document without saving it.
  static void Close(const css::uno::Reference<css::frame::XModel>& document);

  // Loads a file hidden (to make fixtures from it) and returns it.
  css::uno::Reference<css::frame::XModel> LoadHidden(const std::filesystem::path& file) const;
  // Loads a file in a view of its own, as the user opens it, which lays it out.
  css::uno::Reference<css::frame::XModel> LoadInView(const std::filesystem::path& file) const;

  // Kills the office at once, as a crash would.
  void Kill();

 private:
  void Watch();
  void Unwatch();

  TempFolder profile_;
  std::string pipe_;
  pid_t pid_ = -1;
  pid_t watcher_ = -1;
  int watchPipe_ = -1;
  word::uno_office::ContextRef local_;
  word::uno_office::ContextRef context_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
};

// True when soffice is on the PATH; the tests skip otherwise.
bool SofficeInstalled();
// soffice's full path, found on the PATH.
std::string SofficePath();

}  // namespace testing_support
