// A test fixture that installs a ScriptedUi for the test and puts the
// previous adapter back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "runtime/environment.h"
#include "support/scripted_ui.h"

namespace kex::test {

class ScriptedUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<ui::ScriptedUi>();
    ui_ = scripted.get();
    previous_ = ui::install(std::move(scripted));
    environment() = Environment{};
  }
  void TearDown() override {
    ui::install(std::move(previous_));
    environment() = Environment{};
  }
  ui::ScriptedUi& ui() { return *ui_; }

 private:
  ui::ScriptedUi* ui_ = nullptr;
  std::unique_ptr<ui::Ui> previous_;
};

}  // namespace kex::test
