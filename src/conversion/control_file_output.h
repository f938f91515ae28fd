// Control file output: the header, then one division per group with one
// block per area of that group, found by one pass over the configuration for
// each group.
#pragma once

#include "conversion/area_definitions.h"
#include "conversion/group_definitions.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace tarvolin {

/// Writes the whole control file to `control`, with one area pass over
/// `config` for each group of `groups`. `config` is the open file that the
/// group pass read; each pass reads it again from its first line, and stops
/// with a failure when it has changed since it was opened.
void writeControlFile(LineReader& config, LineWriter& control, const GroupTable& groups,
                      AreaState& state);

/// One area pass for the group in slot `slot` (from 0): its areas, the end
/// of its division and, when the next slot calls for it, the next division
/// line.
void runAreaPass(LineReader& config, LineWriter& control, const GroupTable& groups, int slot,
                 AreaState& state);

/// The division line of `entry` and the empty line after it.
void writeDivisionBegin(LineWriter& control, const GroupEntry& entry);

/// The kind of message base that an area's Style line names first.
enum class MessageBase { Squish, Msg };

/// The style word that makes an area read-only.
inline constexpr std::string_view ReadOnlyStyle = "ReadOnly";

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
