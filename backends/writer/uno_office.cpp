#include "backends/writer/uno_office.h"

#include <osl/process.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdlib>
#include <cstring>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <thread>
#include <vector>

#include "i18n/translation.h"
#include "system/process.h"
#include "text/code_page.h"
#include "word/word_connection.h"

namespace word::uno_office {

using text::LocaleCodePage;
using text::ShownText;

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;

// The office's program folder, where its type libraries and the URE's bootstrap file live.
constexpr const char* kProgramDir = FILL_LIBREOFFICE_PROGRAM_DIR;

std::string AcceptString(const std::string& pipe) {
  return "pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
}

rtl::OUString Ascii(const std::string& text) {
  return rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

// The office started for a connection; reaped once it ends so that no zombie stays.
struct Launch {
  pid_t pid = -1;
  bool ended = false;
  int status = 0;

  void Poll() {
    if (pid <= 0 || ended) return;
    if (waitpid(pid, &status, WNOHANG) == pid) ended = true;
  }
};

Launch Spawn(const std::string& pipe) {
  Launch launch;
  launch.pid = SpawnSoffice({"--accept=" + AcceptString(pipe), "--norestore", "--nologo"});
  return launch;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

pid_t SpawnSoffice(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {"soffice"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // The office outlives the program: it must not hold the program's output open, and the
  // user's Ctrl-C on the program must not reach it.
  sys::ProcessStart start;
  start.arguments = std::move(args);
  start.searchPath = true;
  start.ownSession = true;
  pid_t pid = -1;
  const int error = sys::StartProcess(start, pid);
  if (error == ENOENT) {
    throw WordError(i18n::Tr("LibreOffice is not installed: soffice was not found on the PATH"));
  }
  if (error != 0) throw WordError(i18n::Tr("cannot start soffice: %1", {std::strerror(error)}));
  return pid;
}

std::string DefaultPipeName() {
  std::string user;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
    user = entry->pw_name;
  } else if (const char* name = std::getenv("USER"); name != nullptr) {
    user = name;
  } else {
    user = std::to_string(getuid());
  }
  return "fillprograms-" + user;
}

ContextRef LocalContext() {
  const std::string program = std::string("file://") + kProgramDir;
  // The URE's bootstrap file lists only the runtime's own types; the office's interfaces come
  // from offapi.rdb, without which the first office interface fails.
  rtl::Bootstrap::set("URE_MORE_TYPES", Ascii(program + "/types/offapi.rdb"));
  return cppu::defaultBootstrap_InitialComponentContext(Ascii(program + "/unorc"));
}

ContextRef ResolvePipe(const ContextRef& local, const std::string& pipe) {
  const Reference<css::bridge::XUnoUrlResolver> resolver =
      css::bridge::UnoUrlResolver::create(local);
  try {
    return ContextRef(resolver->resolve(Ascii("uno:" + AcceptString(pipe))), UNO_QUERY);
  } catch (const css::connection::NoConnectException&) {
    return {};
  }
}

bool HasDisplay() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

ContextRef StartAndConnect(const ContextRef& local, const std::string& pipe,
                           std::chrono::seconds patience) {
  Launch launch = Spawn(pipe);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (ContextRef office = ResolvePipe(local, pipe); office.is()) return office;
    launch.Poll();
    // soffice ends at once when it hands the request to a running office; a failure status
    // means that no office will come.
    if (launch.ended && !(WIFEXITED(launch.status) && WEXITSTATUS(launch.status) == 0)) {
      throw WordError(
          i18n::Tr("soffice ended with status %1 before LibreOffice answered on the pipe %2",
                   {std::to_string(WIFEXITED(launch.status) ? WEXITSTATUS(launch.status)
                                                            : 128 + WTERMSIG(launch.status)),
                    pipe}));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw WordError(
          i18n::Tr("LibreOffice did not answer on the pipe %1 within %2 seconds of "
                   "starting soffice",
                   {pipe, std::to_string(patience.count())}));
    }
  }
}

rtl::OUString ToOUString(std::u16string_view text) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.data()),
                       static_cast<sal_Int32>(text.size()));
}

std::u16string ToUtf16(const rtl::OUString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.getStr()),
                        static_cast<size_t>(text.getLength()));
}

std::string ToUtf8(const rtl::OUString& text) {
  const rtl::OString utf8 = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(utf8.getStr(), static_cast<size_t>(utf8.getLength()));
}

std::string ToProgramText(const rtl::OUString& text) {
  return ShownText(LocaleCodePage(), ToUtf16(text));
}

namespace {

std::string NotValidName(std::u16string_view path) {
  return i18n::Tr("The file name is not valid: %1", {ShownText(LocaleCodePage(), path)});
}

}  // namespace

rtl::OUString FileUrl(std::u16string_view path) {
  // A name that is not valid in the locale's character set carries its bytes as U+DC80 to
  // U+DCFF: LibreOffice reads file URLs in that character set and cannot name such a file.
  for (const char16_t c : path) {
    if (c >= 0xDC80 && c <= 0xDCFF) {
      throw WordError(
          i18n::Tr("LibreOffice cannot open a file whose name is not valid in the locale's "
                   "character set; rename it, or fill with the embedded engine"));
    }
  }
  rtl::OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(ToOUString(path), url) != osl::FileBase::E_None) {
    throw WordError(NotValidName(path));
  }
  rtl::OUString folder;
  osl_getProcessWorkingDir(&folder.pData);
  rtl::OUString absolute;
  if (osl::FileBase::getAbsoluteFileURL(folder, url, absolute) != osl::FileBase::E_None) {
    throw WordError(NotValidName(path));
  }
  return absolute;
}

}  // namespace word::uno_office
