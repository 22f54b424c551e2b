/*
 * Reads and changes a table file through a copy of it in memory. The state keeps the parsed
 * layout, the header and record bytes, and the locked descriptor; reading decodes fields straight
 * from the bytes, and a change encodes new ones and puts them both in the file and in the copy. In
 * shared mode a change to records is made under a one-byte lock that keeps writers apart, while
 * changes to the whole table need exclusive mode. Record and field numbers count from 0 in calls
 * and from 1 in messages.
 */
#include "table/dbf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/file_messages.h"
#include "table/dbf_format.h"
#include "table/field_type.h"
#include "table/memo_file.h"
#include "table/table_messages.h"

namespace kex::table {

using namespace kex::literals;

namespace {

// The byte that shared-mode writers lock while they change the file (an
// open-file-description record lock, beyond any data).
constexpr off_t kWriteLockByte = 0x7FFFFFFE;

// A field that holds its text in the record (C), in the table's charset.
bool isText(char t) {
  const FieldType* type = fieldType(t);
  return type && type->value_kind == 'C' && !type->memo;
}

}  // namespace

// Between calls, data holds header_length + record_count * record_length bytes, without the file's
// end-of-file byte. The pointer arithmetic below depends on it, so layout and data have to change
// together.
struct DbfFile::State : RowSource {
  // One record of the table as a RowAccessor.
  class View final : public RowAccessor {
   public:
    explicit View(const State* s) : s_(s) {}
    // The pointer goes into State::data, so a reload or an append, which may move those bytes,
    // leaves it stale until the view is set on a record again.
    void at(const char* record) { rec_ = record; }
    std::string_view text(std::size_t c) const override;
    double number(std::size_t c) const override;
    Date date(std::size_t c) const override;
    bool logical(std::size_t c) const override;
    DateTime dateTime(std::size_t c) const override;

   private:
    const State* s_;
    const char* rec_ = nullptr;
    // One buffer per column, so that converted texts of two columns can be in use at once; a text
    // lasts until the same column is read again.
    mutable std::vector<std::string> scratch_;
  };

  std::filesystem::path path;
  OpenMode mode = OpenMode::kShared;
  bool writable = true;
  platform::FileHandle fd;
  dbf::Layout layout;
  std::string data;  // header and records as in the file
  // Set by open when the layout has memo fields; reading such a field uses it without a further
  // test.
  std::optional<MemoFile> memo;
  View view{this};

  std::size_t rowCount() const override { return layout.record_count; }
  const RowAccessor& row(std::size_t i) override {
    view.at(recordPtr(i));
    return view;
  }

  const char* recordPtr(std::size_t i) const {
    // The range check for record numbers. Several callers use this method for the check alone and
    // ignore the pointer.
    if (i >= layout.record_count) {
      throw Error(ErrorKind::kArgument, msg::recordOutside(i + 1, path));
    }
    return data.data() + layout.header_length + i * layout.record_length;
  }
  const char* fieldPtr(const char* rec, std::size_t c) const { return rec + layout.offsets[c]; }
  std::size_t width(std::size_t c) const {
    return static_cast<std::size_t>(layout.fields[c].width);
  }
  // The same offset serves for the file and for data. With a header of 97 bytes and records of 21,
  // record 2 starts at 97 + 2 * 21 = 139.
  long long recordOffset(std::size_t i) const {
    return static_cast<long long>(layout.header_length + i * layout.record_length);
  }

  void load();
  void requireWritable() const;
  void requireExclusive(const char* what) const;
  std::string encodeRecord(const std::vector<Value>& values, char flag) const;
  // A field given a value is no longer null (Visual FoxPro's _NullFlags).
  void clearNullBit(std::size_t record, std::size_t field);
  void writeCountToDisk();
  // Appends whole encoded records (n of them) after the last one.
  void appendRecords(std::string records, std::size_t n);
};

std::string_view DbfFile::State::View::text(std::size_t c) const {
  const Field& f = s_->layout.fields[c];
  const char* p = s_->fieldPtr(rec_, c);
  // Sized for all columns at once: growing the vector later would move the strings and break views
  // already handed out.
  if (scratch_.size() < s_->layout.fields.size()) scratch_.resize(s_->layout.fields.size());
  if (f.type == 'C') {
    // A Latin-1 field needs no conversion, so the view points directly into the record, at full
    // width with its padding blanks.
    if (s_->layout.charset == dbf::Charset::kLatin1) return {p, s_->width(c)};
    std::string& out = scratch_[c];
    out.assign(p, s_->width(c));
    dbf::toLatin1(s_->layout.charset, out.data(), out.size());
    return out;
  }
  if (f.type == 'M' || f.type == 'G' || f.type == 'B') {
    std::string& out = scratch_[c];
    out = s_->memo->read(dbf::decodeMemoBlock(p, s_->width(c)));
    // Only M holds text in the table's charset; the bytes of the other two types are returned as
    // stored.
    if (f.type == 'M') dbf::toLatin1(s_->layout.charset, out.data(), out.size());
    return out;
  }
  return {};
}

double DbfFile::State::View::number(std::size_t c) const {
  const Field& f = s_->layout.fields[c];
  return dbf::decodeBinaryNumber(f.type, s_->fieldPtr(rec_, c), s_->width(c), f.decimals);
}

Date DbfFile::State::View::date(std::size_t c) const {
  const char* p = s_->fieldPtr(rec_, c);
  if (s_->layout.fields[c].type == 'T') return dbf::decodeDateTime(p).date();
  return dbf::decodeDate(p);
}

bool DbfFile::State::View::logical(std::size_t c) const {
  return dbf::decodeLogical(*s_->fieldPtr(rec_, c));
}

DateTime DbfFile::State::View::dateTime(std::size_t c) const {
  const char* p = s_->fieldPtr(rec_, c);
  if (s_->layout.fields[c].type == 'T') return dbf::decodeDateTime(p);
  return DateTime(dbf::decodeDate(p), 0, 0, 0);
}

namespace {

// Holds the shared-mode writers' lock for one change; waits a little for
// another writer's change to end.
class WriteGuard {
 public:
  // In exclusive mode needed is false and fd_ becomes -1, which turns both the locking and the
  // unlocking into nothing.
  WriteGuard(int fd, bool needed, const std::filesystem::path& path) : fd_(needed ? fd : -1) {
    if (fd_ < 0) return;
    for (int attempt = 0;; ++attempt) {
      if (lock(F_WRLCK)) return;
      // Only EAGAIN and EACCES mean that someone else holds the lock; another error gives up at
      // once. With 50 pauses of 10 ms a busy table is reported after about half a second.
      if ((errno != EAGAIN && errno != EACCES) || attempt == 50) {
        throw Error(ErrorKind::kRecordInUse, msg::recordInUse(path));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~WriteGuard() {
    if (fd_ >= 0) lock(F_UNLCK);
  }
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

 private:
  bool lock(short type) {
    // The braces clear the whole structure; F_OFD_SETLK requires l_pid to be 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWriteLockByte;
    fl.l_len = 1;
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  int fd_;
};

}  // namespace

// Reads into local variables and assigns the members only at the end, so a failed reload leaves
// the table as it was.
void DbfFile::State::load() {
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) platform::throwErrno("leer", path);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The header first (its length field is 16 bits), so that a file that is
  // no table is refused before its bulk is read.
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, 0x10000)), '\0');
  if (!platform::readAt(fd.get(), bytes.data(), bytes.size(), 0))
    platform::throwErrno("leer", path);
  dbf::Layout next = dbf::parseHeader(bytes, size, platform::displayName(path));
  const std::size_t have = bytes.size();
  // Sizes the buffer to header and records exactly. With a header of 97 and 3 records of 21 that
  // is 160 bytes: a file of 161, already read whole above, loses its last byte here. A larger
  // table has the part after the first 64 KB read next.
  bytes.resize(next.header_length + std::size_t{next.record_count} * next.record_length);
  if (bytes.size() > have && !platform::readAt(fd.get(), bytes.data() + have, bytes.size() - have,
                                               static_cast<long long>(have))) {
    platform::throwErrno("leer", path);
  }
  layout = std::move(next);
  data = std::move(bytes);
}

void DbfFile::State::requireWritable() const {
  if (writable) return;
  // Tables with memo fields are opened for reading only, so they get a message of their own
  // instead of the one about access rights.
  throw Error(layout.has_memo ? ErrorKind::kArgument : ErrorKind::kAccessDenied,
              layout.has_memo ? msg::memoTableReadOnly(path) : platform::msg::accessDenied(path));
}

void DbfFile::State::requireExclusive(const char* what) const {
  requireWritable();
  if (mode == OpenMode::kExclusive) return;
  throw Error(ErrorKind::kArgument, msg::needsExclusive(what, path));
}

// Builds a whole record: the deletion flag, then each field at its offset over a background of
// blanks. Fields beyond the end of values are encoded from an empty Value, so a short list is
// allowed.
std::string DbfFile::State::encodeRecord(const std::vector<Value>& values, char flag) const {
  std::string rec(layout.record_length, ' ');
  rec[0] = flag;
  // Every field gets a value, so none is null; blanks there would set bits.
  std::memset(rec.data() + layout.null_flags_offset, 0, layout.null_flags_width);
  static const Value kLeftOut;
  for (std::size_t c = 0; c < layout.fields.size(); ++c) {
    const Field& f = layout.fields[c];
    char* dst = rec.data() + layout.offsets[c];
    dbf::encodeValue(f, c < values.size() ? values[c] : kLeftOut, dst);
    // Done after encoding and in place, so the text keeps the field's width.
    if (isText(f.type)) dbf::fromLatin1(layout.charset, dst, width(c));
  }
  return rec;
}

// Rewrites the first 8 bytes of the header, which hold the update date and the record count. The
// count is taken from layout, so callers set it there first.
void DbfFile::State::writeCountToDisk() {
  char h[8];
  std::memcpy(h, data.data(), 8);
  dbf::putUpdateDate(platform::today(), h);
  dbf::putRecordCount(layout.record_count, h);
  std::memcpy(data.data(), h, 8);
  platform::writeAll(fd.get(), std::string_view(h, 8), 0, path);
}

DbfFile::DbfFile() = default;
DbfFile::DbfFile(std::unique_ptr<State> s) : state_(std::move(s)) {}
DbfFile::DbfFile(DbfFile&&) noexcept = default;
DbfFile& DbfFile::operator=(DbfFile&&) noexcept = default;
DbfFile::~DbfFile() = default;

// A closed or moved-from table has no state; going through here turns its use into an Error
// instead of a null access.
DbfFile::State& DbfFile::state() const {
  if (!state_) throw Error(ErrorKind::kArgument, msg::noOpenTable());
  return *state_;
}

DbfFile DbfFile::open(const std::filesystem::path& path, OpenMode mode) {
  auto s = std::make_unique<State>();
  s->path = path;
  s->mode = mode;
  s->fd = platform::FileHandle(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  // A file that may not be written is still opened for reading, and later changes are refused by
  // requireWritable. Other errors, such as a missing file, are not retried.
  if (!s->fd && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    s->fd = platform::FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    s->writable = false;
  }
  if (!s->fd) platform::throwErrno("abrir", path);
  struct stat st;
  // A directory can be opened for reading, so it is turned away explicitly, with errno set for the
  // message.
  if (::fstat(s->fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    platform::throwErrno("abrir", path);
  }
  // The lock is taken before the first read, so that the contents are not loaded while another
  // opener holds the table exclusively. It stays with the descriptor until the table is closed.
  const bool locked = mode == OpenMode::kExclusive ? platform::tryLockExclusive(s->fd.get())
                                                   : platform::tryLockShared(s->fd.get());
  if (!locked) platform::throwInUse(path);
  s->load();
  if (s->layout.has_memo) {
    s->memo = MemoFile::openFor(path, s->layout.version);
    s->writable = false;
  }
  return DbfFile(std::move(s));
}

DbfFile DbfFile::create(const std::filesystem::path& path, std::vector<Field> fields) {
  validateFields(fields);
  if (fields.empty()) throw Error(ErrorKind::kArgument, msg::needsAField());
  // Comes before the replacement, which would otherwise pull an existing table away from those who
  // have it open.
  platform::ensureNotInUse(path);
  auto s = std::make_unique<State>();
  s->path = path;
  s->mode = OpenMode::kExclusive;
  s->layout = dbf::layoutFor(fields);
  dbf::appendHeader(s->layout, s->data);
  // The end-of-file byte goes to the file only; data keeps just the header, as the table has no
  // records yet.
  s->fd = platform::TempFile::replaceLocked(path, s->data + dbf::kEndOfFile);
  return DbfFile(std::move(s));
}

bool DbfFile::isOpen() const { return state_ != nullptr; }
const std::filesystem::path& DbfFile::path() const { return state().path; }
OpenMode DbfFile::mode() const { return state().mode; }
bool DbfFile::writable() const { return state().writable; }
const std::vector<Field>& DbfFile::fields() const { return state().layout.fields; }
std::optional<std::size_t> DbfFile::fieldIndex(std::string_view name) const {
  return findField(fields(), name);
}
std::size_t DbfFile::recordCount() const { return state().layout.record_count; }

void DbfFile::refresh() {
  State& s = state();
  s.load();
}

bool DbfFile::isDeleted(std::size_t record) const {
  return *state().recordPtr(record) == dbf::kDeleted;
}

void DbfFile::read(std::size_t record, std::vector<Value>& out) const {
  State& s = state();
  const std::size_t n = s.layout.fields.size();
  out.resize(n);
  // value sets the shared view each time, so an accessor obtained earlier from record() moves to
  // this record.
  for (std::size_t c = 0; c < n; ++c) out[c] = value(record, c);
}

Value DbfFile::value(std::size_t record, std::size_t field) const {
  State& s = state();
  if (field >= s.layout.fields.size()) {
    throw Error(ErrorKind::kArgument, msg::fieldOutside(field + 1));
  }
  s.view.at(s.recordPtr(record));
  switch (valueKind(s.layout.fields[field])) {
    case 'C':
      return Value(s.view.text(field));
    case 'N':
      return Value(s.view.number(field));
    case 'D':
      return Value(s.view.date(field));
    case 'T':
      return Value(s.view.dateTime(field));
    default:
      return Value(s.view.logical(field));
  }
}

// There is one view per table, and the reference returned is to it. After record(0), a call of
// value(5, 1) makes the first reference read record 5; copy what is needed before reading on.
const RowAccessor& DbfFile::record(std::size_t record) const {
  State& s = state();
  s.view.at(s.recordPtr(record));
  return s.view;
}

RowSource& DbfFile::records() { return state(); }

std::vector<std::uint32_t> DbfFile::select(const Expression& condition) const {
  State& s = state();
  // A condition is compiled against a list of fields, so it is accepted only when that list equals
  // this table's.
  if (condition.schema() != s.layout.fields) {
    throw Error(ErrorKind::kArgument, msg::conditionOfAnotherTable(condition.text(), s.path));
  }
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.layout.record_count; ++i) {
    const char* rec = s.recordPtr(i);
    if (*rec == dbf::kDeleted) continue;
    s.view.at(rec);
    if (condition.test(s.view)) out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

std::vector<std::uint32_t> DbfFile::select(std::string_view condition) const {
  // A blank condition chooses every record not marked as deleted, without compiling anything.
  if (trim(condition).empty()) {
    State& s = state();
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.layout.record_count; ++i) {
      if (*s.recordPtr(i) != dbf::kDeleted) out.push_back(static_cast<std::uint32_t>(i));
    }
    return out;
  }
  return select(Expression::compileCondition(condition, fields()));
}

void DbfFile::State::appendRecords(std::string records, std::size_t n) {
  if (n == 0) return;
  // Taken before the count is looked at, so that no other shared writer can append between the
  // check and the write.
  WriteGuard guard(fd.get(), mode == OpenMode::kShared, path);
  if (mode == OpenMode::kShared) {
    // Another process may have appended since we read the file.
    char h[8];
    // Bytes 4 to 7 of the header are the record count. If they differ from the copy, the whole
    // file is loaded again, and the new records go after those of the other process.
    if (platform::readAt(fd.get(), h, 8, 0) && std::memcmp(h + 4, data.data() + 4, 4) != 0) load();
  }
  const std::size_t count = layout.record_count;
  // The header's record count has 32 bits; a total above 0xFFFFFFFF could not be stored.
  if (count + n > 0xFFFFFFFFu) {
    throw Error(ErrorKind::kFormatLimit, msg::tooManyRecords());
  }
  records.push_back(dbf::kEndOfFile);
  // Records and end-of-file byte first, then the count: a failure between
  // the two leaves a table that simply lacks the new records.
  platform::writeAll(fd.get(), records, recordOffset(count), path);
  // The end-of-file byte must not get into data. With 3 records of 21 bytes after a header of 97,
  // appending 2 writes 43 bytes at offset 160, over the old end-of-file byte, and adds 42 to data.
  records.pop_back();
  data.append(records);
  layout.record_count = static_cast<std::uint32_t>(count + n);
  writeCountToDisk();
}

void DbfFile::append(const std::vector<Value>& values) {
  State& s = state();
  s.requireWritable();
  s.appendRecords(s.encodeRecord(values, dbf::kValid), 1);
}

// Reads fixed-width lines, one record per line, and encodes them all before anything is written: a
// line that fails leaves the table unchanged, with its number added to the message. Returns how
// many records were added.
std::size_t DbfFile::appendFromText(const std::filesystem::path& text_file) {
  State& s = state();
  s.requireWritable();
  platform::FileHandle in(::open(text_file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) platform::throwErrno("abrir", text_file);
  struct stat st;
  if (::fstat(in.get(), &st) != 0) platform::throwErrno("leer", text_file);
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  if (!platform::readAt(in.get(), text.data(), text.size(), 0))
    platform::throwErrno("leer", text_file);
  if (!text.empty() && text.back() == dbf::kEndOfFile) text.pop_back();

  std::string records;
  std::size_t n = 0;
  std::vector<Value> values(s.layout.fields.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // The start of the next line is fixed before the "\r" is cut off. For "ab\r\ncd" the first
    // line ends at 2 and the next starts at 4; the last line needs no line break. An empty line
    // still makes a record.
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > at && text[end - 1] == '\r') --end;
    std::string_view line(text.data() + at, end - at);
    for (std::size_t c = 0; c < s.layout.fields.size(); ++c) {
      const Field& f = s.layout.fields[c];
      const std::size_t w = s.width(c);
      // Cuts the next field off the line. With widths 5 and 3, "Ana  12" gives "Ana  " and "12";
      // once the line is used up, the remaining fields get an empty part.
      const std::string_view part = line.substr(0, std::min(w, line.size()));
      line.remove_prefix(part.size());
      switch (valueKind(f)) {
        case 'C':
          values[c] = Value(part);
          break;
        case 'N':
          values[c] = part.empty() ? Value() : Value(dbf::decodeNumber(part.data(), part.size()));
          break;
        case 'D':
          // A date takes 8 characters, so a part cut short by the end of the line becomes an empty
          // date and is not decoded.
          values[c] = Value(part.size() == 8 ? dbf::decodeDate(part.data()) : Date());
          break;
        case 'L':
          values[c] = Value(!part.empty() && dbf::decodeLogical(part[0]));
          break;
        default:
          values[c] = Value();
      }
    }
    try {
      records += s.encodeRecord(values, dbf::kValid);
    } catch (const Error& e) {
      throw Error(e.kind(), std::string(e.what()) + msg::atLine(n + 1, text_file));
    }
    ++n;
    at = next;
  }
  // One call for all records, so they are written under a single lock and the count is updated
  // once.
  s.appendRecords(std::move(records), n);
  return n;
}

void DbfFile::write(std::size_t record, const std::vector<Value>& values) {
  State& s = state();
  s.requireWritable();
  const char* old = s.recordPtr(record);
  // The old flag is passed on, so rewriting a deleted record leaves it deleted. Encoding comes
  // before the lock and the write: a value that is refused changes nothing.
  const std::string rec = s.encodeRecord(values, *old);
  WriteGuard guard(s.fd.get(), s.mode == OpenMode::kShared, s.path);
  platform::writeAll(s.fd.get(), rec, s.recordOffset(record), s.path);
  // Follows the write to the file, so that a failed write leaves the copy in memory as it was.
  std::memcpy(s.data.data() + s.recordOffset(record), rec.data(), rec.size());
}

void DbfFile::replace(std::size_t record, std::size_t field, const Value& value) {
  State& s = state();
  s.requireWritable();
  // Called for its range check; the offset is worked out below.
  s.recordPtr(record);
  if (field >= s.layout.fields.size()) {
    throw Error(ErrorKind::kArgument, msg::fieldOutside(field + 1));
  }
  const Field& f = s.layout.fields[field];
  std::string bytes(s.width(field), ' ');
  dbf::encodeValue(f, value, bytes.data());
  if (isText(f.type)) dbf::fromLatin1(s.layout.charset, bytes.data(), bytes.size());
  const long long at = s.recordOffset(record) + static_cast<long long>(s.layout.offsets[field]);
  WriteGuard guard(s.fd.get(), s.mode == OpenMode::kShared, s.path);
  platform::writeAll(s.fd.get(), bytes, at, s.path);
  std::memcpy(s.data.data() + at, bytes.data(), bytes.size());
  // Runs while guard is still held, so the field and its null bit change under the same lock.
  s.clearNullBit(record, field);
}

// Bit 10 is in byte 10 / 8 = 1 with mask 1 << 2 = 4, so flags of 5 become 1. A field without a
// null bit has -1 and is left alone, and nothing is written when the bit is already clear.
void DbfFile::State::clearNullBit(std::size_t record, std::size_t field) {
  const int bit = field < layout.null_bits.size() ? layout.null_bits[field] : -1;
  if (bit < 0 || static_cast<std::size_t>(bit / 8) >= layout.null_flags_width) return;
  const auto at = static_cast<std::size_t>(recordOffset(record)) + layout.null_flags_offset +
                  static_cast<std::size_t>(bit / 8);
  const char mask = static_cast<char>(1 << (bit % 8));
  if ((data[at] & mask) == 0) return;
  const char flags = static_cast<char>(data[at] & ~mask);
  platform::writeAll(fd.get(), std::string_view(&flags, 1), static_cast<long long>(at), path);
  data[at] = flags;
}

// Changes only the flag byte of the record; its fields and the record count stay, so the mark can
// be taken back.
void DbfFile::setDeleted(std::size_t record, bool deleted) {
  State& s = state();
  s.requireWritable();
  s.recordPtr(record);
  const char flag = deleted ? dbf::kDeleted : dbf::kValid;
  WriteGuard guard(s.fd.get(), s.mode == OpenMode::kShared, s.path);
  platform::writeAll(s.fd.get(), std::string_view(&flag, 1), s.recordOffset(record), s.path);
  s.data[static_cast<std::size_t>(s.recordOffset(record))] = flag;
}

void DbfFile::zap() {
  State& s = state();
  s.requireExclusive("ZAP");
  // Count first, so that every step leaves a readable table.
  s.layout.record_count = 0;
  s.writeCountToDisk();
  // Cuts off the records together with the old end-of-file byte, which is why a new one is written
  // right after the header.
  if (::ftruncate(s.fd.get(), static_cast<off_t>(s.layout.header_length)) != 0) {
    platform::throwErrno("vaciar", s.path);
  }
  platform::writeAll(s.fd.get(), std::string_view(&dbf::kEndOfFile, 1),
                     static_cast<long long>(s.layout.header_length), s.path);
  s.data.resize(s.layout.header_length);
}

// Changes the structure by building the complete new file in memory and putting it in place of the
// old one. Deletion flags and record order are kept, so record numbers stay valid.
void DbfFile::addField(Field field) {
  State& s = state();
  s.requireExclusive("Agregar campo");
  std::vector<Field> one{field};
  validateFields(one);
  if (findField(s.layout.fields, one[0].name)) {
    throw Error(ErrorKind::kArgument, msg::field(one[0].name, msg::repeatedName()));
  }
  std::vector<Field> all = s.layout.fields;
  all.push_back(one[0]);
  const std::uint8_t v = s.layout.version;
  // Versions 0x30 to 0x32 are Visual FoxPro tables; the flag carries that on to the new layout.
  dbf::Layout next = dbf::layoutFor(all, v == 0x30 || v == 0x31 || v == 0x32);
  // The field bytes are copied below without conversion, so the new header has to name the same
  // code page and charset.
  next.code_page = s.layout.code_page;
  next.charset = s.layout.charset;
  next.record_count = s.layout.record_count;

  std::string out;
  out.reserve(next.header_length + std::size_t{next.record_count} * next.record_length + 1);
  dbf::appendHeader(next, out);
  // The new field's bytes in every record. The old records are copied field
  // by field: a hidden column (Visual FoxPro's _NullFlags) or slack after the
  // last field is not carried over, so the old record length says nothing
  // about the new one.
  const Field& added = next.fields.back();
  std::string empty(static_cast<std::size_t>(added.width), ' ');
  dbf::encodeValue(added, Value::emptyOfKind(valueKind(added)), empty.data());
  for (std::size_t i = 0; i < s.layout.record_count; ++i) {
    const char* rec = s.recordPtr(i);
    out.push_back(rec[0]);
    for (std::size_t c = 0; c < s.layout.fields.size(); ++c) {
      out.append(s.fieldPtr(rec, c), s.width(c));
    }
    out.append(empty);
  }
  const std::size_t data_size = out.size();
  out.push_back(dbf::kEndOfFile);

  // The members change only after this has succeeded; if it throws, the table is still on its old
  // descriptor, layout and data.
  platform::FileHandle fd = platform::TempFile::replaceLocked(s.path, out);
  out.resize(data_size);
  s.fd = std::move(fd);  // closing the old descriptor drops the lock on the old file
  s.layout = std::move(next);
  s.data = std::move(out);
}

// Dropping the state closes the descriptor and with it releases the lock. Closing twice does no
// harm.
void DbfFile::close() { state_.reset(); }

}  // namespace kex::table
