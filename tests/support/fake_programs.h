// A program runner for tests: it starts nothing, keeps what it was asked to
// start and answers with the result it was given (by default, an exit with
// status 0). It is installed while it lives.
//
//   test::FakePrograms programs;
//   programs.refuse("No such file or directory");
//   EXPECT_EQ(xrun("sort a.txt"), -1);
//   EXPECT_EQ(programs.started()[0].args[0], "sort");
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace kex::test {

class FakePrograms final : public platform::ProgramRunner {
 public:
  FakePrograms();
  ~FakePrograms() override;
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  platform::ProgramResult run(const platform::ProgramStart& start) override;

  // Every start asked for, in order (refused ones too).
  const std::vector<platform::ProgramStart>& started() const { return started_; }
  // The result every start gets from now on.
  void answer(platform::ProgramResult result) { answer_ = std::move(result); }
  // Every start from now on is refused, for this reason.
  void refuse(std::string reason) {
    answer(platform::ProgramResult::notStarted(std::move(reason)));
  }

 private:
  std::vector<platform::ProgramStart> started_;
  platform::ProgramResult answer_ = platform::ProgramResult::exited(0);
  platform::ProgramRunner* previous_;
};

}  // namespace kex::test
