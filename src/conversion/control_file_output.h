// Control file output: the header, the division lines and one block per
// area, in the order the readings hand them over. What the host gets for an
// area comes in an AreaState.
#pragma once

#include <string>

#include "conversion/area_definitions.h"
#include "conversion/area_naming.h"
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
  /// The access class of the ACS line; in the annotated passes changed only
  /// by an access flag.
  BoundedString accessLevel = boundedString(AccessClassCapacity);
  /// Whether the area being written is local, and whether it is read-only.
  bool isLocal = false;
  bool isReadOnly = false;
  /// An address the area's mail goes out from other than the system's main
  /// one, as its Origin line's first word; empty for the division's origin.
  BoundedString originAddress = boundedString(AddressCapacity);
};

/// The division line of `entry` and the empty line after it.
void writeDivisionBegin(LineWriter& control, const GroupEntry& entry);

/// The nine lines of the next area of the group `entry`, named by `naming`
/// (with the statements added by hand to the old block it continues, after
/// its Style line), with
/// a message base of the kind `base`; eight, without the Origin line, for an
/// origin that says nothing (originSaysNothing) and no address of the
/// area's own. An address of its own replaces the origin's first word.
void writeAreaBlock(LineWriter& control, AreaNaming& naming, const GroupEntry& entry,
                    const AreaState& state, MessageBase base = MessageBase::Squish);

/// The comment line that opens the control file, and the empty line after it.
void writeHeader(LineWriter& control);

/// The line that ends a division, and the empty line after it.
void writeDivisionEnd(LineWriter& control);

/// The most characters of an area's name.
inline constexpr int AreaNameCapacity = 5;

/// The name of the area numbered `number` (from 1) in the division of
/// `entry`: its letter and the number's digits, cut to the five characters
/// of an area name.
BoundedString areaNameFor(const GroupEntry& entry, int32_t number);

/// The number of the first area of a division whose letter has `letterLength`
/// characters that gets the name of an area before it: its digits no longer
/// fit (10000 for a letter: "A1000" again).
uint64_t firstRepeatedName(int letterLength);

/// The finding's text for the area numbered `number`, the first whose name
/// repeats, in the division of `entry`.
std::string repeatedNameText(const GroupEntry& entry, uint64_t number);

}  // namespace tarvolin
