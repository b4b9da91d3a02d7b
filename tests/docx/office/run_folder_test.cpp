// The run folders of LibreOffice's runs in a shared temporary folder: a later run removes what a
// run whose program is gone left, and nothing else: never a live run's folder, never what a link
// leads to.
#include "docx/office/run_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/docx_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using docx::RunFolder;

// Runs that start while another run clears the temporary folder keep their folders whole, the
// lock that says they live included, from the moment they are made.
TEST(RunFolder, ANewRunsFolderIsNeverTakenForAnAbandonedOne) {
  const TempFolder temp;
  const ScopedEnv tmpdir("TMPDIR", temp.Path().string());
  std::atomic<bool> done = false;
  const auto clear = [&] {
    while (!done) RunFolder::RemoveAbandoned(temp.Path());
  };
  std::thread others[] = {std::thread(clear), std::thread(clear)};
  int lost = 0;
  for (int i = 0; i < 3000; ++i) {
    const RunFolder folder;
    if (!fs::exists(folder.Path() / "owner.lock")) ++lost;
  }
  done = true;
  for (std::thread& other : others) other.join();
  EXPECT_EQ(lost, 0);
}

// What a later run finds in the temporary folder: only the folders of its own user's runs whose
// owner is gone are removed, without following a link anywhere.
TEST(RunFolder, OnlyAbandonedRunFoldersGoAndNoLinkIsFollowed) {
  const TempFolder temp;
  const TempFolder outside;
  const fs::path kept = outside.Path() / "kept";
  fs::create_directories(kept / "fill-convert-inside");
  WriteFileBytes(kept / "fill-convert-inside" / "owner.lock", "");
  WriteFileBytes(kept / "user.conf", "x");

  const fs::path abandoned = temp.Path() / "fill-convert-gone";
  fs::create_directories(abandoned / "config");
  WriteFileBytes(abandoned / "owner.lock", "");
  fs::create_directory_symlink(kept, abandoned / "config" / "fontconfig");
  fs::create_directory_symlink(kept, temp.Path() / "fill-convert-link");
  fs::create_directory_symlink(kept / "fill-convert-inside", temp.Path() / "fill-convert-link2");
  const fs::path live = temp.Path() / "fill-convert-live";
  fs::create_directory(live);
  WriteFileBytes(live / "owner.lock", "");
  const int held = ::open((live / "owner.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const fs::path beingMade = temp.Path() / "fill-convert-new";  // no lock file yet
  fs::create_directory(beingMade);
  const fs::path other = temp.Path() / "other";
  fs::create_directory(other);
  WriteFileBytes(other / "owner.lock", "");

  RunFolder::RemoveAbandoned(temp.Path());
  ::close(held);

  EXPECT_FALSE(fs::exists(fs::symlink_status(abandoned)));
  for (const fs::path& path : {temp.Path() / "fill-convert-link",
                               temp.Path() / "fill-convert-link2", live, beingMade, other}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
  }
  EXPECT_EQ(ReadFileBytes(kept / "user.conf"), "x");
  EXPECT_TRUE(fs::exists(kept / "fill-convert-inside" / "owner.lock"));
}

#ifdef __linux__
// A run's folder loses its lock file last, so that a program killed while it removes the folder
// leaves one that the next run removes (the input's copy with it), never one without a lock,
// which is kept for a day.
TEST(RunFolder, ItsLockFileIsTheLastToGo) {
  const TempFolder temp;
  const ScopedEnv tmpdir("TMPDIR", temp.Path().string());
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  std::vector<std::string> removed;
  {
    const RunFolder folder;
    for (const char* name : {"document.docx", "soffice.log", "a", "b", "c", "d"}) {
      WriteFileBytes(folder.Path() / name, "x");
    }
    fs::create_directory(folder.Path() / "out");
    ASSERT_GE(::inotify_add_watch(watch, folder.Path().c_str(), IN_DELETE), 0);
  }
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) removed.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  ASSERT_EQ(removed.size(), 8u) << testing::PrintToString(removed);
  EXPECT_EQ(removed.back(), "owner.lock") << testing::PrintToString(removed);
}
#endif

}  // namespace
}  // namespace testing_support
