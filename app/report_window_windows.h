// A report in a window of its own (Windows), for a program started without a console or a
// redirect, where standard output reaches no one.
#pragma once

#include <string>

namespace app {

// Shows the text, one line a line, in a scrollable window captioned title, until the user
// closes it.
void ShowReportWindow(const std::string& title, const std::string& text);

}  // namespace app
