/*
 * Loads a table's index from disk when the two still match, otherwise builds it from the rows, and
 * keeps index and table in step through later changes. A stamp of the table's size and
 * modification time, taken when the index is written, decides at the next open whether the stored
 * order can be used. Changes go first to a flag on disk, then to the table, then to the index in
 * memory. The index file itself is written anew only at closing, after the table is closed.
 */
#include "table/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_io.h"
#include "table/table_messages.h"

namespace kex::table {
namespace {

constexpr std::string_view kMagic = "KEXINDX1";
// Bytes before the key text: 8 magic + 4 flags + 8 size + 8 time + 4 row count + 4 key length + 1
// direction = 37.
constexpr std::size_t kFixedHeader = 37;
constexpr std::uint32_t kWriterOpen = 1;

// Compared for equality only, so a table whose time moves backwards counts as changed too.
struct Stamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
};

Stamp stampOf(const std::filesystem::path& table) {
  struct stat st {};
  if (::stat(table.c_str(), &st) != 0) platform::throwErrno("leer", table);
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Appends the low `bytes` bytes of v, lowest first, whatever the machine's byte order: put(out,
// 0x0102, 4) appends 02 01 00 00.
void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The inverse of put(). It does no bounds check, so callers must first make sure that at + bytes
// lies within `in`. The cast through unsigned char keeps bytes from 0x80 up from being
// sign-extended over the higher bits.
std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  }
  return v;
}

// The order of the puts is the file layout, and readFresh() reads the same fields back at fixed
// offsets: a change here needs the same change there. The flags are written as 0, which is what
// clears the writer's mark once the new file is in place.
std::string serialize(const Index& index, const Stamp& stamp) {
  const Index::Stored stored = index.stored();
  const std::string& key = index.key().text();
  std::string out(kMagic);
  put(out, 0, 4);
  put(out, stamp.size, 8);
  put(out, static_cast<std::uint64_t>(stamp.mtime_ns), 8);
  put(out, stored.lengths.size(), 4);
  put(out, key.size(), 4);
  out += index.descending() ? '\1' : '\0';
  out += key;
  // 8 bytes per row: 4 for its key length and 4 for its entry in the key order.
  out.reserve(out.size() + 8 * stored.lengths.size() + stored.keys.size());
  for (const std::uint32_t len : stored.lengths) put(out, len, 4);
  for (const std::uint32_t row : stored.order) put(out, row, 4);
  out += stored.keys;
  return out;
}

// What a fresh index file holds for this table and key, or none when it is
// missing, stale or unreadable. An index of another key throws.
std::optional<Index::Stored> readFresh(const std::filesystem::path& file, std::string_view key,
                                       const Stamp& stamp, std::size_t rows) {
  const platform::FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st {};
  // The fixed header must be there in full, because the fields below are read at offsets up to 36
  // without further checks.
  if (::fstat(fd.get(), &st) != 0 || st.st_size < static_cast<off_t>(kFixedHeader)) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  if (!platform::readAt(fd.get(), bytes.data(), bytes.size(), 0)) return std::nullopt;
  if (std::string_view(bytes).substr(0, 8) != kMagic) return std::nullopt;
  const std::size_t n = get(bytes, 28, 4);
  const std::size_t k = get(bytes, 32, 4);
  // k comes from the file, so it is checked before the key text is cut out.
  if (kFixedHeader + k > bytes.size()) return std::nullopt;
  const std::string_view stored_key = std::string_view(bytes).substr(kFixedHeader, k);
  // Tested before freshness: a stale file of another key throws as well, and is not overwritten
  // with an index for this key.
  if (!equalsNoCase(trim(stored_key), trim(key))) {
    throw Error(ErrorKind::kArgument,
                msg::indexOfAnotherKey(platform::displayName(file), stored_key));
  }
  const bool fresh = (get(bytes, 8, 4) & kWriterOpen) == 0 && get(bytes, 12, 8) == stamp.size &&
                     static_cast<std::int64_t>(get(bytes, 20, 8)) == stamp.mtime_ns && n == rows;
  // Where the key bytes start, after both 4-byte tables. With k = 10 and n = 3 that is 37 + 10 +
  // 24 = 71.
  const std::size_t tables = kFixedHeader + k + 8 * n;
  // Past this point n equals the table's row count and both tables lie within the bytes read, so
  // the loop below stays in range. Whether the lengths and row numbers agree with the key bytes is
  // left to Index::restore().
  if (!fresh || tables > bytes.size()) return std::nullopt;
  Index::Stored out;
  out.lengths.resize(n);
  out.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.lengths[i] = static_cast<std::uint32_t>(get(bytes, kFixedHeader + k + 4 * i, 4));
    out.order[i] = static_cast<std::uint32_t>(get(bytes, kFixedHeader + k + 4 * (n + i), 4));
  }
  out.keys = bytes.substr(tables);
  return out;
}

// The content goes to a temporary file and takes the place of `file` at commit(), so an exception
// before that leaves the old index file as it was.
void writeIndexFile(const std::filesystem::path& file, const Index& index, const Stamp& stamp) {
  platform::TempFile out(file);
  out.write(serialize(index, stamp));
  out.commit();
}

}  // namespace

std::filesystem::path IndexedTable::indexPathOf(const std::filesystem::path& table) {
  std::filesystem::path out = table;
  return out.replace_extension(".kix");
}

IndexedTable::IndexedTable(DbfFile table, Index index, std::filesystem::path file)
    : table_(std::move(table)), index_(std::move(index)), file_(std::move(file)) {}

IndexedTable IndexedTable::open(const std::filesystem::path& table,
                                const std::filesystem::path& index_file,
                                std::string_view key_expression, OpenMode mode) {
  DbfFile t = DbfFile::open(table, mode);
  Index index(Expression::compile(key_expression, t.fields()));
  // Taken before the rows are read: if the table changes during a build, the index is saved with
  // the earlier stamp and does not match at the next open.
  const Stamp stamp = stampOf(table);
  // Outside the try below, so that the error for an index of another key reaches the caller
  // instead of leading to a rebuild.
  std::optional<Index::Stored> stored =
      readFresh(index_file, key_expression, stamp, t.recordCount());
  bool restored = false;
  if (stored) {
    try {
      // restore() checks the parts before it changes any member, and build() replaces all the
      // rows' data, so a failed attempt leaves nothing behind.
      index.restore(std::move(*stored));
      restored = true;
    } catch (const Error&) {
      restored = false;  // inconsistent: rebuilt below
    }
  }
  if (!restored) {
    index.build(t.records());
    // Without write access the built index serves this object from memory and the file on disk
    // stays as it is.
    if (mode == OpenMode::kExclusive || t.writable()) writeIndexFile(index_file, index, stamp);
  }
  return IndexedTable(std::move(t), std::move(index), index_file);
}

void IndexedTable::rebuild(const std::filesystem::path& table,
                           const std::filesystem::path& index_file,
                           std::string_view key_expression) {
  DbfFile t = DbfFile::open(table, OpenMode::kShared);
  Index index(Expression::compile(key_expression, t.fields()));
  index.build(t.records());
  writeIndexFile(index_file, index, stampOf(table));
}

// Before the first change the flag goes to disk, so that a crash between
// here and close() leaves the index known stale.
void IndexedTable::markChanging() {
  // The mark is written once; it holds until close() replaces the index file.
  if (changed_) return;
  const platform::FileHandle fd(::open(file_.c_str(), O_RDWR | O_CLOEXEC));
  if (fd) {
    std::string flags;
    put(flags, kWriterOpen, 4);
    // Overwrites just the 4 flag bytes at offset 8, in place. The sync that follows must come
    // before the caller touches the table.
    platform::writeAll(fd.get(), flags, 8, file_);
    ::fdatasync(fd.get());
  }
  changed_ = true;
}

void IndexedTable::append(const std::vector<Value>& values) {
  markChanging();
  table_.append(values);
  // The new row is the last one, and its number is known only after the append: with 5 records now
  // in the table it is 4.
  const std::size_t row = table_.recordCount() - 1;
  index_.insert(static_cast<std::uint32_t>(row), table_.record(row));
}

void IndexedTable::replace(std::size_t record, std::size_t field, const Value& value) {
  markChanging();
  table_.replace(record, field, value);
  // update() finds the row's old position through the key bytes the index still holds, so it works
  // although the table already has the new value.
  index_.update(static_cast<std::uint32_t>(record), table_.record(record));
}

void IndexedTable::zap() {
  markChanging();
  table_.zap();
  // Row numbers start again from 0, so the index is built anew from what the table now holds.
  index_.build(table_.records());
}

void IndexedTable::close() {
  if (!table_.isOpen()) return;
  // Copied because the path is needed for the stamp after the table is closed.
  const std::filesystem::path table_path = table_.path();
  table_.close();
  if (changed_) {
    // The stamp must follow table_.close(), so that it covers what closing may still write; a
    // stamp taken earlier could make a correct index look stale. changed_ is cleared only once the
    // file has been written.
    writeIndexFile(file_, index_, stampOf(table_path));
    changed_ = false;
  }
}

IndexedTable::~IndexedTable() {
  try {
    close();
  } catch (const Error&) {
    // The flag stays on disk: the index is rebuilt at the next open.
  }
}

}  // namespace kex::table
