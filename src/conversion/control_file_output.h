// Control file output: the header, then one division per group with one
// block per area of that group, found by one pass over the configuration for
// each group.
#pragma once

#include <cstdint>

#include "conversion/group_definitions.h"
#include "text/bounded_string.h"

/// The slot (from 1) whose area pass is running.
extern int16_t CurrentGroup;
/// The number of the next area written in the current group. Wider than 16
/// bits, so that numbering goes on past 32767 areas in one group.
extern int32_t AreaNumber;
/// The name of the area being written: the group's letter and its number.
extern BoundedString AreaName;
/// The configuration line being looked at.
extern BoundedString AreaLine;

/// Sets the values of this module to their start.
void resetControlFileOutput();

/// Writes the whole control file to ControlFile, with one area pass over
/// ConfigFile for each group of Groups. Leaves ControlFile open, and
/// ConfigFile open when at least one pass ran.
void writeControlFile();

/// One area pass for the group in slot CurrentGroup.
void runAreaPass();

/// The division line of `entry` and the empty line after it.
void writeDivisionBegin(const GroupEntry& entry);

/// The nine lines of the area named AreaName.
void writeAreaBlock();
