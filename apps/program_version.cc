/*
 * Hands out the build's KEX_VERSION text as a view, uncopied.
 */
#include "program_version.h"

namespace kex::app {

std::string_view version() { return KEX_VERSION; }

}  // namespace kex::app
