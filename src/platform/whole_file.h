// Whole files, behind one seam: the rest of the library reads a file into
// one text and writes one text as a file here, so that a test can make a
// read or a write fail by installing files of its own.
//
//   const FileRead in = kex::platform::readWholeFile(path);
//   if (!in.ok()) report(in.failure.reason);   // "No existe el archivo ..."
//   const FileWrite out = kex::platform::writeWholeFile(path, *in.bytes);
//
// A file is never written in place: the new content goes to a temporary in
// the same folder (a TempFile, file_io.h), is flushed to disk and renamed
// over the old file, so a write that fails half-way (a full disk, a killed
// program, a late error at the close) leaves the old file whole. A replaced
// file keeps its permissions where the file system can hold them (where it
// cannot, the new file's are never wider); a symbolic link
// at the path is followed, so that the file it names gets the new content
// and the link stays. Other names of a hard-linked file keep the old content.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kex::platform {

// Why a whole-file read or write failed: the kind the error handler would
// act on, and the reason in Spanish (Latin-1), naming the file.
struct FileFailure {
  ErrorKind kind = ErrorKind::kIo;
  std::string reason;
};

struct [[nodiscard]] FileRead {
  std::optional<std::string> bytes;  // the content, byte for byte; none on a failure
  FileFailure failure;               // why there are no bytes

  static FileRead of(std::string bytes) { return {std::move(bytes), {}}; }
  static FileRead failed(FileFailure failure) { return {std::nullopt, std::move(failure)}; }
  bool ok() const { return bytes.has_value(); }
};

struct [[nodiscard]] FileWrite {
  std::optional<FileFailure> failure;  // none: the new content is in place

  static FileWrite done() { return {}; }
  static FileWrite failed(FileFailure failure) { return {std::move(failure)}; }
  bool ok() const { return !failure.has_value(); }
};

class WholeFiles {
 public:
  virtual ~WholeFiles() = default;
  // The content of a regular file; a missing file, a folder or another kind
  // of file, or one that cannot be read, is a failure.
  virtual FileRead read(const std::filesystem::path& path) = 0;
  // Replaces the file's content with `bytes` as said at the top; on a
  // failure the old file is untouched.
  virtual FileWrite write(const std::filesystem::path& path, std::string_view bytes) = 0;
};

// The process's whole files: the system's, unless a test installed others.
WholeFiles& wholeFiles();
// Installs `files` (nullptr: the system's again) and returns the ones they
// replace, so that a test can put them back.
WholeFiles* setWholeFiles(WholeFiles* files);
// The system's, whatever is installed: for a test's files to pass on to.
WholeFiles& systemWholeFiles();

inline FileRead readWholeFile(const std::filesystem::path& path) { return wholeFiles().read(path); }
inline FileWrite writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  return wholeFiles().write(path, bytes);
}

}  // namespace kex::platform
