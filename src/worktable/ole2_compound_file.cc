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

void directoryEntry(RecordStream& d, std::string_view name, std::uint8_t type, std::uint32_t child,
                    std::uint32_t start, std::uint32_t size) {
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

// Where each part of the file lies, in sectors.
struct Layout {
  std::size_t stream_size = 0;  // padded to the mini-stream cutoff
  std::size_t stream_sectors = 0;
  std::size_t fat_sectors = 1;
  std::size_t difat_sectors = 0;
  // The directory and the FAT come first, so that the header's own 109 FAT
  // slots cover the directory sector: readers that never follow the DIFAT
  // still find the stream.
  static constexpr std::uint32_t kDirSector = 0;
  static constexpr std::uint32_t kFirstFat = 1;
  std::uint32_t firstDifat() const { return static_cast<std::uint32_t>(kFirstFat + fat_sectors); }
  std::uint32_t firstStream() const {
    return static_cast<std::uint32_t>(firstDifat() + difat_sectors);
  }
};

Layout layoutFor(std::size_t stream_bytes) {
  Layout l;
  l.stream_size = std::max(stream_bytes, kMiniStreamCutoff);
  l.stream_sectors = sectorsFor(l.stream_size);
  // The FAT must cover every sector, its own and the DIFAT's included.
  for (;;) {
    const std::size_t total = l.stream_sectors + 1 + l.fat_sectors + l.difat_sectors;
    const std::size_t need_fat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
    const std::size_t need_difat =
        need_fat > kHeaderFatSlots
            ? (need_fat - kHeaderFatSlots + kEntriesPerSector - 2) / (kEntriesPerSector - 1)
            : 0;
    if (need_fat == l.fat_sectors && need_difat == l.difat_sectors) return l;
    l.fat_sectors = need_fat;
    l.difat_sectors = need_difat;
  }
}

std::string header(const Layout& l) {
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
  h.u32(static_cast<std::uint32_t>(l.fat_sectors));
  h.u32(Layout::kDirSector);
  h.u32(0);  // transaction
  h.u32(static_cast<std::uint32_t>(kMiniStreamCutoff));
  h.u32(kEndOfChain);  // no mini FAT
  h.u32(0);
  h.u32(l.difat_sectors ? l.firstDifat() : kEndOfChain);
  h.u32(static_cast<std::uint32_t>(l.difat_sectors));
  for (std::size_t i = 0; i < kHeaderFatSlots; ++i) {
    h.u32(i < l.fat_sectors ? static_cast<std::uint32_t>(Layout::kFirstFat + i) : kFree);
  }
  return std::move(h.bytes());
}

// The root entry, the stream's entry and two empty ones: one sector.
std::string directory(const Layout& l, std::string_view name) {
  RecordStream d;
  directoryEntry(d, "Root Entry", 5, 1, kEndOfChain, 0);
  directoryEntry(d, name, 2, kNoStream, l.firstStream(), static_cast<std::uint32_t>(l.stream_size));
  directoryEntry(d, "", 0, kNoStream, 0, 0);
  directoryEntry(d, "", 0, kNoStream, 0, 0);
  return std::move(d.bytes());
}

std::string fat(const Layout& l) {
  RecordStream f;
  f.u32(kEndOfChain);  // the directory
  for (std::size_t k = 0; k < l.fat_sectors; ++k) f.u32(kFatSector);
  for (std::size_t k = 0; k < l.difat_sectors; ++k) f.u32(kDifatSector);
  for (std::size_t k = 0; k < l.stream_sectors; ++k) {
    f.u32(k + 1 < l.stream_sectors ? static_cast<std::uint32_t>(l.firstStream() + k + 1)
                                   : kEndOfChain);
  }
  while (f.size() < l.fat_sectors * kSector) f.u32(kFree);
  return std::move(f.bytes());
}

// DIFAT sectors: 127 more FAT sector numbers each, then the next one.
std::string difat(const Layout& l) {
  RecordStream x;
  std::size_t next_fat = kHeaderFatSlots;
  for (std::size_t s = 0; s < l.difat_sectors; ++s) {
    for (std::size_t i = 0; i < kEntriesPerSector - 1; ++i, ++next_fat) {
      x.u32(next_fat < l.fat_sectors ? static_cast<std::uint32_t>(Layout::kFirstFat + next_fat)
                                     : kFree);
    }
    x.u32(s + 1 < l.difat_sectors ? static_cast<std::uint32_t>(l.firstDifat() + s + 1)
                                  : kEndOfChain);
  }
  return std::move(x.bytes());
}

}  // namespace

void writeCompoundFile(OutputFile& out, std::string_view name, std::string_view stream) {
  const Layout l = layoutFor(stream.size());
  out.write(header(l));
  out.write(directory(l, name));
  out.write(fat(l));
  out.write(difat(l));
  out.write(stream);
  out.write(std::string(l.stream_sectors * kSector - stream.size(), '\0'));
}

}  // namespace kex::worktable
