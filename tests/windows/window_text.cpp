// What a window of the programs shows, for the Wine tests: waits for a visible window with
// the given caption, writes its texts and those of its controls (a report window's text, an
// error box's message), one a line, in UTF-8 to standard output, and closes it as the user
// would.
//
//   window_text.exe CAPTION [SECONDS]   (status 1 when no such window appears in time)
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

struct Search {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindCaptioned(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  wchar_t caption[256];
  if (IsWindowVisible(window) && GetWindowTextW(window, caption, 256) > 0 &&
      search->caption == caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Asked with WM_GETTEXT: GetWindowText gives no control's text across processes.
void WriteText(HWND window) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  text += L'\n';
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written,
            nullptr);
}

BOOL CALLBACK WriteChild(HWND child, LPARAM) {
  WriteText(child);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  Search search{argv[1]};
  const int seconds = argc > 2 ? _wtoi(argv[2]) : 60;
  for (int tries = 0; search.found == nullptr && tries < seconds * 10; ++tries) {
    EnumWindows(FindCaptioned, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(100);
  }
  if (search.found == nullptr) return 1;
  Sleep(300);  // the window fills its controls as it is shown
  WriteText(search.found);
  EnumChildWindows(search.found, WriteChild, 0);
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  return 0;
}
