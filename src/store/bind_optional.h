// Binding a value that may be absent: NULL for nullopt, the value otherwise.
#pragma once

#include <optional>

#include "store/sqlite.h"

namespace kestrava {

template <class T>
void bind_optional(Statement& q, int i, const std::optional<T>& v) {
  if (v) q.bind(i, *v); else q.bind_null(i);
}

}  // namespace kestrava
