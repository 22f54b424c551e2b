#include "worktable/ole2_compound_file.h"

#include <cstdint>
#include <vector>

#include "worktable/record_stream.h"

namespace kex::worktable {
namespace {

constexpr std::size_t kSector = 512;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kMiniStreamCutoff = 4096;
constexpr std::size_t kHeaderFatSlots = 109;
constexpr std::size_t kEntriesPerSector = kSector / 4;

std::size_t sectorsFor(std::size_t bytes) { return (bytes + kSector - 1) / kSector; }

void directoryEntry(RecordStream& d, std::string_view name, std::uint8_t type,
                    std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  const std::size_t at = d.size();
  for (char ch : name) d.u16(static_cast<std::uint8_t>(ch));  // UTF-16LE
  if (!name.empty()) d.u16(0);
  while (d.size() < at + 64) d.u8(0);
  d.u16(static_cast<std::uint16_t>(name.empty() ? 0 : (name.size() + 1) * 2));
  d.u8(type);
  d.u8(type == 0 ? 0 : 1);  // black
  d.u32(kNoStream);         // left sibling
  d.u32(kNoStream);         // right sibling
  d.u32(child);
  while (d.size() < at + 116) d.u8(0);  // CLSID, state bits, timestamps
  d.u32(start);
  d.u32(size);
  d.u32(0);
}

}  // namespace

void writeCompoundFile(OutputFile& out, std::string_view name, std::string_view stream) {
  const std::size_t stream_size = std::max(stream.size(), kMiniStreamCutoff);
  const std::size_t stream_sectors = sectorsFor(stream_size);

  // The FAT must cover every sector, its own and the DIFAT's included.
  std::size_t fat_sectors = 1;
  std::size_t difat_sectors = 0;
  for (;;) {
    const std::size_t total = stream_sectors + 1 + fat_sectors + difat_sectors;
    const std::size_t need_fat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
    const std::size_t need_difat =
        need_fat > kHeaderFatSlots
            ? (need_fat - kHeaderFatSlots + kEntriesPerSector - 2) / (kEntriesPerSector - 1)
            : 0;
    if (need_fat == fat_sectors && need_difat == difat_sectors) break;
    fat_sectors = need_fat;
    difat_sectors = need_difat;
  }
  // The directory and the FAT come first, so that the header's own 109 FAT
  // slots cover the directory sector: readers that never follow the DIFAT
  // still find the stream.
  const std::uint32_t dir_sector = 0;
  const std::uint32_t first_fat = 1;
  const auto first_difat = static_cast<std::uint32_t>(first_fat + fat_sectors);
  const auto first_stream = static_cast<std::uint32_t>(first_difat + difat_sectors);

  RecordStream h;
  h.raw(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  for (int i = 0; i < 16; ++i) h.u8(0);  // CLSID
  h.u16(0x003E);
  h.u16(3);
  h.u16(0xFFFE);
  h.u16(9);  // 512-byte sectors
  h.u16(6);  // 64-byte mini sectors
  for (int i = 0; i < 6; ++i) h.u8(0);
  h.u32(0);  // directory sectors (0 in version 3)
  h.u32(static_cast<std::uint32_t>(fat_sectors));
  h.u32(dir_sector);
  h.u32(0);  // transaction
  h.u32(static_cast<std::uint32_t>(kMiniStreamCutoff));
  h.u32(kEndOfChain);  // no mini FAT
  h.u32(0);
  h.u32(difat_sectors ? first_difat : kEndOfChain);
  h.u32(static_cast<std::uint32_t>(difat_sectors));
  for (std::size_t i = 0; i < kHeaderFatSlots; ++i) {
    h.u32(i < fat_sectors ? static_cast<std::uint32_t>(first_fat + i) : kFree);
  }
  out.write(h.bytes());

  RecordStream d;
  directoryEntry(d, "Root Entry", 5, 1, kEndOfChain, 0);
  directoryEntry(d, name, 2, kNoStream, first_stream, static_cast<std::uint32_t>(stream_size));
  directoryEntry(d, "", 0, kNoStream, 0, 0);
  directoryEntry(d, "", 0, kNoStream, 0, 0);
  out.write(d.bytes());

  RecordStream fat;
  fat.u32(kEndOfChain);  // the directory
  for (std::size_t k = 0; k < fat_sectors; ++k) fat.u32(kFatSector);
  for (std::size_t k = 0; k < difat_sectors; ++k) fat.u32(kDifatSector);
  for (std::size_t k = 0; k < stream_sectors; ++k) {
    fat.u32(k + 1 < stream_sectors ? static_cast<std::uint32_t>(first_stream + k + 1)
                                   : kEndOfChain);
  }
  while (fat.size() < fat_sectors * kSector) fat.u32(kFree);
  out.write(fat.bytes());

  // DIFAT sectors: 127 more FAT sector numbers each, then the next one.
  std::size_t next_fat = kHeaderFatSlots;
  for (std::size_t s = 0; s < difat_sectors; ++s) {
    RecordStream x;
    for (std::size_t i = 0; i < kEntriesPerSector - 1; ++i, ++next_fat) {
      x.u32(next_fat < fat_sectors ? static_cast<std::uint32_t>(first_fat + next_fat) : kFree);
    }
    x.u32(s + 1 < difat_sectors ? static_cast<std::uint32_t>(first_difat + s + 1) : kEndOfChain);
    out.write(x.bytes());
  }
  out.write(stream);
  const std::size_t pad = stream_sectors * kSector - stream.size();
  out.write(std::string(pad, '\0'));
}

}  // namespace kex::worktable
