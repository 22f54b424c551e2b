/*
 * Starts are recorded by copy before the answer returns; one answer serves every start until it is
 * replaced.
 */
#include "support/fake_programs.h"

namespace kex::test {

FakePrograms::FakePrograms() : previous_(platform::setProgramRunner(this)) {}

FakePrograms::~FakePrograms() { (void)platform::setProgramRunner(previous_); }

platform::ProgramResult FakePrograms::run(const platform::ProgramStart& start) {
  started_.push_back(start);
  return answer_;
}

}  // namespace kex::test
