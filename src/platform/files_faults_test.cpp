// The wrapper that counts, logs and fails the calls, over the file system in
// memory: reads and writes are cut to the limit, every call of a copy can
// fail alone, every fault that the sweep asks for leaves the state it
// claims, and the hooks run where they are promised.
#include "platform/files_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_transfers.h"

namespace tarvolin {
namespace {

using Paths = std::vector<std::string>;

// A code that no call gives by itself.
constexpr SystemCode Injected = 0x4242;
constexpr SystemCode BadFile = EBADF;

// Every byte value, with a line end and an end-of-file byte among them.
std::string payload(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

void failNextCall(FaultInjectingFileSystem& fs) { fs.failCall(fs.callCount() + 1, Injected); }

// Copies `from` to `to` through the seam as a run does, stopping at the
// first failure; the configuration is the file that was read, twice, from
// one opening.
Status copyThroughSeam(FileSystem& fs, const std::string& from, const std::string& to) {
  std::unique_ptr<File> in;
  if (Status e = fs.openForReading(from, in); !e.ok()) return e;
  FileStamp stamp;
  if (Status e = in->stamp(stamp); !e.ok()) return e;
  std::string text;
  char buffer[16];
  size_t got = 0;
  do {
    if (Status e = in->read(buffer, sizeof buffer, got); !e.ok()) return e;
  } while (got != 0);
  if (Status e = in->rewind(); !e.ok()) return e;
  do {
    if (Status e = in->read(buffer, sizeof buffer, got); !e.ok()) return e;
    text.append(buffer, got);
  } while (got != 0);
  if (Status e = in->close(); !e.ok()) return e;
  std::unique_ptr<Replacement> out;
  if (Status e = fs.createReplacement(to, out); !e.ok()) return e;
  if (Status e = writeAll(out->file(), text); !e.ok()) return e;
  if (Status e = out->file().sync(); !e.ok()) return e;
  const FileIdentity inputs[] = {in->identity()};
  return out->commit(inputs);
}

TEST(FaultInjectingFiles, ReadsBackWhatWasWrittenUnderAnyTransferLimit) {
  const std::string bytes = payload(12345);
  for (const size_t limit : {0, 1, 3, 4096}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    MemoryFileSystem memory;
    FaultInjectingFileSystem fs(memory);
    memory.makeDirectory("d");
    fs.limitTransfers(limit);
    std::unique_ptr<Replacement> out;
    ASSERT_TRUE(fs.createReplacement("d/out", out).ok());
    ASSERT_TRUE(writeAll(out->file(), bytes, limit).ok());
    ASSERT_TRUE(out->commit({}).ok());
    std::unique_ptr<File> in;
    ASSERT_TRUE(fs.openForReading("d/out", in).ok());
    FileStamp stamp;
    EXPECT_TRUE(in->stamp(stamp).ok());
    EXPECT_EQ(stamp.size, bytes.size());
    EXPECT_EQ(readRest(*in, limit), bytes);
    EXPECT_EQ(memory.paths(), (Paths{"d", "d/out"}));
  }
}

// Each call of a whole copy is made to fail in turn: the copy stops at that
// very call, as counted and logged, and the old file stays with nothing
// left beside it.
TEST(FaultInjectingFiles, EveryCallOfACopyCanFailAlone) {
  const auto setUp = [](MemoryFileSystem& memory, FaultInjectingFileSystem& fs) {
    memory.setFile("d/in", payload(40));
    memory.setFile("d/out", "old");
    fs.limitTransfers(25);
  };
  MemoryFileSystem cleanMemory;
  FaultInjectingFileSystem clean(cleanMemory);
  setUp(cleanMemory, clean);
  ASSERT_TRUE(copyThroughSeam(clean, "d/in", "d/out").ok());
  ASSERT_EQ(cleanMemory.fileContents("d/out"), payload(40));
  const std::vector<FileCall> calls = clean.calls();
  ASSERT_EQ(calls.size(), clean.callCount());
  EXPECT_EQ(calls.front(), (FileCall{"openForReading", "d/in"}));
  EXPECT_EQ(calls.back(), (FileCall{"commit", "d/out"}));

  for (uint64_t k = 1; k <= calls.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + std::string(calls[k - 1].operation));
    for (const bool logging : {true, false}) {
      MemoryFileSystem memory;
      FaultInjectingFileSystem fs(memory);
      setUp(memory, fs);
      fs.setLogging(logging);
      fs.failCall(k, Injected);
      EXPECT_EQ(copyThroughSeam(fs, "d/in", "d/out").code, Injected);
      EXPECT_EQ(fs.callCount(), k);
      if (logging) {
        EXPECT_EQ(fs.calls(), std::vector<FileCall>(calls.begin(), calls.begin() + k));
      } else {
        EXPECT_TRUE(fs.calls().empty());
      }
      EXPECT_EQ(memory.fileContents("d/out"), "old");
      EXPECT_EQ(memory.paths(), (Paths{"d", "d/in", "d/out"}));
    }
  }
}

TEST(FaultInjectingFiles, FailingCallLeavesTheStateItClaims) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem fs(memory);
  memory.setFile("in", "abc");
  memory.setFile("out", "old");
  memory.setFile(".tarvolin-000007", "left");
  std::string temporary;
  fs.onTemporaryCreated([&](std::string_view path) { temporary = path; });

  std::unique_ptr<File> in;
  ASSERT_TRUE(fs.openForReading("in", in).ok());
  std::unique_ptr<File> none = std::move(in);
  failNextCall(fs);
  EXPECT_EQ(fs.openForReading("in", none).code, Injected);
  EXPECT_EQ(none, nullptr);

  ASSERT_TRUE(fs.openForReading("in", in).ok());
  char buffer[8];
  size_t got = 99;
  failNextCall(fs);
  EXPECT_EQ(in->read(buffer, sizeof buffer, got).code, Injected);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(readRest(*in), "abc");

  failNextCall(fs);
  EXPECT_EQ(in->close().code, Injected);
  EXPECT_EQ(in->read(buffer, sizeof buffer, got).code, BadFile);

  std::unique_ptr<Replacement> out;
  failNextCall(fs);
  EXPECT_EQ(fs.createReplacement("out", out).code, Injected);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(temporary, "");
  EXPECT_EQ(memory.paths(), (Paths{".tarvolin-000007", "in", "out"}));

  ASSERT_TRUE(fs.createReplacement("out", out).ok());
  got = 99;
  failNextCall(fs);
  EXPECT_EQ(out->readOldStart(buffer, sizeof buffer, got).code, Injected);
  EXPECT_EQ(got, 0u);
  std::vector<std::string> names;
  failNextCall(fs);
  out->findLeftovers(names);
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(writeAll(out->file(), "new").ok());
  size_t put = 99;
  failNextCall(fs);
  EXPECT_EQ(out->file().write("more", 4, put).code, Injected);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(memory.fileContents(temporary), "new");
  failNextCall(fs);
  const Status commit = out->commit({});
  EXPECT_EQ(commit.code, Injected);
  EXPECT_EQ(commit.path, "out");
  EXPECT_EQ(memory.fileContents("out"), "old");
  EXPECT_EQ(memory.paths(), (Paths{".tarvolin-000007", "in", "out"}));
  const Status write = out->file().write("x", 1, put);
  EXPECT_EQ(write.code, BadFile);
  EXPECT_EQ(write.path, temporary);
  EXPECT_EQ(out->commit({}).code, BadFile);

  failNextCall(fs);
  EXPECT_FALSE(fs.sameFile("in", "in"));
  EXPECT_TRUE(fs.sameFile("in", "in"));
}

// The temporary hook sees the temporary file made and empty, after the
// creation was logged and before anything is written to it; a replacement's
// file logs its calls under the temporary file's path. A creation that is
// refused runs no hook.
TEST(FaultInjectingFiles, HookRunsBetweenCreationAndFirstWrite) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem fs(memory);
  memory.setFile("d/out", "old");
  memory.makeDevice("d/dev");
  std::string temporary;
  fs.onTemporaryCreated([&](std::string_view path) {
    temporary = path;
    EXPECT_EQ(memory.fileContents(path), "");
    EXPECT_EQ(fs.calls().back(), (FileCall{"createReplacement", "d/out"}));
  });
  std::unique_ptr<Replacement> refused;
  EXPECT_EQ(fs.createReplacement("d/dev", refused).kind, StatusKind::NotRegularFile);
  EXPECT_TRUE(temporary.empty());
  fs.clearCalls();

  std::unique_ptr<Replacement> out;
  ASSERT_TRUE(fs.createReplacement("d/out", out).ok());
  ASSERT_FALSE(temporary.empty());
  EXPECT_EQ(fs.callCount(), 1u);
  ASSERT_TRUE(writeAll(out->file(), "new").ok());
  EXPECT_EQ(fs.calls().back(), (FileCall{"write", temporary}));
}

// A temporary hook that throws, as memory that runs out would, leaves no
// temporary file, and the exception reaches the caller.
TEST(FaultInjectingFiles, ThrowingHookLeavesNoTemporaryFile) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem fs(memory);
  memory.setFile("d/out", "old");
  bool made = false;
  fs.onTemporaryCreated([&](std::string_view path) {
    made = memory.exists(path);
    throw std::runtime_error("hook");
  });
  std::unique_ptr<Replacement> out;
  EXPECT_THROW(fs.createReplacement("d/out", out), std::runtime_error);
  EXPECT_TRUE(made);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(memory.fileContents("d/out"), "old");
  EXPECT_EQ(memory.paths(), (Paths{"d", "d/out"}));
}

}  // namespace
}  // namespace tarvolin
