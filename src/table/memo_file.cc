/*
 * Finds the memo file that belongs to a table, works out its format and block size once, and then
 * reads single memos by block number. openFor() settles the kind, the block size and the file
 * size, and read() relies on all three to locate a block and to check stored lengths before it
 * allocates or reads. Damage found on the way is thrown as an error that names the file and,
 * within read(), the block.
 */
#include "table/memo_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "base/error.h"
#include "base/latin1.h"
#include "table/table_messages.h"

namespace kex::table {

namespace {

// High byte first: 00 00 01 02 gives 258. p must point to at least 4 readable bytes, as for
// le32().
std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// A file in the table's folder whose name is the table's base name plus
// `ext`, letters compared without regard to case.
std::filesystem::path sibling(const std::filesystem::path& table, std::string_view ext) {
  // A bare file name has no parent path; its folder is then the current one.
  const std::filesystem::path dir = table.has_parent_path() ? table.parent_path() : ".";
  const std::string want = table.stem().string() + std::string(ext);
  std::error_code ec;
  // With the error code, a folder that cannot be opened yields no entries instead of throwing, and
  // the result is the empty path that stands for not found.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (equalsNoCase(entry.path().filename().string(), want)) return entry.path();
  }
  return {};
}

using namespace kex::literals;

[[noreturn]] void damagedMemo(const std::filesystem::path& p, std::uint32_t block) {
  throw Error(ErrorKind::kIo, msg::damagedMemo(p, block));
}

}  // namespace

MemoFile MemoFile::openFor(const std::filesystem::path& table, std::uint8_t version) {
  const bool foxpro = version == 0xF5 || version == 0xE5 || version == 0xFB || version == 0x30 ||
                      version == 0x31 || version == 0x32;
  std::filesystem::path p = sibling(table, foxpro ? ".fpt" : ".dbt");
  // The other extension is accepted as a fallback. The format then follows the file found: below,
  // the extension decides first and the version only tells the two .dbt kinds apart.
  if (p.empty()) p = sibling(table, foxpro ? ".dbt" : ".fpt");
  if (p.empty()) {
    throw Error(ErrorKind::kIo, msg::memoFileMissing(table));
  }
  MemoFile m;
  m.path_ = p;
  m.fd_ = platform::FileHandle(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (!m.fd_) platform::throwErrno("abrir", p);
  struct stat st;
  if (::fstat(m.fd_.get(), &st) != 0) platform::throwErrno("leer", p);
  m.size_ = static_cast<std::uint64_t>(st.st_size);
  unsigned char h[512] = {};
  // Both block size fields lie in these 512 bytes, so a shorter file is rejected before they are
  // used.
  if (m.size_ < 512 || !platform::readAt(m.fd_.get(), reinterpret_cast<char*>(h), 512, 0)) {
    throw Error(ErrorKind::kIo, msg::damagedMemo(p));
  }
  if (p.extension().string().size() == 4 && equalsNoCase(p.extension().string(), ".fpt")) {
    m.kind_ = Kind::kFpt;
    // Big-endian, unlike the .dbt field below: bytes 00 40 give blocks of 64 bytes.
    m.block_size_ = std::uint32_t{h[6]} << 8 | h[7];
  } else {
    m.kind_ = version == 0x8B || version == 0xCB ? Kind::kDbt4 : Kind::kDbt3;
    // Little-endian: bytes 00 02 give 512. The other .dbt kind keeps the member's default of 512.
    if (m.kind_ == Kind::kDbt4) m.block_size_ = std::uint32_t{h[20]} | std::uint32_t{h[21]} << 8;
    if (m.block_size_ == 0) m.block_size_ = 512;
  }
  // Only an .fpt file can still have 0 here. From now on the block size is not zero, so different
  // block numbers give different offsets in read().
  if (m.block_size_ == 0) m.block_size_ = 64;  // FoxPro's default
  return m;
}

std::string MemoFile::read(std::uint32_t block) const {
  if (block == 0) return {};
  // Widened before multiplying: block 10,000,000 of 512 bytes starts at 5,120,000,000, which does
  // not fit in 32 bits.
  const std::uint64_t start = std::uint64_t{block} * block_size_;
  if (start >= size_) damagedMemo(path_, block);
  const std::uint64_t avail = size_ - start;
  std::string out;
  if (kind_ == Kind::kFpt || kind_ == Kind::kDbt4) {
    unsigned char h[8];
    if (avail < 8 || !platform::readAt(fd_.get(), reinterpret_cast<char*>(h), 8,
                                       static_cast<long long>(start))) {
      damagedMemo(path_, block);
    }
    // The length is in bytes 4 to 7 of the block in both formats, but with opposite byte order.
    std::uint64_t len = kind_ == Kind::kFpt ? be32(h + 4) : le32(h + 4);
    if (kind_ == Kind::kDbt4) {
      if (h[0] != 0xFF || h[1] != 0xFF || h[2] != 0x08 || h[3] != 0x00 || len < 8) {
        damagedMemo(path_, block);
      }
      // A stored 13 means 5 bytes of text. The test for len < 8 above keeps this from wrapping
      // round.
      len -= 8;  // the stored length counts the block's own 8 bytes
    }
    // avail is at least 8 here, so the subtraction cannot wrap. The check comes before the resize,
    // so a damaged length cannot ask for more memory than the file has bytes.
    if (len > avail - 8) damagedMemo(path_, block);
    out.resize(static_cast<std::size_t>(len));
    if (!platform::readAt(fd_.get(), out.data(), out.size(), static_cast<long long>(start + 8))) {
      damagedMemo(path_, block);
    }
    return out;
  }
  // dBASE III: the text runs to the first 0x1A, in 512-byte blocks.
  char buf[512];
  std::uint64_t pos = start;
  // A memo with no end mark runs to the end of the file; the last piece may be shorter than 512
  // bytes.
  while (pos < size_) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, size_ - pos));
    if (!platform::readAt(fd_.get(), buf, n, static_cast<long long>(pos)))
      damagedMemo(path_, block);
    // When the mark is missing, end is buf + n and the whole piece is kept; otherwise the text
    // before the mark is added and the loop stops.
    const char* end = std::find(buf, buf + n, '\x1A');
    out.append(buf, static_cast<std::size_t>(end - buf));
    if (end != buf + n) break;
    pos += n;
  }
  return out;
}

}  // namespace kex::table
