// Control file output: the header, then one division per group with one
// block per area of that group, found by one pass over the configuration for
// each group. Decides what the host gets for each area: its access class
// and Style words from the area's flags.
#pragma once

#include "conversion/area_definitions.h"
#include "conversion/group_definitions.h"
#include "conversion/host_syntax.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace tarvolin {

/// What the host gets for the area being written. The annotated passes
/// never clear it during a run: an area line without an ";EchoSpec" line of
/// its own takes the values of the latest one, in this pass or, before the
/// first one, in the pass before; an area without an access flag keeps the
/// access class of the area written before it. The native passes fill it
/// anew for each area.
struct AreaState {
  AreaSpec area;
  /// The access class of the ACS line. Changed only by an access flag.
  BoundedString accessLevel = boundedString(AccessClassCapacity);
  /// Whether the area being written is local, and whether it is read-only.
  bool isLocal = false;
  bool isReadOnly = false;
};

/// The annotated passes' reading of an area's flags: decodes the next
/// FlagsRead flags of `state.area.flags` into the local and read-only marks
/// and, when they name one, the access class, and leaves the flags after
/// them for the next area line without an ";EchoSpec" line of its own.
void takeFlags(AreaState& state);

/// Writes the whole control file to `control`, with one area pass over
/// `config` for each group of `groups`. `config` is the open file that the
/// group pass read; each pass reads it again from its first line, and stops
/// with a failure when it has changed since it was opened.
void writeControlFile(LineReader& config, LineWriter& control, const GroupTable& groups,
                      AreaState& state);

/// The division line of `entry` and the empty line after it.
void writeDivisionBegin(LineWriter& control, const GroupEntry& entry);

/// The nine lines of the area called `areaName` of the group `entry`, with
/// a message base of the kind `base`.
void writeAreaBlock(LineWriter& control, std::string_view areaName, const GroupEntry& entry,
                    const AreaState& state, MessageBase base = MessageBase::Squish);

/// The comment line that opens the control file, and the empty line after it.
void writeHeader(LineWriter& control);

/// The line that ends a division, and the empty line after it.
void writeDivisionEnd(LineWriter& control);

/// The name of the area numbered `number` (from 1) in the division of
/// `entry`: its letter and the number's digits, cut to the five characters
/// of an area name.
BoundedString areaNameFor(const GroupEntry& entry, int32_t number);

}  // namespace tarvolin
