// The line end of a new control file: the one the control file it replaces
// uses, so that the host reads the new file as it read the old one; for a
// first control file, the system's own, which the host built for it reads
// (its Unix build reads LF only).
#pragma once

#include <string_view>

#include "seams/file_system.h"
#include "text/line_writer.h"

namespace tarvolin {

/// How many bytes at the start of the old control file are looked at.
inline constexpr size_t LineEndSampleSize = OldStartSize;

/// The line end of a file that begins with `firstBytes`: LF when its first
/// line feed is not directly preceded by a carriage return, CR LF when it
/// is, and `system` when it holds no line feed at all.
LineEnd lineEndOf(std::string_view firstBytes, LineEnd system);

/// The line end of the system whose text files end their lines with
/// `textLineEnd` (the console's).
LineEnd systemLineEnd(std::string_view textLineEnd);

/// Sets `lineEnd` to the line end of the old control file that
/// `replacement` replaces, from its first LineEndSampleSize bytes as the
/// replacement reads them from the file it holds open; `system` when there
/// is no old file, or one without a line feed. False, with `lineEnd`
/// unchanged, when the old file's first bytes cannot be read: its line end
/// is then unknown.
bool lineEndOfOldFile(Replacement& replacement, LineEnd system, LineEnd& lineEnd);

}  // namespace tarvolin
