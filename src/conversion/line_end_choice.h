// The line end of a new control file: the one the control file it replaces
// uses, so that the host reads the new file as it read the old one.
#pragma once

#include <string_view>

#include "seams/file_system.h"
#include "text/line_writer.h"

namespace tarvolin {

/// How many bytes at the start of the old control file are looked at.
inline constexpr size_t LineEndSampleSize = OldStartSize;

/// The line end of a file that begins with `firstBytes`: LF when its first
/// line feed is not directly preceded by a carriage return, else CR LF (also
/// when it holds no line feed at all).
LineEnd lineEndOf(std::string_view firstBytes);

/// Sets `lineEnd` to the line end of the old control file that
/// `replacement` replaces, from its first LineEndSampleSize bytes as the
/// replacement reads them from the file it holds open; CR LF when there is
/// no old file. False, with `lineEnd` unchanged, when the old file's first
/// bytes cannot be read: its line end is then unknown.
bool lineEndOfOldFile(Replacement& replacement, LineEnd& lineEnd);

}  // namespace tarvolin
