#include "app/windows_front.h"

#include <windows.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/fill_report_text.h"
#include "app/short_date.h"
#include "app/usage.h"
#include "i18n/translation.h"
#include "word/com_word.h"
#include "word/docx_word.h"
#include "word/trace_word.h"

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

struct FilledOutput {
  std::string path;
  bool force = false;
  bool strict = false;  // values that found no place end the run with kExitUnplaced
};

// The main window and what a run needs; the Word connection lives as long as the window.
class Form1 {
 public:
  // engine: the embedded engine when it fills instead of Word; its document is written to
  // output after each run that started the layout.
  Form1(const Program& program, RunRequest request, word::WordConnection& word,
        const word::CodePage& codePage, const word::DocxWord* engine, FilledOutput output)
      : program_(program),
        request_(std::move(request)),
        engine_(engine),
        output_(std::move(output)),
        env_{word,
             codePage,
             codePage,
             [this] { ProcessMessages(); },
             [&codePage] { return TodayShortDate(codePage); },
             &report_} {}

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
    RunOutcome outcome = app::Word1Click(program_, request_, env_);
    if (engine_ != nullptr && outcome.layoutRan) outcome = SaveFilled(std::move(outcome));
    ReportUnplacedValues(outcome);
    running_ = false;
    status_ = outcome.status;
    if (outcome.status != kExitFilled && outcome.status != kExitUnplaced) {
      ShowErrorBox(window_, outcome.message);
    }
    return outcome;
  }

  // The values that found no place go to standard error (there is no console to show them);
  // with --strict a fill that is otherwise complete ends with a status of its own.
  void ReportUnplacedValues(RunOutcome& outcome) const {
    const std::vector<std::string> lines =
        UnplacedValueLines(report_, {env_.codePage, env_.codePage}, request_.dataPath,
                           TemplatePath(request_.dataPath, env_.codePage));
    for (const std::string& line : lines) std::cerr << program_.name << ": " << line << "\n";
    std::cerr.flush();
    if (!lines.empty() && output_.strict && outcome.status == kExitFilled) {
      outcome.status = kExitUnplaced;
    }
  }

  // What the fill wrote is saved also after a failure inside it, as Word would still show it.
  RunOutcome SaveFilled(RunOutcome outcome) const {
    try {
      engine_->Save(output_.path, output_.force, request_.dataPath);
    } catch (const std::exception& e) {
      const std::string failure = Tr("the filled document was not written: %1", {e.what()});
      outcome.message = outcome.status == kExitFilled ? failure : outcome.message + "\n" + failure;
      outcome.status = kExitOutput;
      return outcome;
    }
    if (outcome.status == kExitFilled) {
      std::cout << program_.name << ": " << Tr("the filled document is %1", {output_.path})
                << std::endl;
    } else {
      outcome.message +=
          "\n" + Tr("the document as filled up to there is written to %1", {output_.path});
    }
    return outcome;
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
  RunRequest request_;
  const word::DocxWord* engine_;
  FilledOutput output_;
  word::FillReport report_;
  RunEnvironment env_;
  HWND window_ = nullptr;
  HWND word1_ = nullptr;
  bool running_ = false;
  bool quitPending_ = false;
  int status_ = kExitFilled;
};

// The backend that the options name: Word over COM unless told otherwise.
std::unique_ptr<word::WordConnection> MakeBackend(const Options& options,
                                                  const word::CodePage& codePage) {
  switch (options.engine) {
    case Engine::kDefault:
      return std::make_unique<word::ComWord>();
    case Engine::kTrace:
      return std::make_unique<word::TraceWord>(
          [](const std::string& line) { std::cout << line << '\n'; });
    case Engine::kDocx:
      return std::make_unique<word::DocxWord>(codePage);
    case Engine::kWriter:
      throw UsageError(Tr("--engine=writer is not available on Windows"));
  }
  throw UsageError("unknown engine");
}

}  // namespace

int RunWindowsFront(const Program& program) {
  i18n::UseUserLanguage();
  ComApartment apartment;
  const word::CodePage codePage(word::CodePage::DefaultName());
  Options options;
  std::unique_ptr<word::WordConnection> word;
  try {
    options = ParseOptions(SplitCommandLine(GetCommandLineA()));
    if (options.codePage) {
      throw UsageError(
          Tr("--codepage is not available on Windows: data files are read in the system's ANSI "
             "code page"));
    }
    if (options.check) throw UsageError("--check is not available on Windows");
    if (!options.help && !options.version) word = MakeBackend(options, codePage);
  } catch (const UsageError& e) {
    ShowErrorBox(nullptr, Tr("%1 (see --help)", {e.what()}));
    return kExitUsage;
  }
  if (options.help || options.version) {
    const std::string text = options.help ? UsageText(program) : VersionText(program);
    std::cout << text << std::flush;
    MessageBoxA(nullptr, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONINFORMATION);
    return kExitFilled;
  }
  if (!apartment.Ok()) {
    ShowErrorBox(nullptr, Tr("COM cannot be initialised for the main thread"));
    return kExitTemplate;
  }

  int status = kExitFilled;
  {
    const FilledOutput output{
        options.outputPath.value_or(FilledDocumentPath(TemplatePath(options.dataPath, codePage))),
        options.force, options.strict};
    Form1 form(program, {options.dataPath, options.optionFlag}, *word, codePage,
               dynamic_cast<const word::DocxWord*>(word.get()), output);
    if (!form.Create()) {
      ShowErrorBox(nullptr, Tr("the main window cannot be created"));
      return kExitTemplate;
    }
    form.FormCreate();
    status = form.Run();
    std::cout.flush();
  }
  word.reset();  // releases Word before COM ends, without asking it to quit
  return status;
}

}  // namespace app
