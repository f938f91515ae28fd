// The line writer.
#include "text/line_writer.h"

#include <cstring>

namespace tarvolin {

namespace {

// The room for pending text: a chunk, and more for the piece that passes
// its end.
constexpr size_t PendingRoom = WriteChunkSize + 256;

// Passes the pending text to the file.
Status passPending(LineWriter& w) {
  size_t done = 0;
  while (done < w.pendingLength) {
    size_t put = 0;
    if (Status status = w.file->write(w.pending.data() + done, w.pendingLength - done, put);
        !status.ok()) {
      return status;
    }
    // A write that moves nothing would be asked again for ever.
    if (put == 0) return nothingWritten();
    done += put;
  }
  w.pendingLength = 0;
  return {};
}

}  // namespace

void startWriting(LineWriter& w, File& file, LineEnd lineEnd) {
  w.file = &file;
  w.lineEnd = lineEnd;
  w.pending.assign(PendingRoom, 0);
  w.pendingLength = 0;
  w.written = 0;
  w.untilChunkEnd = WriteChunkSize;
}

void writeTextGenerally(LineWriter& w, std::string_view text, const Where& where) {
  if (w.file == nullptr) throwIoFailure(InOutError, notOpen(), where);
  if (text.empty()) return;
  if (text.size() > w.pending.size() - w.pendingLength) {
    w.pending.resize(w.pendingLength + text.size());
  }
  std::memcpy(w.pending.data() + w.pendingLength, text.data(), text.size());
  w.pendingLength += text.size();
  w.written += text.size();
  if (text.size() < w.untilChunkEnd) {
    w.untilChunkEnd -= text.size();
    return;
  }
  w.untilChunkEnd = WriteChunkSize - w.written % WriteChunkSize;
  if (const Status status = passPending(w); !status.ok()) throwIoFailure(InOutError, status, where);
}

void flushWriter(LineWriter& w, const Where& where) {
  if (w.file == nullptr) throwIoFailure(InOutError, notOpen(), where);
  if (const Status status = passPending(w); !status.ok()) throwIoFailure(InOutError, status, where);
}

void commitControlFile(LineWriter& w, Replacement& replacement,
                       std::span<const FileIdentity> inputs, const Where& where) {
  // A failed flush throws here, before the commit is reached.
  flushWriter(w, where);
  // Cleared before the commit, so later writes throw even if it fails.
  w.file = nullptr;
  if (const Status status = replacement.commit(inputs); !status.ok()) {
    throwIoFailure(InOutError, status, where);
  }
}

}  // namespace tarvolin
