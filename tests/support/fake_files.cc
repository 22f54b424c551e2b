/*
 * Each call is recorded first, then checked against the stored refusal, and only then passed to
 * the system's files. Those are used directly, not through previous_, so a fake installed earlier
 * sees none of these calls.
 */
#include "support/fake_files.h"

namespace kex::test {

FakeFiles::FakeFiles() : previous_(platform::setWholeFiles(this)) {}

FakeFiles::~FakeFiles() { (void)platform::setWholeFiles(previous_); }

platform::FileRead FakeFiles::read(const std::filesystem::path& path) {
  reads_.push_back(path);
  if (read_failure_) return platform::FileRead::failed(*read_failure_);
  return platform::systemWholeFiles().read(path);
}

platform::FileWrite FakeFiles::write(const std::filesystem::path& path, std::string_view bytes) {
  writes_.push_back(path);
  if (write_failure_) return platform::FileWrite::failed(*write_failure_);
  return platform::systemWholeFiles().write(path, bytes);
}

platform::FileWrite FakeFiles::copy(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  // The source is recorded and checked before the destination: with reads refused, a copy adds one
  // read and no write.
  reads_.push_back(from);
  if (read_failure_) return platform::FileWrite::failed(*read_failure_);
  writes_.push_back(to);
  if (write_failure_) return platform::FileWrite::failed(*write_failure_);
  return platform::systemWholeFiles().copy(from, to);
}

}  // namespace kex::test
