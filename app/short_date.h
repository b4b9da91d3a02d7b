// Today's local date in the user's short date format.
#pragma once

#include <string>

#include "text/code_page.h"

namespace app {

// As text in the given code page.
std::string TodayShortDate(const text::CodePage& codePage);

}  // namespace app
