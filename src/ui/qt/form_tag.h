// findFormByTag: an open window found by its tag. A window's tag is its
// dynamic property "tag" (a Latin-1 text, as setFormTag stores it); the
// suite's comparison rule holds: a tag that begins with the text matches,
// and an empty text matches every tagged window. A window closed (close()
// accepted) is no longer found; shown again, it is.
#pragma once

#include <QWidget>
#include <string_view>

namespace kex::ui {

void setFormTag(QWidget& form, std::string_view tag);
// True once the tagged form has been closed, until it is shown again.
bool formClosed(const QWidget& form);
// The first open top-level window whose tag matches, or null.
QWidget* findFormByTag(std::string_view tag);

}  // namespace kex::ui
