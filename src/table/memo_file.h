// Memo files beside a DBF table, read only: dBASE III/IV ".dbt" (512-byte
// blocks; dBASE III text ends at 0x1A, dBASE IV blocks start FF FF 08 00
// and a length) and FoxPro ".fpt" (block size in the header, each block a
// big-endian type and length before its bytes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_io.h"

namespace kex::table {

class MemoFile {
 public:
  // The memo file of `table` (same base name, ".fpt" or ".dbt" in any
  // letter case; FoxPro's first for the FoxPro versions); kIo when missing.
  static MemoFile openFor(const std::filesystem::path& table, std::uint8_t version);

  // The bytes of block `block` (0: no memo, empty). kIo when the block lies
  // outside the file or its length does not fit.
  std::string read(std::uint32_t block) const;

 private:
  enum class Kind { kDbt3, kDbt4, kFpt };
  std::filesystem::path path_;
  platform::FileHandle fd_;
  Kind kind_ = Kind::kDbt3;
  std::uint64_t size_ = 0;
  std::uint32_t block_size_ = 512;
};

}  // namespace kex::table
