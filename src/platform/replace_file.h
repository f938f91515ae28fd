// Replacing the control file without ever losing the previous one: the new
// text goes to a temporary file in the same directory, which is renamed over
// the old file once it is complete and on the disk.
#pragma once

#include <string>
#include <string_view>

struct ReplaceTarget {
  /// The file that is replaced: the control file with symbolic links followed.
  std::string finalPath;
  /// Where the new text is written: the temporary file, or the control file
  /// itself when it is written directly.
  std::string writePath;
  /// True when the control file exists and is not a regular file (a device,
  /// a FIFO): it is written straight into.
  bool direct = false;
  /// The directory, kept open when the temporary file is named through it.
  int dirFd = -1;
};

/// Makes sure `outputPath` can be replaced and creates the temporary file.
/// False when it cannot be written: its directory is missing or not
/// writable, it is a directory, or it exists and is not writable.
bool prepareReplace(std::string_view outputPath, ReplaceTarget& target);

/// Renames the temporary file over the control file; 0 or the system's error
/// code. On failure the temporary file is removed.
int commitReplace(ReplaceTarget& target);

/// Removes the temporary file; the old control file stays as it was.
void discardReplace(ReplaceTarget& target);
