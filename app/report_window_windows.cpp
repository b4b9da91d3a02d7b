/*
 * Shows a report as read-only text in a window of its own and blocks until the user closes it.
 * ShowReportWindow registers a window class, creates the top-level window and, inside it, a
 * multiline edit control that holds the text with its line ends turned into CR LF. It then sizes
 * that control to the window's client area and runs the message loop. ReportProcedure keeps the
 * edit control the size of the client area on each resize, and on WM_DESTROY it posts the quit
 * message that ends the loop. When the window cannot be created, the text is shown in a message
 * box instead.
 */
#include "app/report_window_windows.h"

#include <windows.h>

#include <string>

namespace app {
namespace {

constexpr const char* kClassName = "FillReport";

// The edit control is this window's only child, so GW_CHILD finds it; on WM_SIZE, lParam's low and
// high words are the new client width and height, and the control is stretched to cover them.
LRESULT CALLBACK ReportProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      HWND text = GetWindow(window, GW_CHILD);
      // A WM_SIZE that arrives before the edit control exists finds no child and moves nothing,
      // which is why ShowReportWindow sizes the control itself once the window is shown.
      if (text != nullptr) MoveWindow(text, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    }
    case WM_DESTROY:
      // WM_QUIT makes GetMessageA return 0, which ends the loop in ShowReportWindow and lets it
      // return.
      PostQuitMessage(0);
      return 0;
  }
  // Every other message goes to the default handling, including WM_CLOSE, whose default destroys
  // the window and so leads to WM_DESTROY.
  return DefWindowProcA(window, message, wParam, lParam);
}

// The edit control takes CR LF between lines.
std::string WithCrLf(const std::string& text) {
  // A CR is put before each LF: "a\nb" (3 characters) becomes "a\r\nb" (4 characters).
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

void ShowReportWindow(const std::string& title, const std::string& text) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &ReportProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  // The return value is not checked: a second call in the same process finds the class already
  // registered by this same function, with the same procedure.
  RegisterClassA(&windowClass);
  // The window is 720 by 420 pixels, at a position the system chooses.
  HWND window = CreateWindowExA(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 720, 420, nullptr, nullptr, instance, nullptr);
  // Without a window the text still reaches the user, in a modal box, and the function returns at
  // once.
  if (window == nullptr) {
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The control is created with zero size and sized below. ES_AUTOHSCROLL leaves long lines
  // unwrapped, so that the horizontal scroll bar reaches them.
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                  ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                              0, 0, 0, 0, window, nullptr, instance, nullptr);
  if (edit != nullptr) {
    // A fixed-pitch stock font keeps the report's columns lined up.
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)),
                 FALSE);
    SetWindowTextA(edit, WithCrLf(text).c_str());
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  RECT client;
  GetClientRect(window, &client);
  // The control is sized here to the client area that the window has once it is shown.
  if (edit != nullptr) MoveWindow(edit, 0, 0, client.right, client.bottom, TRUE);
  MSG message;
  // GetMessageA returns 0 on WM_QUIT and -1 on an error; the "> 0" test ends the loop on either.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace app
