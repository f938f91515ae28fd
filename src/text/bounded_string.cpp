// Bounded text values: every store cuts to the variable's capacity, no
// operation fails.
#include "text/bounded_string.h"

#include <algorithm>

namespace tarvolin {

BoundedString boundedString(int capacity) noexcept {
  BoundedString s;
  s.capacity = std::clamp(capacity, 1, MaxCapacity);
  return s;
}

}  // namespace tarvolin
