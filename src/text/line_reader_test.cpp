// The line reader: which bytes end a line, where reading stops, how long
// lines are cut, and how failures show.
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files_faults.h"
#include "platform/files_memory.h"
#include "support/reference_reader.h"

namespace tarvolin {
namespace {

using Lines = std::vector<std::string>;

const std::string Z = "\x1a";

// Every value read from `bytes` into a value of `capacity`, until atEnd.
Lines readAll(const std::string& bytes, int capacity = 95) {
  MemoryFileSystem files;
  files.setFile("in", bytes);
  LineReader f;
  EXPECT_TRUE(openForReading(f, files, "in").ok());
  Lines lines;
  BoundedString line = boundedString(capacity);
  while (!atEnd(f)) {
    readLine(f, line);
    lines.emplace_back(text(line));
  }
  closeReader(f);
  return lines;
}

TEST(LineReader, ReadTable) {
  const std::string x100(100, 'x'), x95(95, 'x');
  const struct {
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"", {}},
      {"abc\r\n", {"abc"}},
      {"abc", {"abc"}},
      {"abc\r\n" + Z, {"abc"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {x100 + "\r\nnext", {x95, "next"}},
      {x95 + "\r\nnext", {x95, "next"}},
      {"123456789" + Z + std::string(30, 'y') + "\r\nnext", {"123456789", "next"}},
      {std::string(97, 'x') + Z + "rest\r\nnext", {x95}},
      {Z + "abc\r\nnext", {Z, "next"}},
      {Z, {Z}},
      {Z + Z + "abc", {Z}},
      {"abc\r" + Z + "def", {"abc"}},
      {"abc\n" + Z, {"abc"}},
      {"abc\r\n" + Z + "xyz\r\n", {"abc"}},
      {"ab" + Z + "\r\ncd", {"ab", "cd"}},
      {std::string("t\ta\0\x80\xff", 6) + "\n", {std::string("t\ta\0\x80\xff", 6)}},
  };
  for (const auto& c : cases) EXPECT_EQ(readAll(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(LineReader, CapacityOneTakesTheFirstCharacterOfEachLine) {
  EXPECT_EQ(readAll("abc\ndef\r\n", 1), (Lines{"a", "d"}));
}

TEST(LineReader, LineEndsAndLinesAcrossReadBlocks) {
  const size_t block = ReadBlockSize;
  const std::string x95(95, 'x');
  // CR as the last byte of a block, LF as the first byte of the next.
  EXPECT_EQ(readAll(std::string(block - 1, 'x') + "\r\ny\r\n"), (Lines{x95, "y"}));
  EXPECT_EQ(readAll(std::string(block - 1, 'x') + "\r\rz"), (Lines{x95, "", "z"}));
  // A Ctrl-Z as the first byte of the second block ends reading.
  EXPECT_EQ(readAll(std::string(block, 'x') + Z + "more\r\n"), (Lines{x95}));
  // A value whose characters lie in two blocks.
  EXPECT_EQ(readAll(std::string(block - 7, 'x') + "\r\n0123456789\r\n"), (Lines{x95, "0123456789"}));
  // Many lines over several blocks: none lost, none doubled.
  std::string many;
  Lines expected;
  for (int i = 0; many.size() < 3 * block; ++i) {
    expected.push_back(std::to_string(i) + std::string(i % 120, 'v'));
    many += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    if (expected.back().size() > 95) expected.back().resize(95);
  }
  EXPECT_EQ(readAll(many), expected);
}

TEST(LineReader, ReadingAgainStartsAtTheFirstLine) {
  MemoryFileSystem files;
  files.setFile("in", "one\r\ntwo\r\n");
  LineReader f;
  openForReading(f, files, "in");
  BoundedString line = boundedString(95);
  readLine(f, line);
  readLine(f, line);
  EXPECT_TRUE(atEnd(f));
  readAgain(f);
  EXPECT_FALSE(atEnd(f));
  readLine(f, line);
  EXPECT_EQ(text(line), "one");
  EXPECT_EQ(f.lineNumber, 1u);
  closeReader(f);
}

// Reading again checks the open file's stamp against the one at the
// opening: its size, its modification time, and its change time, which
// moves with every change of the file, its names included, and which no
// one can put back.
TEST(LineReader, ReadingAgainRefusesAFileChangedSinceTheOpening) {
  const std::string bytes = "one\r\ntwo\r\n";
  const struct {
    const char* name;
    void (*change)(MemoryFileSystem&);
    bool refused;
  } cases[] = {
      {"unchanged", [](MemoryFileSystem&) {}, false},
      {"written again as it was", [](MemoryFileSystem& fs) { fs.setFile("in", "one\r\ntwo\r\n"); },
       true},
      {"same size", [](MemoryFileSystem& fs) { fs.setFile("in", "one\r\nTWO\r\n"); }, true},
      {"appended to", [](MemoryFileSystem& fs) { fs.setFile("in", "one\r\ntwo\r\nthree\r\n"); },
       true},
      {"cut short", [](MemoryFileSystem& fs) { fs.setFile("in", "one\r\n"); }, true},
      {"same size, time put back",
       [](MemoryFileSystem& fs) {
         const int64_t before = fs.modifiedTime("in");
         fs.setFile("in", "one\r\nTWO\r\n");
         fs.setModifiedTime("in", before);
       },
       true},
      {"name removed", [](MemoryFileSystem& fs) { fs.removeFile("in"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.setFile("in", bytes);
    LineReader f;
    ASSERT_TRUE(openForReading(f, files, "in").ok());
    c.change(files);
    BoundedString line = boundedString(95);
    try {
      readAgain(f);
      EXPECT_FALSE(c.refused) << "no failure";
      readLine(f, line);
      EXPECT_EQ(text(line), "one");
    } catch (const IoFailure& failure) {
      EXPECT_TRUE(c.refused) << "failure " << failure.code;
      EXPECT_EQ(failure.kind, StatusKind::Changed);
    }
    EXPECT_EQ(f.opened.size, bytes.size());
  }
}

// A file whose bytes change while every time stays, as an edit through a
// shared mapping leaves it: its stamp never moves, and each reading from
// the first byte gives the next of `versions`.
class SilentlyEditedFile final : public File {
 public:
  explicit SilentlyEditedFile(std::vector<std::string> versions) : versions_(std::move(versions)) {}

  Status read(char* buffer, size_t n, size_t& got) override {
    const std::string& bytes = versions_[std::min(reading_, versions_.size() - 1)];
    got = std::min(n, bytes.size() - position_);
    bytes.copy(buffer, got, position_);
    position_ += got;
    return {};
  }
  Status write(const char*, size_t, size_t& put) override {
    put = 0;
    return failedWith(StatusKind::IoError, 0, "read only");
  }
  Status rewind() override {
    position_ = 0;
    reading_ += 1;
    return {};
  }
  Status stamp(FileStamp& stamp) override {
    stamp = {versions_[0].size(), 1, 1};
    return {};
  }
  Status sync() override { return {}; }
  Status close() override { return {}; }
  FileIdentity identity() const override { return {}; }

 private:
  std::vector<std::string> versions_;
  size_t reading_ = 0;
  size_t position_ = 0;
};

class SilentlyEditedFiles final : public FileSystem {
 public:
  explicit SilentlyEditedFiles(std::vector<std::string> versions) : versions_(std::move(versions)) {}
  Status openForReading(std::string_view, std::unique_ptr<File>& file) override {
    file = std::make_unique<SilentlyEditedFile>(versions_);
    return {};
  }
  Status createReplacement(std::string_view, std::unique_ptr<Replacement>&) override {
    return failedWith(StatusKind::NotPermitted, 0, "read only");
  }
  bool sameFile(std::string_view, std::string_view) override { return false; }

 private:
  std::vector<std::string> versions_;
};

// Every pass that reads the text to its end must read the bytes of the first
// that did: a byte changed between passes is a change, with every time and
// the size as they were.
TEST(LineReader, AByteChangedWithItsTimesKeptIsAChange) {
  const struct {
    const char* name;
    std::vector<std::string> versions;  // at the opening, then each pass
    bool refused;
  } cases[] = {
      {"unchanged", {"A1\nB2\n", "A1\nB2\n", "A1\nB2\n", "A1\nB2\n"}, false},
      {"one byte in the second pass", {"A1\nB2\n", "A1\nB2\n", "A1\nB3\n", "A1\nB3\n"}, true},
      {"changed back", {"A1\nB2\n", "A1\nB2\n", "A1\nB3\n", "A1\nB2\n"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SilentlyEditedFiles files(c.versions);
    LineReader f;
    ASSERT_TRUE(openForReading(f, files, "in").ok());
    BoundedString line = boundedString(95);
    bool refused = false;
    try {
      for (int pass = 0; pass < 3; ++pass) {
        readAgain(f);
        while (!atEnd(f)) readLine(f, line);
      }
      checkUnchanged(f);
    } catch (const IoFailure& failure) {
      refused = true;
      EXPECT_EQ(failure.kind, StatusKind::Changed);
    }
    EXPECT_EQ(refused, c.refused);
  }
}

TEST(LineReader, DataEndIsTheSizeAtOpen) {
  MemoryFileSystem files;
  files.setFile("in", "one\r\n");
  LineReader f;
  openForReading(f, files, "in");
  files.setFile("in", "one\r\ntwo\r\n");
  BoundedString line = boundedString(95);
  readLine(f, line);
  EXPECT_TRUE(atEnd(f));
  closeReader(f);
}

TEST(LineReader, OpeningFailuresGiveACodeAndLeaveTheReaderClosed) {
  MemoryFileSystem files;
  files.makeDirectory("sub");
  files.makeDevice("fifo");
  for (const std::string name : {"missing", "sub", "fifo"}) {
    LineReader f;
    EXPECT_FALSE(openForReading(f, files, name).ok()) << name;
    EXPECT_FALSE(isOpen(f)) << name;
  }
  files.setFile("in", "x\r\n");
  LineReader f;
  EXPECT_TRUE(openForReading(f, files, "in").ok());
  EXPECT_TRUE(isOpen(f));
  closeReader(f);
  EXPECT_FALSE(isOpen(f));
}

TEST(LineReader, FailuresAfterOpeningThrowTheirMessage) {
  // A reader whose opening failed is not open: reading it again fails as
  // every other operation does.
  MemoryFileSystem files;
  LineReader f;
  EXPECT_FALSE(openForReading(f, files, "missing").ok());
  EXPECT_THROW(readAgain(f), IoFailure);
  const struct {
    void (*operation)(LineReader&);
  } cases[] = {
      {[](LineReader& g) { closeReader(g); }},
      {[](LineReader& g) { readAgain(g); }},
      {[](LineReader& g) { checkUnchanged(g); }},
      {[](LineReader& g) { atEnd(g); }},
      {[](LineReader& g) {
         BoundedString line = boundedString(95);
         readLine(g, line);
       }},
  };
  for (const auto& c : cases) {
    LineReader g;
    try {
      c.operation(g);
      ADD_FAILURE() << "no failure";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.message, InOutError);
      EXPECT_EQ(failure.kind, StatusKind::IoError);
    }
  }
}

TEST(LineReader, FailurePlaceNamesTheCallingLine) {
  LineReader f;
  uint32_t first = 0, second = 0;
  try { closeReader(f); } catch (const IoFailure& e) { first = e.place; }
  try { closeReader(f); } catch (const IoFailure& e) { second = e.place; }
  EXPECT_NE(first, second);
  EXPECT_EQ(first & 0xFFFFu, static_cast<uint32_t>(__LINE__ - 3));
}

// Lines taken through forEachLine: a read that fails is placed at the line
// that called it, so that two passes tell apart.
TEST(LineReader, FailureOfABatchedPassNamesTheCallingLine) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem files(memory);
  files.setLogging(false);
  memory.setFile("in", std::string(2 * ReadBlockSize, 'x') + "\n");
  char chars[95];
  const auto failingPlace = [&](auto readPass) {
    LineReader f;
    EXPECT_TRUE(openForReading(f, files, "in").ok());
    // The opening read the first block; the next read fails.
    files.failCall(files.callCount() + 1, 5);
    uint32_t place = 0;
    try {
      readPass(f);
    } catch (const IoFailure& e) {
      place = e.place;
    }
    return place;
  };
  const auto ignore = [](std::string_view, uint64_t, bool) {};
  const uint32_t first = failingPlace([&](LineReader& f) { forEachLine(f, chars, 95, ignore); });
  const uint32_t second = failingPlace([&](LineReader& f) { forEachLine(f, chars, 95, ignore); });
  EXPECT_NE(first, second);
  EXPECT_EQ(second & 0xFFFFu, static_cast<uint32_t>(__LINE__ - 2));
}

// Lines of lengths around the group and capacity sizes, with every kind of
// line end, and now and then a Ctrl-Z when `ctrlZPercent` allows.
std::string randomLines(std::mt19937& random, size_t size, int ctrlZPercent) {
  static const size_t lengths[] = {0, 1, 5, 30, 62, 63, 64, 65, 94, 95, 96, 97, 127, 128, 129, 200, 255, 256, 700};
  static const std::string ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r"};
  std::string bytes;
  while (bytes.size() < size) {
    const size_t n = lengths[random() % std::size(lengths)] + random() % 3;
    for (size_t i = 0; i < n; ++i) {
      const unsigned r = static_cast<unsigned>(random() % 100);
      bytes += r == 0 ? '\t' : r == 1 ? '\0' : r == 2 ? '\x80' : static_cast<char>('a' + r % 26);
    }
    if (static_cast<int>(random() % 100) < ctrlZPercent) {
      bytes.insert(bytes.size() - random() % (n + 1), 1, '\x1a');
    }
    bytes += ends[random() % std::size(ends)];
  }
  bytes.resize(size);
  return bytes;
}

// Short files, many with a Ctrl-Z, and files over several blocks, their
// lines shifted against the block ends.
std::vector<std::string> filesToRead() {
  std::mt19937 random(5);
  std::vector<std::string> files;
  for (int i = 0; i < 300; ++i) files.push_back(randomLines(random, random() % 400, 10));
  for (size_t shift : {0, 1, 2, 63, 64, 95, 96, 97}) {
    files.push_back(std::string(shift, 's') + randomLines(random, 2 * ReadBlockSize + 300, 0));
  }
  return files;
}

TEST(LineReader, BlockwiseReadingAgreesWithTheRulesByteForByte) {
  const std::vector<std::string> files = filesToRead();
  MemoryFileSystem memory;
  // One reader for all, opened anew for each file and read again for each
  // capacity, as the passes do.
  LineReader f;
  for (const std::string& bytes : files) {
    memory.setFile("in", bytes);
    openForReading(f, memory, "in");
    for (const int capacity : {1, 64, 95, 128, 255}) {
      ReferenceReader expected{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
      readAgain(f);
      BoundedString line = boundedString(capacity);
      // Reading goes on past an end mark too, up to the data end.
      for (size_t lines = 0; expected.position < bytes.size(); ++lines) {
        ASSERT_EQ(atEnd(f), referenceAtEnd(expected)) << "line " << lines << ", capacity " << capacity;
        readLine(f, line);
        char value[MaxCapacity];
        const size_t n = referenceReadLine(expected, static_cast<size_t>(capacity), value);
        ASSERT_EQ(text(line), std::string_view(value, n)) << "line " << lines << ", capacity " << capacity;
        ASSERT_EQ(f.lineCut, expected.cut) << "line " << lines << ", capacity " << capacity;
      }
      EXPECT_TRUE(atEnd(f));
    }
  }
  closeReader(f);
}

// Lines taken a block at a time, and one by one where they cannot be: the
// same lines, cuts, numbers and end as the rules give, whatever the number
// taken at once.
TEST(LineReader, LinesTakenABlockAtATimeAgreeWithTheRules) {
  const std::vector<std::string> files = filesToRead();
  MemoryFileSystem memory;
  LineReader f;
  std::vector<char> chars(255);
  BlockLine lines[256];
  for (const std::string& bytes : files) {
    memory.setFile("in", bytes);
    openForReading(f, memory, "in");
    for (const size_t capacity : {1, 95, 255}) {
      for (const size_t atOnce : {1, 7, 256}) {
        ReferenceReader expected{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        readAgain(f);
        for (size_t read = 0; expected.position < bytes.size();) {
          ASSERT_EQ(atEnd(f), referenceAtEnd(expected)) << "line " << read;
          size_t n = takeBlockLines(f, capacity, lines, atOnce);
          ASSERT_LE(n, atOnce);
          if (n == 0) {
            lines[0].text = readLineView(f, chars.data(), capacity);
            lines[0].cut = f.lineCut;
            n = 1;
          }
          for (size_t i = 0; i < n; ++i, ++read) {
            char value[MaxCapacity];
            const size_t length = referenceReadLine(expected, capacity, value);
            ASSERT_EQ(lines[i].text, std::string_view(value, length)) << "line " << read;
            ASSERT_EQ(lines[i].cut, expected.cut) << "line " << read;
          }
          ASSERT_EQ(f.lineNumber, read);
          ASSERT_EQ(f.lineCut, expected.cut) << "line " << read;
        }
        EXPECT_TRUE(atEnd(f));
      }
    }
  }
  closeReader(f);
}

// A pass that moves on to the places of an earlier one takes the same
// lines there, across blocks, ends where it ended having read the same
// bytes, and cannot move back.
TEST(LineReader, MovingToThePlacesOfAnEarlierPassTakesTheSameLines) {
  std::mt19937 random(9);
  const std::string bytes = randomLines(random, 3 * ReadBlockSize + 500, 0);
  MemoryFileSystem memory;
  memory.setFile("in", bytes);
  LineReader f;
  ASSERT_TRUE(openForReading(f, memory, "in").ok());
  std::vector<char> chars(255);
  // The first pass: every 97th line and its place, and where it ended.
  std::vector<std::pair<ReadingPlace, std::string>> wanted;
  for (uint64_t n = 0; !atEnd(f); ++n) {
    const ReadingPlace before = placeOf(f);
    const std::string_view line = readLineView(f, chars.data(), chars.size());
    if (n % 97 == 0) wanted.emplace_back(ReadingPlace{0, before.position, before.lineNumber}, line);
  }
  const ReadingPlace end = placeOf(f);
  checkUnchanged(f);
  readAgain(f);
  for (const auto& [place, line] : wanted) {
    moveTo(f, place);
    ASSERT_EQ(readLineView(f, chars.data(), chars.size()), line) << place.position;
    ASSERT_EQ(f.lineNumber, place.lineNumber + 1);
  }
  moveTo(f, end);
  EXPECT_TRUE(atEnd(f));
  EXPECT_NO_THROW(checkUnchanged(f));
  readAgain(f);
  moveTo(f, wanted[3].first);
  try {
    moveTo(f, wanted[2].first);
    ADD_FAILURE() << "moved back";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.kind, StatusKind::Changed);
  }
  closeReader(f);
}

// Lines longer than a bounded value holds, read into a buffer of the
// caller's: the same rules with a larger capacity, across block ends, with
// the short lines between them copied as readLine copies them.
TEST(LineReader, LongLinesIntoTheCallersBufferAgreeWithTheRules) {
  constexpr size_t Capacity = 4095;
  std::mt19937 random(7);
  const size_t lengths[] = {0, 3, 127, 128, 129, 4094, 4095, 4096, 9000};
  std::string bytes;
  while (bytes.size() < 3 * ReadBlockSize) {
    const size_t n = lengths[random() % std::size(lengths)];
    for (size_t i = 0; i < n; ++i) bytes += static_cast<char>('a' + random() % 26);
    if (random() % 50 == 0) bytes.insert(bytes.size() - random() % (n + 1), 1, '\x1a');
    bytes += random() % 2 == 0 ? "\r\n" : "\n";
  }
  MemoryFileSystem memory;
  memory.setFile("in", bytes);
  LineReader f;
  ASSERT_TRUE(openForReading(f, memory, "in").ok());
  ReferenceReader expected{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  std::vector<char> line(Capacity), value(Capacity);
  for (size_t lines = 0; expected.position < bytes.size(); ++lines) {
    ASSERT_EQ(atEnd(f), referenceAtEnd(expected)) << "line " << lines;
    const size_t got = readLineInto(f, line.data(), Capacity);
    const size_t n = referenceReadLine(expected, Capacity, value.data());
    ASSERT_EQ(std::string_view(line.data(), got), std::string_view(value.data(), n))
        << "line " << lines;
    ASSERT_EQ(f.lineCut, expected.cut) << "line " << lines;
    ASSERT_EQ(f.lineNumber, lines + 1);
  }
  EXPECT_TRUE(atEnd(f));
  closeReader(f);
}

TEST(LineReader, OpeningAgainReadsTheFileAsItIsNow) {
  MemoryFileSystem files;
  const std::string x70(70, 'x'), y70(70, 'y');
  // The line ends seen while reading the first contents are not those of
  // the second.
  files.setFile("in", "a\r\n" + x70 + "\r\n");
  LineReader f;
  openForReading(f, files, "in");
  BoundedString line = boundedString(95);
  readLine(f, line);
  files.setFile("in", "abcd\r\n" + y70 + "\r\n" + y70 + "\r\n");
  openForReading(f, files, "in");
  Lines lines;
  while (!atEnd(f)) {
    readLine(f, line);
    lines.emplace_back(text(line));
  }
  EXPECT_EQ(lines, (Lines{"abcd", y70, y70}));
  closeReader(f);
}

}  // namespace
}  // namespace tarvolin
