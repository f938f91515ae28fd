// The line writer.
#include "text/line_writer.h"

namespace tarvolin {

namespace {

// Passes the pending text to the file.
Status passPending(LineWriter& w) {
  size_t done = 0;
  // A write may take fewer bytes than asked, so each round offers the rest from `done` on.
  while (done < w.pending.size()) {
    size_t put = 0;
    if (Status status = w.file->write(w.pending.data() + done, w.pending.size() - done, put);
        !status.ok()) {
      return status;
    }
    // A write that moves nothing would be asked again for ever.
    if (put == 0) return nothingWritten();
    done += put;
  }
  w.pending.clear();
  return {};
}

}  // namespace

void startWriting(LineWriter& w, File& file, LineEnd lineEnd) {
  w.file = &file;
  w.lineEnd = lineEnd;
  w.pending.clear();
  // The extra 256 leave room for the text that crosses a multiple, as it is appended whole before
  // anything is passed on.
  w.pending.reserve(WriteChunkSize + 256);
  w.written = 0;
}

void writeText(LineWriter& w, std::string_view text, const Where& where) {
  // Checked before the empty text, so even that throws on a writer without a file.
  if (w.file == nullptr) throwIoFailure(InOutError, notOpen(), where);
  if (text.empty()) return;
  w.pending.insert(w.pending.end(), text.begin(), text.end());
  const uint64_t before = w.written;
  w.written += text.size();
  // With 32,700 bytes written, a text of 100 makes 32,800: the quotient goes from 0 to 1 and all
  // pending bytes are passed. The next pass comes at 65,520, wherever flushes fell.
  if (w.written / WriteChunkSize == before / WriteChunkSize) return;
  if (const Status status = passPending(w); !status.ok()) throwIoFailure(InOutError, status, where);
}

void writeLineEnd(LineWriter& w, const Where& where) {
  writeText(w, w.lineEnd == LineEnd::Lf ? "\n" : "\r\n", where);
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
