// The line writer: text written as pieces and line ends into an open file,
// collected and handed to the file in chunks of 32,760 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "seams/file_system.h"
#include "text/io_failure.h"

namespace tarvolin {

/// Written text reaches the file each time the bytes written since the
/// writer started reach or pass a multiple of this size, and at the end.
inline constexpr uint64_t WriteChunkSize = 32760;

/// The bytes that end a line: CR LF, or a lone LF.
enum class LineEnd { CrLf, Lf };

struct LineWriter {
  /// The file written to; not owned.
  File* file = nullptr;
  /// What writeLineEnd writes.
  LineEnd lineEnd = LineEnd::CrLf;
  /// What was written but not yet passed to the file.
  std::vector<char> pending;
  /// Every byte written since the writer started.
  uint64_t written = 0;
};

/// Starts writing into `file`, which is open and empty.
void startWriting(LineWriter& writer, File& file, LineEnd lineEnd = LineEnd::CrLf);

/// Appends the text's characters; an empty text appends nothing.
void writeText(LineWriter& writer, std::string_view text, const Where& where = Where::current());

/// Appends a line end.
void writeLineEnd(LineWriter& writer, const Where& where = Where::current());

/// Passes what is pending to the file. The writer stays usable.
void flushWriter(LineWriter& writer, const Where& where = Where::current());

/// Passes what is pending to the file and lets `replacement` put the file in
/// place of the old control file. `inputs` are the identities of the open
/// files of the run (the configuration and the files it includes). A
/// failure throws, of the kind IsConfiguration when the control file has
/// become one of them.
void commitControlFile(LineWriter& writer, Replacement& replacement,
                       std::span<const FileIdentity> inputs,
                       const Where& where = Where::current());

}  // namespace tarvolin
