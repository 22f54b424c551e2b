/*
 * Scripted replies are taken from the front of their queues, and calls are recorded for the test
 * to inspect. Both key calls go through nextKey(), so they share one queue and one countdown.
 */
#include "support/scripted_ui.h"

namespace kex::ui {

void ScriptedUi::showStatus(std::string_view text) {
  if (window_open_) {
    // While the window is open, status text joins its texts, with a leading space.
    window_texts_.push_back(" " + std::string(text));
  } else {
    statuses_.emplace_back(text);
  }
}

std::optional<int> ScriptedUi::nextKey() {
  if (keys_.empty()) return std::nullopt;
  QueuedKey& next = keys_.front();
  // Only the front key counts down, so keys behind it wait. Queued with 3, it goes 3, 2, 1 over
  // two empty polls and arrives at the third.
  if (next.after_polls > 1) {
    --next.after_polls;
    return std::nullopt;
  }
  const int key = next.key;
  keys_.pop_front();
  return key;
}

std::optional<int> ScriptedUi::pollKey() {
  ++polls_;
  return nextKey();
}

std::optional<int> ScriptedUi::waitKey(std::chrono::milliseconds timeout) {
  waits_.push_back(timeout);
  return nextKey();
}

Answer ScriptedUi::defaultAnswer(const MessageBox& box) { return ui::defaultAnswer(box); }

Answer ScriptedUi::message(const MessageBox& box) {
  Answer a = defaultAnswer(box);
  if (!answers_.empty()) {
    a = answers_.front();
    answers_.pop_front();
  }
  MessageBox shown = box;
  // The record shows the caption in place of an empty title.
  if (shown.title.empty()) shown.title = caption_;
  messages_.push_back({std::move(shown), a});
  return a;
}

void ScriptedUi::openMessageWindow(std::string_view text) {
  window_open_ = true;
  window_texts_.emplace_back(text);
}

std::optional<PrinterChoice> ScriptedUi::printDialog() {
  ++print_dialogs_;
  if (printers_.empty()) return std::nullopt;
  PrinterChoice p = std::move(printers_.front());
  printers_.pop_front();
  return p;
}

bool ScriptedUi::printLines(const PrinterChoice&, const std::vector<std::string>& lines) {
  // After printerNotReady(2), two listings fail unrecorded and the third is kept.
  if (not_ready_prints_ > 0) {
    --not_ready_prints_;
    return false;
  }
  printed_.push_back(lines);
  return true;
}

bool ScriptedUi::openDocument(const std::string& path, std::string_view topic) {
  opened_.push_back(topic.empty() ? path : path + "#" + std::string(topic));
  return true;
}

}  // namespace kex::ui
