// The connection to a LibreOffice office over a UNO pipe: the local UNO runtime, the pipe's
// name, finding an office that listens on it, and starting one when none does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>
#include <string>
#include <string_view>
#include <vector>

namespace word::uno_office {

namespace css = ::com::sun::star;
using ContextRef = css::uno::Reference<css::uno::XComponentContext>;

// "fillprograms-" followed by the user's name: one office per user, found again by every run.
std::string DefaultPipeName();

// The local UNO runtime, over the office's own type libraries. Made once per connection.
ContextRef LocalContext();

// The office's component context on the pipe, or an empty reference when nothing answers.
ContextRef ResolvePipe(const ContextRef& local, const std::string& pipe);

// Runs soffice with the arguments (no shell), detached: its own session, standard input and
// output on /dev/null. Returns its process id, which leads its process group.
pid_t SpawnSoffice(const std::vector<std::string>& arguments);

// Whether there is a display for an office's windows: DISPLAY or WAYLAND_DISPLAY is set.
bool HasDisplay();

// For a pipe on which nothing answers: asks soffice to accept connections on it (a running
// office of the same user takes the request over, otherwise a new office starts, detached from
// the program, which never ends it) and resolves the pipe until the time is up. Raises a
// WordError that names the pipe when no office answers in time.
ContextRef StartAndConnect(const ContextRef& local, const std::string& pipe,
                           std::chrono::seconds patience);

// Text between the seam's UTF-16 and UNO's strings.
rtl::OUString ToOUString(std::u16string_view text);
std::u16string ToUtf16(const rtl::OUString& text);
std::string ToUtf8(const rtl::OUString& text);
// For a message: in the locale's character set, like the programs' own texts.
std::string ToProgramText(const rtl::OUString& text);

// A file URL for a local path, made absolute against the working folder, with spaces and
// non-ASCII characters encoded as URLs require.
rtl::OUString FileUrl(std::u16string_view path);

}  // namespace word::uno_office
