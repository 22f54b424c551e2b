// A user interface driven by a script, for tests: key presses and answers
// are queued beforehand, and everything shown is recorded.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "runtime/ui.h"

namespace kex::ui {

class ScriptedUi : public Ui {
 public:
  explicit ScriptedUi(std::string caption = "Korvane") : caption_(std::move(caption)) {}

  // Keys that pollKey/waitKey hand out, in order. A key queued with
  // pressKeyAfterPolls(n, key) shows up only at the n-th poll from now
  // (counting from 1), so a test can press Esc "in the middle" of a run.
  // A wait for a key counts as a poll and returns at once.
  void pressKey(int key) { keys_.push_back({0, key}); }
  void pressKeyAfterPolls(int polls, int key) { keys_.push_back({polls, key}); }
  // Answers of the next message boxes, in order; without one, a box gets its
  // default button.
  void answer(Answer a) { answers_.push_back(a); }
  // The printer choice of the next print dialogs; without one it is cancelled.
  void choosePrinter(PrinterChoice p) { printers_.push_back(std::move(p)); }
  // The answers of the next choice questions, in order (none: cancelled);
  // without one queued, a question is cancelled.
  void answerChoice(std::optional<std::string> text) { choices_.push_back(std::move(text)); }
  // The rows the next pickRow calls pick (none: Esc); without one queued,
  // Esc.
  void pickRowAnswer(std::optional<std::size_t> row) { picks_.push_back(row); }
  // Each editor opened calls its F4 hook this many times, and records what
  // the hook typed.
  void pressF4InEditor(int times) { f4_presses_ = times; }
  const std::vector<EditRequest>& edits() const { return edits_; }
  const std::vector<std::string>& typedInEditor() const { return typed_; }
  // The prompts of askKey, which hands out the queued keys.
  const std::vector<std::string>& keyPrompts() const { return key_prompts_; }
  // The questions asked, in order.
  const std::vector<ChoiceRequest>& choiceRequests() const { return choice_requests_; }
  // The next `count` listings find the printer not ready.
  void printerNotReady(int count) { not_ready_prints_ = count; }
  void setCaption(std::string caption) { caption_ = std::move(caption); }
  // As a console without a terminal: no key will ever come.
  void setKeyboard(bool present) { keyboard_ = present; }

  struct Shown {
    MessageBox box;
    Answer answer;
  };
  const std::vector<std::string>& statuses() const { return statuses_; }
  const std::vector<Shown>& messages() const { return messages_; }
  const std::vector<std::string>& messageWindowTexts() const { return window_texts_; }
  const std::vector<BrowseRequest>& browses() const { return browses_; }
  // Each printed listing with its lines (a listing the printer was not
  // ready for is not among them).
  const std::vector<std::vector<std::string>>& printed() const { return printed_; }
  const std::vector<std::string>& opened() const { return opened_; }
  int polls() const { return polls_; }
  // How often the print dialog was shown.
  int printDialogs() const { return print_dialogs_; }
  // The timeout of every waitKey call, in order.
  const std::vector<std::chrono::milliseconds>& waits() const { return waits_; }

  void showStatus(std::string_view text) override;
  std::optional<int> pollKey() override;
  std::optional<int> waitKey(std::chrono::milliseconds timeout) override;
  Answer message(const MessageBox& box) override;
  std::string activeCaption() const override { return caption_; }
  bool hasKeyboard() const override { return keyboard_; }
  void openMessageWindow(std::string_view text) override;
  void closeMessageWindow() override { window_open_ = false; }
  bool messageWindowOpen() const override { return window_open_; }
  void browse(const BrowseRequest& request) override { browses_.push_back(request); }
  std::optional<PrinterChoice> printDialog() override;
  bool printLines(const PrinterChoice& printer, const std::vector<std::string>& lines) override;
  bool openDocument(const std::string& path, std::string_view topic) override;
  std::optional<std::size_t> pickRow(const BrowseRequest& request) override {
    browses_.push_back(request);
    if (picks_.empty()) return std::nullopt;
    const auto row = picks_.front();
    picks_.pop_front();
    return row;
  }
  std::optional<int> askKey(std::string_view prompt) override {
    key_prompts_.emplace_back(prompt);
    return pollKey();
  }
  bool editFile(const EditRequest& request) override {
    edits_.push_back(request);
    for (int i = 0; i < f4_presses_ && request.on_f4; ++i) {
      if (auto text = request.on_f4()) typed_.push_back(*text);
    }
    return true;
  }
  std::optional<std::string> choose(const ChoiceRequest& request) override {
    choice_requests_.push_back(request);
    if (choices_.empty()) return std::nullopt;
    auto answer = std::move(choices_.front());
    choices_.pop_front();
    return answer;
  }

  // The answer a box gets when nothing is queued: its default button.
  static Answer defaultAnswer(const MessageBox& box);

 private:
  std::optional<int> nextKey();

  struct QueuedKey {
    int after_polls;
    int key;
  };
  std::string caption_;
  std::deque<QueuedKey> keys_;
  std::deque<Answer> answers_;
  std::deque<PrinterChoice> printers_;
  std::vector<std::string> statuses_;
  std::vector<Shown> messages_;
  std::vector<std::string> window_texts_;
  std::vector<BrowseRequest> browses_;
  std::vector<std::vector<std::string>> printed_;
  std::vector<std::string> opened_;
  std::deque<std::optional<std::string>> choices_;
  std::deque<std::optional<std::size_t>> picks_;
  int f4_presses_ = 0;
  std::vector<EditRequest> edits_;
  std::vector<std::string> typed_;
  std::vector<std::string> key_prompts_;
  std::vector<ChoiceRequest> choice_requests_;
  bool window_open_ = false;
  bool keyboard_ = true;
  std::vector<std::chrono::milliseconds> waits_;
  int polls_ = 0;
  int not_ready_prints_ = 0;
  int print_dialogs_ = 0;
};

}  // namespace kex::ui
