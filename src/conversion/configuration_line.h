// A line of the configuration as the passes take it: its first
// LineCapacity characters; the rest of a longer line is never looked at.
#pragma once

#include "text/bounded_string.h"

namespace tarvolin {

/// The most characters of a configuration line that are read.
inline constexpr int LineCapacity = 95;

/// An empty value for one configuration line.
inline BoundedString configurationLine() { return boundedString(LineCapacity); }

}  // namespace tarvolin
