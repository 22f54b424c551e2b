// What the statements of the repair procedures share: the declaration made
// once per connection and statement id, and the document key (type, number,
// supplier) as three consecutive parameters.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/data_access.h"

namespace kex::repair {

// The width of a document type (CDocuTip), as column and as parameter.
inline constexpr int kDocumentTypeWidth = 7;

// Declares statement `id` of `owner` when the connection does not know it
// yet: its SQL text, then `bind(handle)` binds its columns and parameters.
// Declared before (by this run or an earlier call of the procedure), it is
// found on the connection and only its handle is taken. Returns the handle.
template <class Bind>
int declareOnce(int connection, std::string_view owner, std::string_view id, int mode,
                std::string_view sql, int& handle, Bind&& bind) {
  if (!data::isDeclared(connection, id, handle)) {
    handle = data::declare(connection, owner, id, "", mode);
    data::setCommandText(handle, sql);
    bind(handle);
  }
  return handle;
}

// Binds parameters first, first + 1 and first + 2 as the document key:
// text 7, long as numeric 7, long as numeric 6.
void bindDocumentKey(int handle, int first);
// Sets those three parameters.
void setDocumentKey(int handle, int first, std::string_view type, std::int32_t number,
                    std::int32_t supplier);

}  // namespace kex::repair
