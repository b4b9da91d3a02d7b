// Whether two names lead to one file, whatever the names: links, another spelling of the path.
#pragma once

#include <string>

namespace sys {

// The same file by device and inode (on Windows by volume and file index), links included; an
// empty name is no file, and a name that leads nowhere is none of another.
bool SameFile(const std::string& path, const std::string& other);

}  // namespace sys
