// File handling shared by the table files, the export writers and the
// whole-file writes: an owned descriptor, whole-file replacement through a
// temporary file in the destination folder, table locks, and errno turned
// into kex::Error.
//
//   kex::platform::TempFile out("malos5.xls");   // a file without a name beside it
//   out.write(bytes);                             // kIo on a short write, disk full...
//   out.commit();                                 // named ".malos5.xls.XXXXXX", renamed
//                                                 // over malos5.xls
//   // leaving the scope without commit() drops the temporary file
//
// The temporary has no name until the commit (Linux O_TMPFILE), so a writer
// killed before it leaves nothing. Where the file system cannot make such a
// file it is named ".malos5.xls.XXXXXX" from the start and kept locked; the
// next TempFile for the same target removes such files that no live writer
// holds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kex::platform {

// The path as a Latin-1 text, for messages.
std::string displayName(const std::filesystem::path& path);
// kex::Error for a failed system call on `path` (errno taken as it is;
// `what` the action, "leer", "escribir"...): ENOENT kIo "No existe el
// archivo", EACCES/EPERM/EROFS kAccessDenied, EWOULDBLOCK kFileInUse,
// anything else kIo "No se pudo <what> <path>: <reason>" (file_messages.h).
Error errnoError(std::string_view what, const std::filesystem::path& path);
// Throws errnoError(what, path).
[[noreturn]] void throwErrno(std::string_view what, const std::filesystem::path& path);
// kex::Error(kFileInUse) "El archivo está en uso: <path>", for a lock that
// another open holds.
[[noreturn]] void throwInUse(const std::filesystem::path& path);

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& o) noexcept : fd_(o.release()) {}
  FileHandle& operator=(FileHandle&& o) noexcept;
  ~FileHandle() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// Writes all bytes at `offset` (or at the current position when offset < 0);
// throws kIo naming `path` otherwise.
void writeAll(int fd, std::string_view bytes, long long offset, const std::filesystem::path& path);
// Reads exactly `n` bytes at `offset`; false at a short read.
[[nodiscard]] bool readAt(int fd, char* dst, std::size_t n, long long offset);

// Table locks on an open descriptor (flock: per open file, so two opens of
// one file conflict also inside one process). false when another open holds
// a conflicting lock.
[[nodiscard]] bool tryLockShared(int fd);
[[nodiscard]] bool tryLockExclusive(int fd);
void unlock(int fd);
// Throws kFileInUse when another open of an existing file at `path` holds a
// table lock, so that a writer does not replace a table under its user.
void ensureNotInUse(const std::filesystem::path& path);

// Removes the hidden temporaries (".<name>.XXXXXX") that a writer of
// `target` killed before its rename left in the target's folder: regular
// files of this user with that name pattern that no live writer holds
// locked. Every TempFile for the target runs it first; a write that does
// not go through a TempFile runs it itself.
void removeStaleTemporaries(const std::filesystem::path& target);

class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  int fd() const { return fd_.get(); }
  void write(std::string_view bytes);
  // Flushes the temporary file to disk, renames it over the target and
  // closes it (so a failed close is reported with the new file already in
  // place; the descriptor stays open until the rename so that the temporary
  // stays locked). The flush comes first
  // because a file system may commit the rename before the data: after a
  // crash the target would then be empty or short. So a crash leaves the old
  // file or the whole new one; the folder itself is not flushed, so which
  // of the two is not certain until the system writes it out.
  void commit();
  // As commit(), but hands back the descriptor, still open (and still
  // holding any lock taken on it).
  FileHandle commitKeepOpen();
  // As commit(), but the temporary is also closed before the rename (a copy
  // of its descriptor, so that it stays locked): a file system that reports
  // a late write error only at a close (NFS, FUSE) then stops the rename, and
  // a failure always leaves the old file.
  void commitClosedFirst();
  // Writes `bytes` as the whole new file under an exclusive table lock taken
  // before the rename, so that nobody opens the new file before its owner:
  // commitKeepOpen() of a locked file.
  static FileHandle replaceLocked(const std::filesystem::path& target, std::string_view bytes);

 private:
  void flushToDisk();
  void closeACopy();
  // Links a file without a name into the folder under a temporary name.
  void giveName();
  void renameOverTarget();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  FileHandle fd_;
  bool done_ = false;
};

}  // namespace kex::platform
