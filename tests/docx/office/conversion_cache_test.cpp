// The cache of legacy conversions: the user's alone, each entry whole and checked before use,
// bounded.
#include "docx/office/conversion_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/docx_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using docx::ConversionCache;

// lstat reports a link's own mode rather than its target's; the mask keeps the permission and
// special bits, so 0700 compares exactly. If lstat fails, the EXPECT records it and the zeroed
// struct yields mode 0.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A package as a conversion gives it.
const std::string kConverted = DocxBytes(Paragraph(TextRun("converted")));

// The main part of the kept conversion, opened as the template's package; none when nothing
// is kept or the entry is refused.
std::optional<std::string> KeptDocument(ConversionCache& cache, const std::string& key) {
  // The entry is looked up by key alone; the second argument is the name the returned package
  // presents, checked just below.
  std::optional<docx::Package> kept = cache.Find(key, "plan.doc");
  if (!kept) return std::nullopt;
  EXPECT_EQ(kept->ShownName(), "plan.doc");
  return kept->TakeDocumentXml();
}

// The main part of kConverted: what any accepted entry must give back.
const std::string kConvertedDocument = ReadParts(kConverted).at("word/document.xml");

TEST(ConversionCache, IsTheUsersAloneAndKeepsAConversionWhole) {
  const TempFolder home;
  const fs::path folder = home.Path() / "missing" / "fillprograms";
  // With umask 0, nothing the process would mask can narrow a mode, so a 0700 or 0600 seen later
  // was chosen by the cache and not inherited.
  const mode_t mask = ::umask(0);  // the most open umask: the modes are the cache's own
  ConversionCache cache(folder.string());
  const std::string key = ConversionCache::KeyFor("template", "LibreOffice 7");
  cache.Store(key, kConverted);
  ::umask(mask);

  // The parent did not exist before, so the cache made both levels, and each must be closed to
  // others.
  EXPECT_EQ(ModeOf(folder.parent_path()), 0700u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(cache.EntryPath(key)), 0600u);
  // The first listed name must be the entry itself; a leftover temporary file would otherwise be a
  // likely first name.
  EXPECT_EQ(fs::directory_iterator(folder)->path(), fs::path(cache.EntryPath(key)))
      << "a temporary file is left";
  // Found, the conversion is the template's package, opened (and checked) once.
  ConversionCache again(folder.string());
  // ArchivesOpened is a process-wide counter, so the difference counts only what this Find opened:
  // 1 means the checked archive is handed over rather than opened again.
  const uint64_t opened = docx::Package::ArchivesOpened();
  EXPECT_EQ(KeptDocument(again, key), kConvertedDocument);
  EXPECT_EQ(docx::Package::ArchivesOpened() - opened, 1u);
}

TEST(ConversionCache, KeyChangesWithTheTemplateAndWithLibreOffice) {
  const std::string key = ConversionCache::KeyFor("template", "LibreOffice 7.4.7.2");
  // Whatever the inputs' lengths, the key has a fixed length of 64 characters.
  EXPECT_EQ(key.size(), 64u);
  EXPECT_NE(ConversionCache::KeyFor("template.", "LibreOffice 7.4.7.2"), key);
  // Only the version string differs here, so a LibreOffice upgrade gives a new key.
  EXPECT_NE(ConversionCache::KeyFor("template", "LibreOffice 7.5.1.1"), key);
  // The pieces are not simply joined.
  EXPECT_NE(ConversionCache::KeyFor("etemplate", "LibreOffice 7.4.7.2"),
            ConversionCache::KeyFor("template", "LibreOffice 7.4.7.2e"));
}

TEST(ConversionCache, FolderThatIsNotTheUsersOwnIsNotUsed) {
  const TempFolder home;
  const fs::path elsewhere = home.Path() / "elsewhere";
  fs::create_directory(elsewhere);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"a link to another folder",
       [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p); }},
      {"a file", [](const fs::path& p) { WriteFileBytes(p, "x"); }},
      {"another user's folder",
       [](const fs::path& p) {
         fs::create_directory(p);
         // Handing a folder to uid 65534 needs root, which is why this case is skipped below for
         // other users.
         ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "another user's folder" && ::geteuid() != 0) continue;
    const fs::path folder = home.Path() / c.name;
    c.make(folder);
    ConversionCache cache(folder.string());
    const std::string key = ConversionCache::KeyFor("template", "LibreOffice 7");
    testing::internal::CaptureStderr();
    cache.Store(key, kConverted);
    const std::string note = testing::internal::GetCapturedStderr();
    // A refused folder is reported on stderr, and Store then writes nothing.
    EXPECT_NE(note.find("is not used"), std::string::npos) << c.name << ": " << note;
    EXPECT_FALSE(fs::exists(fs::path(cache.EntryPath(key)))) << c.name;
    // For the link case, this shows that nothing was written through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
  }
}

TEST(ConversionCache, OwnFolderOpenedToOthersIsClosedAgain) {
  const TempFolder home;
  const fs::path folder = home.Path() / "fillprograms";
  fs::create_directory(folder);
  // perms::all is 0777; Store must narrow the folder back to 0700 rather than refuse it.
  fs::permissions(folder, fs::perms::all);
  ConversionCache(folder.string()).Store(ConversionCache::KeyFor("t", "v"), kConverted);
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(ConversionCache, DamagedOrForeignEntryIsDiscardedWithANote) {
  const TempFolder home;
  const std::string key = ConversionCache::KeyFor("template", "LibreOffice 7");
  const std::string other = ConversionCache::KeyFor("another template", "LibreOffice 7");
  struct Case {
    const char* name;
    std::function<void(ConversionCache&)> spoil;
  };
  const std::vector<Case> cases = {
      {"cut short",
       [&](ConversionCache& cache) {
         const std::string bytes = ReadFileBytes(cache.EntryPath(key));
         WriteFileBytes(cache.EntryPath(key), bytes.substr(0, bytes.size() / 2));
       }},
      // Every part is checked, not only the main one that opening the package reads.
      {"a byte changed in its styles",
       [&](ConversionCache& cache) {
         const std::string bytes = ReadFileBytes(cache.EntryPath(key));
         // An entry is a header followed by the zip archive, which starts at its first "PK"; only
         // bytes after the header are changed, so the header itself stays valid.
         const size_t package = bytes.find("PK");
         WriteFileBytes(cache.EntryPath(key),
                        bytes.substr(0, package) +
                            WithPartByteChanged(bytes.substr(package), "word/styles.xml"));
       }},
      {"not a package",
       [&](ConversionCache& cache) {
         const std::string bytes = ReadFileBytes(cache.EntryPath(key));
         WriteFileBytes(cache.EntryPath(key), bytes.substr(0, bytes.find("PK")) + "PK garbage");
       }},
      {"another template's conversion",
       [&](ConversionCache& cache) {
         cache.Store(other, kConverted);
         // This is a whole, valid entry stored under a different key, so it must still be refused.
         fs::copy_file(cache.EntryPath(other), cache.EntryPath(key),
                       fs::copy_options::overwrite_existing);
       }},
      {"a link",
       [&](ConversionCache& cache) {
         cache.Store(other, kConverted);
         fs::remove(cache.EntryPath(key));
         // The link leads to a valid entry, yet it must be refused and removed.
         fs::create_symlink(cache.EntryPath(other), cache.EntryPath(key));
       }},
  };
  for (const Case& c : cases) {
    const fs::path folder = home.Path() / c.name;
    ConversionCache cache(folder.string());
    cache.Store(key, kConverted);
    c.spoil(cache);
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeptDocument(cache, key), std::nullopt) << c.name;
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_NE(note.find("converted again"), std::string::npos) << c.name << ": " << note;
    // symlink_status sees a link even when its target is gone, so this proves the refused entry
    // itself was deleted and not merely skipped.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache.EntryPath(key)))) << c.name;
    // Converted again, it is kept again.
    cache.Store(key, kConverted);
    EXPECT_EQ(KeptDocument(cache, key), kConvertedDocument) << c.name;
  }
}

TEST(ConversionCache, KeepsTheMostRecentWithinItsBounds) {
  const TempFolder home;
  struct Case {
    const char* name;
    docx::CacheBounds bounds;
    size_t kept;
  };
  // Each entry is taken as the package plus up to 100 bytes of header: twice this holds two
  // entries but not three.
  const uint64_t entrySize = kConverted.size() + 100;  // with its header
  const std::vector<Case> cases = {
      {"by count", {3, uint64_t{1} << 30}, 3},
      {"by size", {64, 2 * entrySize}, 2},
      {"the newest whatever its size", {64, 1}, 1},
  };
  for (const Case& c : cases) {
    const fs::path folder = home.Path() / c.name;
    ConversionCache cache(folder.string(), c.bounds);
    std::vector<std::string> keys;
    for (int i = 0; i < 5; ++i) {
      keys.push_back(ConversionCache::KeyFor(std::to_string(i), "v"));
      cache.Store(keys.back(), kConverted);
      // Each older than the next, whatever the clock's grain.
      for (size_t k = 0; k < keys.size(); ++k) {
        std::error_code gone;
        // After every Store, entry k of n is dated 10·(n−k) minutes back, so the newest is 10
        // minutes old and each older one is 10 minutes more. The error_code absorbs entries
        // already evicted.
        fs::last_write_time(
            cache.EntryPath(keys[k]),
            fs::file_time_type::clock::now() - std::chrono::minutes(10 * (keys.size() - k)), gone);
      }
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      // The newest c.kept survive: with five entries and kept 2, only entries 3 and 4 remain.
      EXPECT_EQ(fs::exists(cache.EntryPath(keys[i])), i >= keys.size() - c.kept)
          << c.name << ": entry " << i;
    }
  }
}

// An absolute XDG_CACHE_HOME is used as given; an empty or relative one falls back to
// $HOME/.cache; with neither set the result is empty.
TEST(ConversionCache, UserFolderFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  };
  const std::vector<Case> cases = {
      {"/x/cache", "/home/u", "/x/cache/fillprograms"},
      {"", "/home/u", "/home/u/.cache/fillprograms"},
      {"relative", "/home/u", "/home/u/.cache/fillprograms"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both variables are restored when the ScopedEnv objects leave scope at the end of each
    // iteration, so the cases do not leak into each other.
    const ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(ConversionCache::UserFolder(), c.folder) << c.xdg << " " << c.home;
  }
}

}  // namespace
}  // namespace testing_support
