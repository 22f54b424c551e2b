// Any bytes as a DBF table (and, after a 0xFF 0xFF separator, as its memo
// file): the open gives kex::Error or a table whose every value, condition
// and index key reads without a fault, and which, when writable, takes an
// appended record, a changed one and an added field and reads back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "table/dbf_file.h"
#include "table/index.h"

namespace {

// The folder of this run's table files, removed when the run ends (libFuzzer
// ends by exit(), which runs the destructor); only a crash leaves it, beside
// its reproducer.
class RunFolder {
 public:
  RunFolder()
      : path_(std::filesystem::temp_directory_path() / ("fuzz_dbf_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& folder() {
  static const RunFolder dir;
  return dir.path();
}

void put(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kex::table;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find("\xFF\xFF");
  const std::string_view table = all.substr(0, cut);
  const std::string_view memo =
      cut == std::string_view::npos ? std::string_view() : all.substr(cut + 2);
  put(folder() / "t.dbf", table);
  put(folder() / "t.fpt", memo);
  put(folder() / "t.dbt", memo);
  try {
    DbfFile t = DbfFile::open(folder() / "t.dbf", OpenMode::kShared);
    std::vector<kex::Value> row;
    for (std::size_t i = 0; i < t.recordCount() && i < 64; ++i) {
      (void)t.isDeleted(i);
      try {
        t.read(i, row);
      } catch (const kex::Error&) {  // a damaged memo block
      }
    }
    if (!t.fields().empty()) {
      const Field& f = t.fields()[0];
      if (f.type != 'M' && f.type != 'G' && f.type != 'B') {
        const std::string cond = "NOT EMPTY(" + f.name + ")";
        try {
          (void)t.select(cond);
          Index idx(Expression::compile(f.name, t.fields()));
          idx.build(t.records());
        } catch (const kex::Error&) {  // a name the expression language does not take
        }
      }
    }
  } catch (const kex::Error&) {
  }
  try {
    DbfFile t = DbfFile::open(folder() / "t.dbf", OpenMode::kExclusive);
    if (t.writable()) {
      t.append({});
      if (t.recordCount() > 1) t.write(0, {});
      t.addField({"FUZZADDED", 'C', 3, 0});
      std::vector<kex::Value> row;
      for (std::size_t i = 0; i < t.recordCount() && i < 64; ++i) t.read(i, row);
    }
  } catch (const kex::Error&) {
  }
  return 0;
}
