// The LibreOffice profile kept in the cache: copied into each run, checked file by file, made
// again when damaged or made by another LibreOffice.
#include "docx/office/office_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "docx/office/conversion_cache.h"
#include "docx/office/office_conversion.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/process_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using docx::KeptProfile;

// A profile as a run leaves it: a configuration file and a folder of its own.
void MakeProfile(const fs::path& profile) {
  fs::create_directories(profile / "user" / "config");
  WriteFileBytes(profile / "user" / "registrymodifications.xcu", "<oor:items/>");
  WriteFileBytes(profile / "user" / "config" / "autotbl.fmt", std::string(100, 'x'));
}

TEST(KeptProfile, IsCopiedWholeUntilAFileOrTheOfficeChanges) {
  const TempFolder cache;
  const TempFolder made;
  MakeProfile(made.Path());
  // Any program stands for the office: what identifies it is its file.
  KeptProfile kept(cache.Path().string(), "/bin/sh");
  EXPECT_FALSE(kept.CopyInto(made.Path() / "none")) << "nothing kept yet";
  // A run that left no configuration made no profile: nothing to keep.
  const TempFolder empty;
  fs::create_directories(empty.Path() / "user");
  kept.Keep(empty.Path());
  EXPECT_FALSE(fs::exists(kept.Folder()));
  kept.Keep(made.Path());
  ASSERT_TRUE(fs::is_directory(kept.Folder()));

  const struct {
    std::string name;
    void (*damage)(const fs::path& folder);
  } cases[] = {
      {"whole", [](const fs::path&) {}},
      {"a file changed",
       [](const fs::path& folder) {
         WriteFileBytes(folder / "profile" / "user" / "registrymodifications.xcu", "<oor:itemz/>");
       }},
      {"a file gone",
       [](const fs::path& folder) {
         fs::remove(folder / "profile" / "user" / "config" / "autotbl.fmt");
       }},
      {"a link for a file",
       [](const fs::path& folder) {
         const fs::path file = folder / "profile" / "user" / "registrymodifications.xcu";
         fs::remove(file);
         fs::create_symlink("/etc/passwd", file);
       }},
      {"the list damaged", [](const fs::path& folder) { WriteFileBytes(folder / "files", "x"); }},
  };
  for (const auto& c : cases) {
    if (!fs::exists(kept.Folder())) kept.Keep(made.Path());
    c.damage(kept.Folder());
    const TempFolder run;
    testing::internal::CaptureStderr();
    const bool copied = kept.CopyInto(run.Path());
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_EQ(copied, c.name == "whole") << c.name;
    if (copied) {
      EXPECT_EQ(ReadFileBytes(run.Path() / "user" / "registrymodifications.xcu"), "<oor:items/>");
      EXPECT_EQ(ReadFileBytes(run.Path() / "user" / "config" / "autotbl.fmt"),
                std::string(100, 'x'));
      EXPECT_EQ(note, "");
    } else {
      // The run starts from a new profile, which it then keeps.
      EXPECT_TRUE(FileNamesIn(run.Path()).empty()) << c.name;
      EXPECT_FALSE(fs::exists(kept.Folder())) << c.name;
      EXPECT_NE(note.find("is made again"), std::string::npos) << c.name << note;
    }
  }
  // Another installation of the office: the profile is made again.
  kept.Keep(made.Path());
  KeptProfile other(cache.Path().string(), "/bin/ls");
  const TempFolder run;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(other.CopyInto(run.Path()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("another LibreOffice"), std::string::npos);
}

// A real run keeps the profile it made, and the next run starts from it; one damaged is made
// again by the run that finds it.
TEST(KeptProfile, TheOfficesRunsKeepItAndMakeItAgainWhenDamaged) {
  const std::string soffice = docx::FindOffice();
  if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const TempFolder cache;
  const ScopedEnv xdg("XDG_CACHE_HOME", cache.Path().string());
  const std::string document = DocxBytes(Paragraph(TextRun("profile")));
  const auto convert = [&] {
    return docx::ConvertWithOffice(soffice, document, "document.docx", "pdf", "document.pdf",
                                   {"making the PDF/A copy", std::chrono::seconds(120), nullptr});
  };
  KeptProfile kept(docx::ConversionCache::UserFolder(), soffice);
  ASSERT_TRUE(convert().output);
  ASSERT_TRUE(fs::exists(kept.Folder() / "files"));
  WriteFileBytes(kept.Folder() / "profile" / "user" / "registrymodifications.xcu", "damaged");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(convert().output);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is made again"), std::string::npos);
  const TempFolder run;
  EXPECT_TRUE(kept.CopyInto(run.Path())) << "made again";
  EXPECT_NE(ReadFileBytes(run.Path() / "user" / "registrymodifications.xcu"), "damaged");
}

}  // namespace
}  // namespace testing_support
