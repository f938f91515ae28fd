// The line writer: when written text reaches the file, which line end is
// written, and how failures show.
#include "text/line_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

// A file that keeps what reaches it, and can be made to fail or to take
// only a few bytes per write.
class RecordingFile final : public File {
 public:
  std::string bytes;
  Status failWith;
  size_t perWrite = 0;
  bool stalls = false;

  Status read(char*, size_t, size_t& got) override {
    got = 0;
    return {};
  }
  Status write(const char* buffer, size_t n, size_t& put) override {
    if (!failWith.ok()) return failWith;
    if (stalls) {
      put = 0;
      return {};
    }
    put = perWrite != 0 && perWrite < n ? perWrite : n;
    bytes.append(buffer, put);
    return {};
  }
  Status rewind() override { return {}; }
  Status stamp(FileStamp& stamp) override {
    stamp = {bytes.size(), 0, 0};
    return {};
  }
  Status sync() override { return {}; }
  Status close() override { return {}; }
  FileIdentity identity() const override { return {}; }
};

TEST(LineWriter, WrittenTextReachesTheFileInChunksOf32760Bytes) {
  RecordingFile file;
  LineWriter w;
  startWriting(w, file);
  writeText(w, "abc");
  writeLineEnd(w);
  EXPECT_EQ(file.bytes, "");
  const std::string piece(251, 'p');
  uint64_t total = 5;
  while (total + piece.size() < WriteChunkSize) {
    writeText(w, piece);
    total += piece.size();
  }
  EXPECT_EQ(file.bytes.size(), 0u);
  // This write passes 32,760: everything written so far goes to the file.
  writeText(w, piece);
  total += piece.size();
  EXPECT_EQ(file.bytes.size(), total);
  writeText(w, "");
  writeLineEnd(w);
  EXPECT_EQ(file.bytes.size(), total);
  flushWriter(w);
  EXPECT_EQ(file.bytes.size(), total + 2);
  EXPECT_EQ(file.bytes.substr(0, 5), "abc\r\n");
  EXPECT_EQ(file.bytes.substr(file.bytes.size() - 2), "\r\n");
}

TEST(LineWriter, WriteThatReachesAMultipleExactlyPassesEverything) {
  RecordingFile file;
  file.perWrite = 1000;
  LineWriter w;
  startWriting(w, file);
  const std::string piece(WriteChunkSize / 4, 'q');
  for (int i = 0; i < 4; ++i) writeText(w, piece);
  EXPECT_EQ(file.bytes.size(), WriteChunkSize);
}

// A piece longer than a chunk (a hand statement of a block, say) goes to
// the file whole with what was pending, and the chunks after it still end
// at multiples of 32,760 bytes written.
TEST(LineWriter, APieceLongerThanAChunkGoesWholeAndTheChunksGoOn) {
  RecordingFile file;
  LineWriter w;
  startWriting(w, file);
  writeText(w, "ab");
  const std::string longPiece(2 * WriteChunkSize + 7, 'L');
  writeText(w, longPiece);
  EXPECT_EQ(file.bytes, "ab" + longPiece);
  const std::string piece(100, 'p');
  uint64_t total = 2 + longPiece.size();
  while ((total + piece.size()) / WriteChunkSize == total / WriteChunkSize) {
    writeText(w, piece);
    total += piece.size();
  }
  EXPECT_EQ(file.bytes.size(), 2 + longPiece.size());
  writeText(w, piece);
  EXPECT_EQ(file.bytes.size(), total + piece.size());
}

TEST(LineWriter, LineEndIsCrLfOrALoneLf) {
  for (const auto& [lineEnd, expected] : {std::pair{LineEnd::CrLf, "a\r\n\r\n"}, {LineEnd::Lf, "a\n\n"}}) {
    RecordingFile file;
    LineWriter w;
    startWriting(w, file, lineEnd);
    writeText(w, "a");
    writeLineEnd(w);
    writeLineEnd(w);
    flushWriter(w);
    EXPECT_EQ(file.bytes, expected);
  }
}

// A lone LF is one byte written: 16,380 lines of one character and LF make
// exactly 32,760 bytes, and the last line end passes them all to the file.
TEST(LineWriter, LfLineEndsCountAsTheBytesWritten) {
  RecordingFile file;
  LineWriter w;
  startWriting(w, file, LineEnd::Lf);
  for (uint64_t i = 0; i < WriteChunkSize / 2 - 1; ++i) {
    writeText(w, "x");
    writeLineEnd(w);
  }
  writeText(w, "x");
  EXPECT_EQ(file.bytes, "");
  writeLineEnd(w);
  std::string expected;
  for (uint64_t i = 0; i < WriteChunkSize / 2; ++i) expected += "x\n";
  EXPECT_EQ(file.bytes, expected);
}

TEST(LineWriter, FailuresThrowTheirMessage) {
  LineWriter unstarted;
  try {
    writeText(unstarted, "x");
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.message, InOutError);
    EXPECT_EQ(failure.kind, StatusKind::IoError);
  }
  // A write that moves no bytes at all would be asked again for ever.
  RecordingFile stalled;
  stalled.perWrite = 0;
  stalled.stalls = true;
  LineWriter s;
  startWriting(s, stalled);
  writeText(s, "x");
  EXPECT_THROW(flushWriter(s), IoFailure);

  RecordingFile file;
  file.failWith = failedWith(StatusKind::NoSpace, 28, "No space left on device");
  LineWriter w;
  startWriting(w, file);
  writeText(w, "short");
  try {
    flushWriter(w);
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.message, InOutError);
    EXPECT_EQ(failure.kind, StatusKind::NoSpace);
    EXPECT_EQ(failure.code, 28u);
  }
}

}  // namespace
}  // namespace tarvolin
