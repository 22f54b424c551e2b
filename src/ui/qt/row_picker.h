// The picker browse: a read-only browse window in which Enter picks the
// current row and Esc gives up.
#pragma once

#include <optional>

#include "runtime/ui.h"

class QWidget;

namespace kex::ui {

// Holds the caller until the user picks a row (its number) or gives up.
std::optional<std::size_t> pickRowInBrowse(const BrowseRequest& request, QWidget* parent);

}  // namespace kex::ui
