// The console front run inside a test's process, with what it wrote to standard output and
// standard error (for the tests only: it captures through GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch_run.h"
#include "app/console_front.h"

namespace testing_support {

struct FrontRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The program with args after its name.
inline FrontRun RunFront(const app::Program& program, std::vector<std::string> args) {
  args.insert(args.begin(), program.name);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  FrontRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = app::RunConsoleFront(program, static_cast<int>(argv.size()), argv.data());
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

}  // namespace testing_support
