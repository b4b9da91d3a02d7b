// The text of --help and --version, the same for every front.
#pragma once

#include <string>

#include "app/batch_run.h"

namespace app {

std::string UsageText(const Program& program);
std::string VersionText(const Program& program);

}  // namespace app
