/*
 * Finds the help file in the working folder and opens it at the current topic, which
 * HelpTopicScope objects swap in and restore.
 */
#include "runtime/help.h"

#include <system_error>

#include "base/latin1.h"
#include "runtime/ui.h"

namespace kex {

namespace {
std::string_view& topic() {
  static std::string_view current = kHelpTopic;
  return current;
}
}  // namespace

std::string_view helpTopic() { return topic(); }

// Only the view is stored, so the topic's characters must outlive the scope; nested scopes must
// end in reverse order.
HelpTopicScope::HelpTopicScope(std::string_view t) : previous_(topic()) { topic() = t; }
HelpTopicScope::~HelpTopicScope() { topic() = previous_; }

std::optional<std::filesystem::path> helpFile() {
  std::error_code ec;
  const std::filesystem::path exact(kHelpFile);
  if (std::filesystem::is_regular_file(exact, ec)) {
    return std::filesystem::absolute(exact, ec).lexically_normal();
  }
  // The exact name was tried first; this scan takes the first entry that differs only in case.
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    if (equalsNoCase(entry.path().filename().string(), kHelpFile) && entry.is_regular_file(ec)) {
      return std::filesystem::absolute(entry.path(), ec).lexically_normal();
    }
  }
  return std::nullopt;
}

bool HL2(int key_code) {
  if (key_code != 7 && key_code != 8) return false;
  const std::optional<std::filesystem::path> file = helpFile();
  if (!file) return false;
  return ui::current().openDocument(file->string(), helpTopic());
}

bool helpKey() { return HL2(kHelpKeyCode); }

}  // namespace kex
