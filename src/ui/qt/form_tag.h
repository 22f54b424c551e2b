// findFormByTag: an open window found by its tag. A window's tag is its
// dynamic property "tag" (a Latin-1 text, as setFormTag stores it); the
// suite's comparison rule holds: a tag that begins with the text matches,
// and an empty text matches every tagged window.
#pragma once

#include <QWidget>
#include <string_view>

namespace kex::ui {

void setFormTag(QWidget& form, std::string_view tag);
// The first open top-level window whose tag matches, or null.
QWidget* findFormByTag(std::string_view tag);

}  // namespace kex::ui
