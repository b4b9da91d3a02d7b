// The Windows side of the core, on Windows code: the ANSI code page, the short date and the
// command line as GetCommandLineA hands it over. Run with the ANSI code page 1251 and the
// Russian user locale (under Wine: LC_ALL=ru_RU.UTF-8).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "app/short_date.h"
#include "backends/com/dispatch.h"
#include "datafile/data_file.h"
#include "tests/support/test_support.h"
#include "text/code_page.h"

namespace {

using text::CodePage;

TEST(WindowsCodePage, AnsiCodePage1251ConvertsCyrillic) {
  ASSERT_EQ(GetACP(), 1251u) << "the tests need the Russian ANSI code page";
  const CodePage ansi(CodePage::DefaultName());
  const std::string bytes("\xC7\xE4\xE0\xED\xE8\xE5 \xB9\x31 \xA8\xB8", 12);  // Здание №1 Ёё
  EXPECT_EQ(ansi.ToUtf16(bytes), u"Здание №1 Ёё");
  EXPECT_EQ(ansi.FromUtf8("Здание №1 Ёё"), bytes);
  EXPECT_EQ(ansi.FromUtf16(u"Кадастровый инженер"), testing_support::Cp1251("Кадастровый инженер"));
}

TEST(WindowsCodePage, WhatTheAnsiCodePageLacksIsRefused) {
  const CodePage ansi(CodePage::DefaultName());
  EXPECT_THROW(ansi.FromUtf16(u"日本"), text::CodePageError);
  EXPECT_THROW(ansi.FromUtf16(u"Ä"), text::CodePageError);  // no best fit to "A"
  EXPECT_THROW(text::Utf8ToUtf16("\xFF"), text::CodePageError);
}

TEST(WindowsShortDate, FollowsTheRussianUserLocale) {
  if (PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())) != LANG_RUSSIAN) {
    GTEST_SKIP() << "the user locale is not Russian";
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02u.%02u.%04u", now.wDay, now.wMonth, now.wYear);
  EXPECT_EQ(app::TodayShortDate(CodePage(CodePage::DefaultName())), expected);
}

TEST(WindowsIoErrors, TheProgramsTextsForWindowsCodes) {
  const std::pair<int, const char*> cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},    {ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {ERROR_ACCESS_DENIED, "File access denied"}, {ERROR_INVALID_NAME, "I/O error 123"},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(datafile::IoErrorText(code), text) << code;
}

// A call that busy Word rejects is tried again every quarter second for a minute, then fails.
TEST(WordBusyRetries, AreBoundedToAMinute) {
  const std::pair<unsigned long, long> cases[] = {
      {0, 250}, {59'999, 250}, {60'000, -1}, {3'600'000, -1}};
  for (const auto& [elapsed, delay] : cases)
    EXPECT_EQ(word::dispatch::BusyRetryDelay(elapsed), delay);
}

// Starts the echo program with a raw command line and returns what it split.
std::string EchoedArguments(const std::string& arguments) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path, length);
  program = program.substr(0, program.find_last_of('\\') + 1) + "command_line_echo.exe";

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "no pipe";
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::string commandLine = "\"" + program + "\"" + arguments;
  const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      output.append(buffer, read);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  } else {
    output = "not started";
  }
  CloseHandle(readEnd);
  // Argument 0, the program itself, is left out.
  const size_t first = output.find('\n');
  return first == std::string::npos ? output : output.substr(first + 1);
}

TEST(WindowsCommandLine, GetCommandLineAIsSplitAsTheProgramsAlwaysDid) {
  const std::pair<std::string, std::string> cases[] = {
      {" \"C:\\Work\\My plan.txt\" 1", "C:\\Work\\My plan.txt\n1\n"},
      {" \"\" plan.txt  01", "plan.txt\n01\n"},
      {" a\"b c\"d \\\"e", "ab cd\n\\e\n"},
      {" \"C:\\\xC4\xE0\xED\xED\xFB\xE5\\\xE4\xEE\xEC.txt\"",
       "C:\\\xC4\xE0\xED\xED\xFB\xE5\\\xE4\xEE\xEC.txt\n"},
      {"\t plan.txt\t 1", "plan.txt\n1\n"},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(EchoedArguments(arguments), expected) << arguments;
  }
}

}  // namespace
