#include "tests/support/writer_office.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/process_run.h"

namespace testing_support {
namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using word::uno_office::FileUrl;

std::string UniquePipe() {
  static std::atomic<int> counter{0};
  return "filltest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
}

rtl::OUString Url(const std::filesystem::path& file) {
  return FileUrl(std::u16string_view(file.u16string()));
}

css::uno::Sequence<css::beans::PropertyValue> Property(const char* name, css::uno::Any value) {
  css::uno::Sequence<css::beans::PropertyValue> properties(1);
  properties.getArray()[0].Name = rtl::OUString::createFromAscii(name);
  properties.getArray()[0].Value = std::move(value);
  return properties;
}

// Waits for the process to end, at most for the given time; true when it ended.
bool Reap(pid_t pid, std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || ended < 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

bool SofficeInstalled() {
  return OnPath("soffice");
}

std::string SofficePath() {
  const std::string found = FoundOnPath("soffice");
  return found.empty() ? "soffice" : found;
}

WriterOffice::WriterOffice() : pipe_(UniquePipe()) {
  // A fresh profile is set up first on its own: an office may restart itself while it makes
  // one, and would drop the connections of that moment.
  const std::string profile =
      std::string("-env:UserInstallation=") + word::uno_office::ToUtf8(Url(profile_.Path()));
  RunProcess({"soffice", profile, "--headless", "--norestore", "--nologo", "--nodefault",
              "--terminate_after_init"},
             std::chrono::seconds(120));
  // A process group of its own, so that stopping it reaches soffice.bin under the launcher.
  pid_ = word::uno_office::SpawnSoffice(
      {profile, "--headless", "--norestore", "--nologo", "--nodefault",
       "--accept=pipe,name=" + pipe_ + ";urp;StarOffice.ComponentContext"});
  Watch();

  local_ = word::uno_office::LocalContext();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!context_.is()) {
    context_ = word::uno_office::ResolvePipe(local_, pipe_);
    if (context_.is()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      Kill();
      Unwatch();
      throw std::runtime_error("the test's office did not answer on " + pipe_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  desktop_ = css::frame::Desktop::create(context_);
}

WriterOffice::~WriterOffice() {
  try {
    if (desktop_.is()) desktop_->terminate();
  } catch (...) {
    // Terminating closes the bridge under the call, or the office is gone already.
  }
  desktop_.clear();
  context_.clear();
  try {
    if (const Reference<css::lang::XComponent> local{local_, UNO_QUERY}; local.is()) {
      local->dispose();
    }
  } catch (...) {
  }
  local_.clear();
  if (pid_ > 0) {
    Reap(pid_, std::chrono::seconds(20));
    // Whatever the launcher left of the office, by its process group, never by name.
    kill(-pid_, SIGKILL);
    Reap(pid_, std::chrono::seconds(5));
  }
  Unwatch();
}

// A small process that stops the office should this test process end without its destructor
// (a crash, an abort): it waits on a pipe that only this process holds open.
void WriterOffice::Watch() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t office = pid_;
  const pid_t watcher = fork();
  if (watcher == 0) {
    close(ends[1]);
    char done = 0;
    // A byte: the destructor stopped the office itself. End of file: this process died.
    if (read(ends[0], &done, 1) != 1) kill(-office, SIGKILL);
    _exit(0);
  }
  close(ends[0]);
  if (watcher < 0) {
    close(ends[1]);
    return;
  }
  watcher_ = watcher;
  watchPipe_ = ends[1];
}

void WriterOffice::Unwatch() {
  if (watchPipe_ < 0) return;
  const char done = 1;
  if (write(watchPipe_, &done, 1) != 1) {
    // The watcher is gone already.
  }
  close(watchPipe_);
  watchPipe_ = -1;
  waitpid(watcher_, nullptr, 0);
}

void WriterOffice::Kill() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  Reap(pid_, std::chrono::seconds(10));
  pid_ = -1;
  desktop_.clear();
  context_.clear();
}

std::vector<Reference<css::frame::XModel>> WriterOffice::Documents() const {
  std::vector<Reference<css::frame::XModel>> documents;
  const Reference<css::container::XEnumeration> all =
      desktop_->getComponents()->createEnumeration();
  while (all->hasMoreElements()) {
    Reference<css::frame::XModel> model(all->nextElement(), UNO_QUERY);
    if (model.is() && Reference<css::text::XTextDocument>(model, UNO_QUERY).is()) {
      documents.push_back(model);
    }
  }
  return documents;
}

Reference<css::frame::XModel> WriterOffice::DocumentOf(const std::filesystem::path& file) const {
  const rtl::OUString url = Url(file);
  for (const Reference<css::frame::XModel>& document : Documents()) {
    if (document->getURL() == url) return document;
  }
  return {};
}

void WriterOffice::StoreCopy(const Reference<css::frame::XModel>& document,
                             const std::filesystem::path& docx, const char* filter) {
  Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
      ->storeToURL(Url(docx),
                   Property("FilterName", css::uno::Any(rtl::OUString::createFromAscii(filter))));
}

bool WriterOffice::IsModified(const Reference<css::frame::XModel>& document) {
  return Reference<css::util::XModifiable>(document, UNO_QUERY_THROW)->isModified();
}

bool WriterOffice::ViewsLocked(const Reference<css::frame::XModel>& document) {
  return document->hasControllersLocked();
}

void WriterOffice::Close(const Reference<css::frame::XModel>& document) {
  Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
}

Reference<css::frame::XModel> WriterOffice::LoadHidden(const std::filesystem::path& file) const {
  return Reference<css::frame::XModel>(
      desktop_->loadComponentFromURL(Url(file), "_blank", 0,
                                     Property("Hidden", css::uno::Any(true))),
      UNO_QUERY_THROW);
}

Reference<css::frame::XModel> WriterOffice::LoadInView(const std::filesystem::path& file) const {
  return Reference<css::frame::XModel>(desktop_->loadComponentFromURL(Url(file), "_blank", 0, {}),
                                       UNO_QUERY_THROW);
}

}  // namespace testing_support
