// A table file opened by another process: a child process opens it and
// holds it until the test releases it (or the object goes away), so that
// the test sees the real file locks another user of the suite would hold.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "table/dbf_file.h"

namespace kex::test {

class TableHeldElsewhere {
 public:
  // `append`: a text the other process appends once it holds the table.
  TableHeldElsewhere(const std::filesystem::path& path, table::OpenMode mode,
                     const char* append = nullptr) {
    int ready[2], done[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(done), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      char ok = 'y';
      try {
        table::DbfFile t = table::DbfFile::open(path, mode);
        if (append) t.append({Value(append)});
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(done[0], &c, 1);  // until the parent closes its end
      } catch (...) {
        ok = 'n';
        (void)!::write(ready[1], &ok, 1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << "the other process could not open the table";
    ::close(ready[0]);
  }
  TableHeldElsewhere(const TableHeldElsewhere&) = delete;
  TableHeldElsewhere& operator=(const TableHeldElsewhere&) = delete;
  ~TableHeldElsewhere() { release(); }

  // The other process closes the table and ends.
  void release() {
    if (pid_ <= 0) return;
    ::close(done_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
};

}  // namespace kex::test
