#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "system/output_file.h"
#include "system/windows_error.h"

namespace sys {
namespace {

std::string SystemText(DWORD code) {
  const std::string text = WindowsErrorText(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}

[[noreturn]] void Refuse(const std::string& shownPath) {
  throw ExistingOutputError(ExistingOutputRefusal(shownPath));
}

[[noreturn]] void CannotWrite(const std::string& shownPath, DWORD code) {
  throw OutputError(CannotWriteOutput(shownPath, SystemText(code)));
}

// A new hidden file beside the output, opened for writing; its name, short whatever the
// output's, is returned in temp.
HANDLE CreateTemporary(const std::string& path, const std::string& shownPath, std::string& temp) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  for (unsigned attempt = 0;; ++attempt) {
    temp = folder + "\\~fill." + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(attempt) + ".tmp";
    const HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
      CannotWrite(shownPath, GetLastError());
  }
}

}  // namespace

void WriteFileWhole(const std::string& path, const std::string& shownPath, bool force,
                    const std::function<void(const std::string& temporaryPath)>& write) {
  RefuseFolderOutput(path, shownPath);
  if (!force && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) Refuse(shownPath);
  std::string temp;
  CloseHandle(CreateTemporary(path, shownPath, temp));
  try {
    write(temp);
  } catch (...) {
    DeleteFileA(temp.c_str());
    throw;
  }
  // The file as written may have replaced the one made here: flush it by its name.
  DWORD failure = 0;
  const HANDLE file =
      CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = GetLastError();
  } else {
    if (!FlushFileBuffers(file)) failure = GetLastError();
    if (!CloseHandle(file) && failure == 0) failure = GetLastError();
  }
  if (failure == 0) {
    SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Without force, the move fails on a file that appeared while the document was written.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (force ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(temp.c_str(), path.c_str(), flags)) return;
    failure = GetLastError();
  }
  DeleteFileA(temp.c_str());
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) Refuse(shownPath);
  CannotWrite(shownPath, failure);
}

int SeekFile(std::FILE* file, int64_t offset, int whence) {
  return _fseeki64(file, offset, whence);
}

int64_t TellFile(std::FILE* file) {
  return _ftelli64(file);
}

}  // namespace sys
