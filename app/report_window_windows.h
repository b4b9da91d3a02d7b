// A report in a window of its own (Windows), for a program started without a console or a
// redirect, where standard output reaches no one.
#pragma once

#include <string>

namespace app {

// Whether standard output reaches someone: a redirect, a console, or the console of the parent
// (a command prompt), which the program then attaches to.
bool HasStandardOutput();

// Shows the text, one line a line, in a scrollable window captioned title, until the user
// closes it.
void ShowReportWindow(const std::string& title, const std::string& text);

}  // namespace app
