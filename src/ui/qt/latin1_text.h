// Texts between the program, which holds them as Latin-1 bytes, and Qt,
// which holds them as Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kex::ui {

inline QString fromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A character that Latin-1 does not have becomes "?".
inline std::string toLatin1(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace kex::ui
