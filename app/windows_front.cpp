#include "app/windows_front.h"

#include <windows.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/fill_session.h"
#include "app/report_window_windows.h"
#include "app/short_date.h"
#include "app/usage.h"
#include "i18n/translation.h"
#include "system/standard_streams_windows.h"

namespace app {
namespace {

using i18n::Tr;

constexpr const char* kClassName = "TForm1";
constexpr int kWord1Id = 1;

// The program file's name without its extension: the platform's default application title,
// which captions the error box.
std::string ApplicationTitle() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path, length);
  name = name.substr(name.find_last_of("\\/") + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

// The box, and the same "PROGRAM: message" on standard error as the console programs write, for
// a caller that runs the program from a script.
void ShowErrorBox(HWND owner, const std::string& message) {
  std::cerr << ApplicationTitle() << ": " << message << std::endl;
  MessageBoxA(owner, message.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
}

// The Russian data files are written in Windows-1251; on a system whose ANSI code page is
// another (an English Windows has 1252) their letters would be read as other letters, so the
// run names the way out. Empty when --codepage is given or the ANSI code page is 1251.
std::string CodePageNote(const Options& options) {
  const UINT ansi = GetACP();
  if (options.codePage || ansi == 1251) return {};
  return Tr(
      "note: the data file is read in the ANSI code page %1; a data file in Windows-1251 "
      "needs --codepage=1251",
      {std::to_string(ansi)});
}

// COM for the main thread, as a single-threaded apartment, for the life of the program.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool Ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// The main window and what a run needs; the Word connection lives as long as the window.
class Form1 {
 public:
  // The backend's document, when it is the embedded engine's, is written to the run's output
  // after each run that started the layout.
  Form1(const Program& program, const Options& options, const RunFiles& files, Backend& backend,
        const text::CodePage& codePage)
      : program_(program),
        options_(options),
        request_{files, options.optionFlag},
        backend_(backend),
        env_{*backend.word, codePage, [this] { ProcessMessages(); },
             [&codePage] { return TodayShortDate(codePage); }, &report_} {}

  // Creates the window, hidden, with its button Word1.
  bool Create() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Form1::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (RegisterClassA(&windowClass) == 0) return false;
    window_ = CreateWindowExA(0, kClassName, "Form1", WS_OVERLAPPEDWINDOW, 472, 144, 198, 102,
                              nullptr, nullptr, instance, this);
    if (window_ == nullptr) return false;
    word1_ = CreateWindowExA(0, "BUTTON", "Word1",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 48, 16, 75, 25,
                             window_, reinterpret_cast<HMENU>(kWord1Id), instance, nullptr);
    if (word1_ == nullptr) return false;
    SendMessageA(word1_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    return true;
  }

  // One fill before the window is shown; the quit request follows unless the failure left the
  // run, in which case the window stays open for Word1.
  void FormCreate() {
    const RunOutcome outcome = Word1Click();
    if (!outcome.escaped) PostQuitMessage(status_);
  }

  // Shows the window and serves it until the quit request; returns the exit status.
  int Run() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetFocus(word1_);  // the form's one control is its active control
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (IsDialogMessageA(window_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    return status_;
  }

 private:
  // A click on Word1 while a run is under way (message processing delivers it) is ignored.
  RunOutcome Word1Click() {
    if (running_) return {};
    running_ = true;
    report_ = {};
    Finished finished =
        FinishFill(backend_, app::Word1Click(program_, request_, env_), options_, request_.files);
    std::vector<std::string> lines = finished.notes;
    if (std::string note = CodePageNote(options_); !note.empty()) lines.push_back(std::move(note));
    const Unplaced unplaced =
        ReportUnplaced(report_, finished.outcome, options_, request_.files, env_.codePage);
    lines.insert(lines.end(), unplaced.lines.begin(), unplaced.lines.end());
    Tell(finished.notice, lines);
    RunOutcome outcome = std::move(finished.outcome);
    outcome.status = unplaced.status;
    running_ = false;
    status_ = outcome.status;
    if (outcome.status != kExitFilled && outcome.status != kExitUnplaced) {
      ShowErrorBox(window_, outcome.message);
    }
    return outcome;
  }

  // What the fill tells besides a failure: where the document went, on standard output; the
  // notes and the values that found no place, on standard error. A program started without a
  // console, whose streams nobody reads, shows them in the report window when there are any.
  void Tell(const std::string& notice, const std::vector<std::string>& lines) const {
    if (sys::ConnectStandardStreams()) {
      if (!notice.empty()) std::cout << program_.name << ": " << notice << std::endl;
      for (const std::string& line : lines) std::cerr << program_.name << ": " << line << "\n";
      std::cerr.flush();
      return;
    }
    if (lines.empty()) return;
    std::string text = notice.empty() ? std::string() : notice + "\n";
    for (const std::string& line : lines) text += line + "\n";
    ShowReportWindow(ApplicationTitle(), text);
  }

  // Handles every waiting message and returns. A quit request met here is kept for the loop.
  void ProcessMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quitPending_ = true;
        continue;
      }
      if (window_ != nullptr && IsDialogMessageA(window_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (LOWORD(wParam) == kWord1Id && HIWORD(wParam) == BN_CLICKED) {
          Word1Click();
          if (quitPending_) PostQuitMessage(status_);
          return 0;
        }
        break;
      case WM_DESTROY:
        window_ = nullptr;
        PostQuitMessage(status_);
        return 0;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (form == nullptr || form->window_ == nullptr) {
      return DefWindowProcA(window, message, wParam, lParam);
    }
    return form->Handle(message, wParam, lParam);
  }

  const Program& program_;
  const Options& options_;
  RunRequest request_;
  Backend& backend_;
  word::FillReport report_;
  RunEnvironment env_;
  HWND window_ = nullptr;
  HWND word1_ = nullptr;
  bool running_ = false;
  bool quitPending_ = false;
  int status_ = kExitFilled;
};

// A checking run: the engine reads the template and Word is not started. The report goes to
// standard output and the failure to standard error when they reach someone; a program started
// from Explorer shows either in a window of its own.
int RunCheckFront(const Program& program, const Options& options, const RunFiles& files,
                  const text::CodePage& codePage) {
  const CheckResult check =
      RunCheck(program, options, files, codePage, [&codePage] { return TodayShortDate(codePage); });
  std::string text;
  for (const std::string& line : check.report) text += line + "\n";
  if (!check.failure.empty()) text = ApplicationTitle() + ": " + check.failure + "\n";
  std::string note = CodePageNote(options);
  if (!note.empty()) note = ApplicationTitle() + ": " + note + "\n";
  if (sys::ConnectStandardStreams()) {
    std::cerr << note << std::flush;
    (check.failure.empty() ? std::cout : std::cerr) << text << std::flush;
  } else {
    ShowReportWindow(ApplicationTitle(), note + text);
  }
  return check.status;
}

}  // namespace

int RunWindowsFront(const Program& program) {
  i18n::UseUserLanguage();
  // Before anything is written: a console is written in UTF-16.
  sys::ConnectStandardStreams();
  ComApartment apartment;
  // The command line, the file names and the messages are in the ANSI code page; the data file
  // is too unless --codepage names its own.
  const text::CodePage& ansi = text::LocaleCodePage();
  Options options;
  Backend backend;
  std::unique_ptr<text::CodePage> codePage;
  try {
    options = ParseOptions(SplitCommandLine(GetCommandLineA()));
    if (!options.help && !options.version) {
      if (const std::string note = FollowByteOrderMark(options); !note.empty()) {
        std::cerr << ApplicationTitle() << ": " << note << "\n";
      }
      codePage = std::make_unique<text::CodePage>(
          options.codePage.value_or(text::CodePage::DefaultName()));
    }
    if (!options.help && !options.version && !options.check) {
      backend = MakeBackend(options, ansi);
    }
  } catch (const UsageError& e) {
    ShowErrorBox(nullptr, Tr("%1 (see --help)", {e.what()}));
    return kExitUsage;
  } catch (const text::CodePageError& e) {
    ShowErrorBox(nullptr, e.what());
    return kExitUsage;
  }
  if (options.help || options.version) {
    const std::string text = options.help ? UsageText(program) : VersionText(program);
    std::cout << text << std::flush;
    MessageBoxA(nullptr, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONINFORMATION);
    return kExitFilled;
  }
  const RunFiles files = MakeRunFiles(options, ansi);
  if (options.check) return RunCheckFront(program, options, files, *codePage);
  if (!apartment.Ok()) {
    ShowErrorBox(nullptr, Tr("COM cannot be initialised for the main thread"));
    return kExitTemplate;
  }

  int status = kExitFilled;
  {
    Form1 form(program, options, files, backend, *codePage);
    if (!form.Create()) {
      ShowErrorBox(nullptr, Tr("the main window cannot be created"));
      return kExitTemplate;
    }
    form.FormCreate();
    status = form.Run();
    std::cout.flush();
  }
  backend.word.reset();  // releases Word before COM ends, without asking it to quit
  return status;
}

}  // namespace app
