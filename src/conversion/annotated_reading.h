// The annotated reading: the ";Group" lines give the divisions, and one
// pass over the configuration per division writes the areas of its
// ";EchoSpec" and "Echoarea" lines.
#pragma once

#include "conversion/configuration_reader.h"
#include "conversion/control_file_output.h"

namespace tarvolin {

/// The annotated passes' reading of an area's flags: decodes the next
/// FlagsRead flags of `state.area.flags` into the local and read-only marks
/// and, when they name one, the access class, and leaves the flags after
/// them for the next area line without an ";EchoSpec" line of its own. An
/// area without an access flag keeps the class of the area before it.
void takeFlags(AreaState& state);

}  // namespace tarvolin
