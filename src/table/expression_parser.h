// Compiling the text of an expression (syntax in expression.h) into its
// tree of nodes. Internal to the table engine.
#pragma once

#include <string_view>
#include <vector>

#include "table/expression_nodes.h"
#include "table/field.h"

namespace kex::table::expr {

// Parses and type-checks `text` over `schema`; throws kex::Error(kSyntax)
// naming the 1-based position of the fault.
NodePtr parse(std::string_view text, const std::vector<Field>& schema);

}  // namespace kex::table::expr
