// The line end of a new control file: the one the control file it replaces
// uses, so that the host reads the new file as it read the old one.
#pragma once

#include <string_view>

#include "seams/file_system.h"
#include "text/line_writer.h"

namespace tarvolin {

/// How many bytes at the start of the old control file are looked at.
inline constexpr size_t LineEndSampleSize = 65536;

/// The line end of a file that begins with `firstBytes`: LF when its first
/// line feed is not directly preceded by a carriage return, else CR LF (also
/// when it holds no line feed at all).
LineEnd lineEndOf(std::string_view firstBytes);

/// The line end of the old control file at `path`, from its first
/// LineEndSampleSize bytes. CR LF when there is no file, when it cannot be
/// read, or when it is not a regular file, which is then never read from.
LineEnd lineEndOfOldFile(FileSystem& files, std::string_view path);

}  // namespace tarvolin
