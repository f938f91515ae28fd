// The line writer.
#include "text/line_writer.h"

namespace tarvolin {

namespace {

// Passes the pending text to the file; 0 or the system's error code.
ErrorCode passPending(LineWriter& w) {
  size_t done = 0;
  while (done < w.pending.size()) {
    size_t put = 0;
    if (const ErrorCode code = w.file->write(w.pending.data() + done, w.pending.size() - done, put);
        code != 0) {
      return code;
    }
    // A write that moves nothing would be asked again for ever.
    if (put == 0) return NothingWrittenCode;
    done += put;
  }
  w.pending.clear();
  return 0;
}

}  // namespace

void startWriting(LineWriter& w, File& file, LineEnd lineEnd) {
  w.file = &file;
  w.lineEnd = lineEnd;
  w.pending.clear();
  w.pending.reserve(WriteChunkSize + 256);
  w.written = 0;
}

void writeText(LineWriter& w, std::string_view text, const Where& where) {
  if (w.file == nullptr) throwIoFailure(InOutError, NotOpenCode, where);
  if (text.empty()) return;
  w.pending.insert(w.pending.end(), text.begin(), text.end());
  const uint64_t before = w.written;
  w.written += text.size();
  if (w.written / WriteChunkSize == before / WriteChunkSize) return;
  if (const ErrorCode code = passPending(w); code != 0) throwIoFailure(InOutError, code, where);
}

void writeLineEnd(LineWriter& w, const Where& where) {
  writeText(w, w.lineEnd == LineEnd::Lf ? "\n" : "\r\n", where);
}

void flushWriter(LineWriter& w, const Where& where) {
  if (w.file == nullptr) throwIoFailure(InOutError, NotOpenCode, where);
  if (const ErrorCode code = passPending(w); code != 0) throwIoFailure(InOutError, code, where);
}

void commitControlFile(LineWriter& w, Replacement& replacement,
                       std::span<const File* const> inputs, const Where& where) {
  flushWriter(w, where);
  w.file = nullptr;
  if (const ErrorCode code = replacement.commit(inputs); code != 0) {
    throwIoFailure(InOutError, code, where);
  }
}

}  // namespace tarvolin
