#include "docx/compound_file.h"

#include <cstdint>
#include <vector>

namespace docx {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kEntrySize = 128;
// Word writes a few dozen directory entries; far more is no template.
constexpr size_t kMaxEntries = size_t{1} << 16;

uint32_t Le32(std::string_view bytes, size_t at) {
  if (at + 4 > bytes.size()) return kNoStream;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint16_t Le16(std::string_view bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {}

  bool ReadHeader() {
    if (file_.size() < 512 ||
        file_.substr(0, 8) != std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
      return false;
    const uint16_t shift = Le16(file_, 0x1E);
    if (shift != 9 && shift != 12) return false;
    sectorSize_ = size_t{1} << shift;
    // The header fills the first sector; a cut last sector still counts.
    sectors_ = (file_.size() + sectorSize_ - 1) / sectorSize_ - 1;
    if (sectors_ == 0 || sectors_ > kLastRegularSector) return false;
    return ReadFatLocations();
  }

  // The directory's entries, read along its chain.
  std::optional<std::string> Directory() const {
    std::string directory;
    std::vector<bool> seen(sectors_, false);
    for (uint32_t sector = Le32(file_, 0x30); sector != kEndOfChain; sector = Next(sector)) {
      if (sector >= sectors_ || seen[sector]) return std::nullopt;
      seen[sector] = true;
      directory.append(Sector(sector));
      directory.resize(directory.size() + sectorSize_ - Sector(sector).size(), '\0');
      if (directory.size() / kEntrySize > kMaxEntries) return std::nullopt;
    }
    return directory;
  }

 private:
  std::string_view Sector(uint32_t sector) const {
    const size_t at = (size_t{sector} + 1) * sectorSize_;
    return at < file_.size() ? file_.substr(at, sectorSize_) : std::string_view();
  }

  // The sector after this one in its chain, as the FAT says; kNoStream when the FAT cannot say.
  uint32_t Next(uint32_t sector) const {
    const size_t perSector = sectorSize_ / 4;
    const size_t fatIndex = sector / perSector;
    if (fatIndex >= fat_.size()) return kNoStream;
    return Le32(Sector(fat_[fatIndex]), (sector % perSector) * 4);
  }

  // Where the FAT's sectors are: the header's list, then the DIFAT chain.
  bool ReadFatLocations() {
    const uint32_t fatSectors = Le32(file_, 0x2C);
    if (fatSectors > sectors_) return false;
    const auto add = [&](uint32_t sector) {
      if (fat_.size() >= fatSectors || sector > kLastRegularSector) return;
      if (sector < sectors_) fat_.push_back(sector);
    };
    for (size_t i = 0; i < kHeaderDifatEntries; ++i) add(Le32(file_, 0x4C + 4 * i));
    std::vector<bool> seen(sectors_, false);
    const size_t perSector = sectorSize_ / 4 - 1;
    for (uint32_t difat = Le32(file_, 0x44); difat < sectors_ && fat_.size() < fatSectors;
         difat = Le32(Sector(difat), perSector * 4)) {
      if (seen[difat]) return false;
      seen[difat] = true;
      for (size_t i = 0; i < perSector; ++i) add(Le32(Sector(difat), 4 * i));
    }
    return !fat_.empty();
  }

  std::string_view file_;
  size_t sectorSize_ = 512;
  size_t sectors_ = 0;
  std::vector<uint32_t> fat_;  // the FAT's sectors in order
};

std::string EntryName(std::string_view entry) {
  const size_t length = Le16(entry, 0x40);
  std::string name;
  for (size_t at = 0; at + 2 <= length && at < 64; at += 2) {
    const uint16_t c = Le16(entry, at);
    if (c == 0) break;
    name += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return name;
}

}  // namespace

std::optional<std::vector<std::string>> CompoundFileRootNames(std::string_view file) {
  CompoundFile compound(file);
  if (!compound.ReadHeader()) return std::nullopt;
  const std::optional<std::string> directory = compound.Directory();
  if (!directory || directory->size() < kEntrySize) return std::nullopt;
  const size_t entries = directory->size() / kEntrySize;
  const auto entry = [&](uint32_t id) {
    return std::string_view(*directory).substr(size_t{id} * kEntrySize, kEntrySize);
  };
  constexpr char kRootStorage = 5;
  if (entry(0)[0x42] != kRootStorage) return std::nullopt;

  // The root's children form a tree through their left and right siblings.
  std::vector<std::string> names;
  std::vector<bool> seen(entries, false);
  seen[0] = true;
  std::vector<uint32_t> pending{Le32(entry(0), 0x4C)};
  while (!pending.empty()) {
    const uint32_t id = pending.back();
    pending.pop_back();
    if (id == kNoStream) continue;
    if (id >= entries || seen[id]) return std::nullopt;
    seen[id] = true;
    names.push_back(EntryName(entry(id)));
    pending.push_back(Le32(entry(id), 0x44));
    pending.push_back(Le32(entry(id), 0x48));
  }
  return names;
}

}  // namespace docx
