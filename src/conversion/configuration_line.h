// A line of the configuration as the annotated passes take it: its first
// LineCapacity characters; the rest of a longer line is never looked at.
#pragma once

#include "conversion/configuration_syntax.h"
#include "text/bounded_string.h"

namespace tarvolin {

/// An empty value for one configuration line.
inline BoundedString configurationLine() { return boundedString(LineCapacity); }

}  // namespace tarvolin
