// The line writer: text written as pieces and line ends into an open file,
// collected and handed to the file in chunks of 32,760 bytes.
#pragma once

#include <cstdint>
#include <cstring>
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
  /// What was written but not yet passed to the file: the first
  /// `pendingLength` bytes; the rest is room for more.
  std::vector<char> pending;
  size_t pendingLength = 0;
  /// Every byte written since the writer started, and how many more reach
  /// the next multiple of WriteChunkSize.
  uint64_t written = 0;
  uint64_t untilChunkEnd = WriteChunkSize;
};

/// Starts writing into `file`, which is open and empty.
void startWriting(LineWriter& writer, File& file, LineEnd lineEnd = LineEnd::CrLf);

/// writeText for every case: a text that reaches a chunk's end, one longer
/// than the room left, a writer not started.
void writeTextGenerally(LineWriter& writer, std::string_view text, const Where& where);

/// Appends the text's characters; an empty text appends nothing. Inline:
/// a control file is written a few words at a time, and most of them only
/// join the pending text.
inline void writeText(LineWriter& writer, std::string_view text,
                      const Where& where = Where::current()) {
  if (writer.file != nullptr && text.size() < writer.untilChunkEnd &&
      text.size() <= writer.pending.size() - writer.pendingLength) {
    if (!text.empty()) {
      std::memcpy(writer.pending.data() + writer.pendingLength, text.data(), text.size());
    }
    writer.pendingLength += text.size();
    writer.written += text.size();
    writer.untilChunkEnd -= text.size();
    return;
  }
  writeTextGenerally(writer, text, where);
}

/// Appends a line end.
inline void writeLineEnd(LineWriter& writer, const Where& where = Where::current()) {
  writeText(writer, writer.lineEnd == LineEnd::Lf ? "\n" : "\r\n", where);
}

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
