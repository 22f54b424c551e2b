// Whole files for tests: reads and writes go to the real files, unless the
// test told the fake to refuse them; then the file is not touched and the
// caller gets the failure given. It keeps the paths it was asked for (a
// copy is a read of its source and a write of its destination) and is
// installed while it lives.
//
//   test::FakeFiles files;
//   files.refuseWrites({ErrorKind::kIo, "No queda lugar en el disco"});
//   EXPECT_EQ(WriteFileFromString("a.txt", "abc"), 0);
//   EXPECT_EQ(files.writes().size(), 1u);
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/whole_file.h"

namespace kex::test {

class FakeFiles final : public platform::WholeFiles {
 public:
  FakeFiles();
  ~FakeFiles() override;
  FakeFiles(const FakeFiles&) = delete;
  FakeFiles& operator=(const FakeFiles&) = delete;

  platform::FileRead read(const std::filesystem::path& path) override;
  platform::FileWrite write(const std::filesystem::path& path, std::string_view bytes) override;
  platform::FileWrite copy(const std::filesystem::path& from,
                           const std::filesystem::path& to) override;

  // Every read (write) from now on fails with `failure`.
  void refuseReads(platform::FileFailure failure) { read_failure_ = std::move(failure); }
  void refuseWrites(platform::FileFailure failure) { write_failure_ = std::move(failure); }

  // The paths asked for, in order (refused ones too).
  const std::vector<std::filesystem::path>& reads() const { return reads_; }
  const std::vector<std::filesystem::path>& writes() const { return writes_; }

 private:
  std::optional<platform::FileFailure> read_failure_;
  std::optional<platform::FileFailure> write_failure_;
  std::vector<std::filesystem::path> reads_;
  std::vector<std::filesystem::path> writes_;
  platform::WholeFiles* previous_;
};

}  // namespace kex::test
