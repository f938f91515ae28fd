// The file system in memory: what is written reads back, replacements take
// the old file's place or leave it alone as the seam promises, and every
// fault that the sweep asks for leaves the state it claims.
#include "platform/files_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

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

void failNextCall(MemoryFileSystem& fs) { fs.failCall(fs.callCount() + 1, Injected); }

// Writes all of `bytes`, in as many writes as it takes, each moving at
// least one byte and at most `limit` (when not 0).
Status writeAll(File& file, std::string_view bytes, size_t limit = 0) {
  while (!bytes.empty()) {
    size_t put = 0;
    if (Status e = file.write(bytes.data(), bytes.size(), put); !e.ok()) return e;
    EXPECT_GE(put, 1u);
    if (limit != 0) {
      EXPECT_LE(put, limit);
    }
    bytes.remove_prefix(put);
  }
  return {};
}

// Reads to the end in reads of up to 5000 bytes, each moving at most
// `limit` (when not 0).
std::string readRest(File& file, size_t limit = 0) {
  std::string all;
  char buffer[5000];
  size_t got = 0;
  do {
    EXPECT_TRUE(file.read(buffer, sizeof buffer, got).ok());
    if (limit != 0) {
      EXPECT_LE(got, limit);
    }
    all.append(buffer, got);
  } while (got != 0);
  return all;
}

// Copies `from` to `to` through the seam as a run does, stopping at the
// first failure; the configuration is the file that was read, twice, from
// one opening.
Status copyThroughSeam(MemoryFileSystem& fs, const std::string& from, const std::string& to) {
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

TEST(MemoryFiles, ReadsBackWhatWasWrittenUnderAnyTransferLimit) {
  const std::string bytes = payload(12345);
  for (const size_t limit : {0, 1, 3, 4096}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    MemoryFileSystem fs;
    fs.makeDirectory("d");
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
    EXPECT_EQ(fs.paths(), (Paths{"d", "d/out"}));
  }
}

// A file open for reading sees the stored bytes as they are at each call,
// so a configuration that changes between passes shows it, in its bytes and
// in its stamp; a name removed changes its change time alone.
TEST(MemoryFiles, OpenFileSeesTheBytesChange) {
  MemoryFileSystem fs;
  fs.setFile("cfg", "abcdef");
  ASSERT_TRUE(fs.link("cfg", "alias"));
  std::unique_ptr<File> in;
  ASSERT_TRUE(fs.openForReading("cfg", in).ok());
  FileStamp first, now;
  ASSERT_TRUE(in->stamp(first).ok());
  EXPECT_EQ(first.size, 6u);
  char buffer[3];
  size_t got = 0;
  ASSERT_TRUE(in->read(buffer, 3, got).ok());
  EXPECT_EQ(std::string(buffer, got), "abc");
  ASSERT_TRUE(fs.removeFile("cfg"));
  ASSERT_TRUE(in->stamp(now).ok());
  EXPECT_EQ(now.modified, first.modified);
  EXPECT_NE(now.changed, first.changed);
  fs.setFile("alias", "abcdefgh");
  ASSERT_TRUE(in->stamp(now).ok());
  EXPECT_EQ(now.size, 8u);
  EXPECT_NE(now.modified, first.modified);
  EXPECT_EQ(readRest(*in), "defgh");
  fs.setFile("alias", "ab");
  EXPECT_EQ(readRest(*in), "");
  EXPECT_TRUE(in->stamp(now).ok());
  EXPECT_EQ(now.size, 2u);
  ASSERT_TRUE(in->rewind().ok());
  EXPECT_EQ(readRest(*in), "ab");
}

// Each call of a whole copy is made to fail in turn: the copy stops at that
// very call, as counted and logged, and the old file stays with nothing
// left beside it.
TEST(MemoryFiles, EveryCallOfACopyCanFailAlone) {
  const auto setUp = [](MemoryFileSystem& fs) {
    fs.setFile("d/in", payload(40));
    fs.setFile("d/out", "old");
    fs.limitTransfers(25);
  };
  MemoryFileSystem clean;
  setUp(clean);
  ASSERT_TRUE(copyThroughSeam(clean, "d/in", "d/out").ok());
  ASSERT_EQ(clean.fileContents("d/out"), payload(40));
  const std::vector<MemoryCall> calls = clean.calls();
  ASSERT_EQ(calls.size(), clean.callCount());
  EXPECT_EQ(calls.front(), (MemoryCall{"openForReading", "d/in"}));
  EXPECT_EQ(calls.back(), (MemoryCall{"commit", "d/out"}));

  for (uint64_t k = 1; k <= calls.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + std::string(calls[k - 1].operation));
    for (const bool logging : {true, false}) {
      MemoryFileSystem fs;
      setUp(fs);
      fs.setLogging(logging);
      fs.failCall(k, Injected);
      EXPECT_EQ(copyThroughSeam(fs, "d/in", "d/out").code, Injected);
      EXPECT_EQ(fs.callCount(), k);
      if (logging) {
        EXPECT_EQ(fs.calls(), std::vector<MemoryCall>(calls.begin(), calls.begin() + k));
      } else {
        EXPECT_TRUE(fs.calls().empty());
      }
      EXPECT_EQ(fs.fileContents("d/out"), "old");
      EXPECT_EQ(fs.paths(), (Paths{"d", "d/in", "d/out"}));
    }
  }
}

TEST(MemoryFiles, FailingCallLeavesTheStateItClaims) {
  MemoryFileSystem fs;
  fs.setFile("in", "abc");
  fs.setFile("out", "old");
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
  EXPECT_EQ(fs.paths(), (Paths{"in", "out"}));

  ASSERT_TRUE(fs.createReplacement("out", out).ok());
  ASSERT_TRUE(writeAll(out->file(), "new").ok());
  size_t put = 99;
  failNextCall(fs);
  EXPECT_EQ(out->file().write("more", 4, put).code, Injected);
  EXPECT_EQ(put, 0u);
  EXPECT_EQ(fs.fileContents(temporary), "new");
  failNextCall(fs);
  EXPECT_EQ(out->commit({}).code, Injected);
  EXPECT_EQ(fs.fileContents("out"), "old");
  EXPECT_EQ(fs.paths(), (Paths{"in", "out"}));
  EXPECT_EQ(out->file().write("x", 1, put).code, BadFile);

  failNextCall(fs);
  EXPECT_FALSE(fs.sameFile("in", "in"));
  EXPECT_TRUE(fs.sameFile("in", "in"));
}

TEST(MemoryFiles, CommitTakesTheOldNameAndDiscardLeavesTheOldFile) {
  MemoryFileSystem fs;
  fs.setFile("d/out", "old");
  ASSERT_TRUE(fs.link("d/out", "d/alias"));

  std::unique_ptr<Replacement> first, second;
  ASSERT_TRUE(fs.createReplacement("d/out", first).ok());
  ASSERT_TRUE(fs.createReplacement("d/out", second).ok());
  const Paths during = fs.paths();
  ASSERT_EQ(during.size(), 5u);
  for (const std::string& path : {during[1], during[2]}) {
    EXPECT_EQ(path.size(), std::string("d/.tarvolin-000000").size()) << path;
    EXPECT_EQ(path.rfind("d/.tarvolin-", 0), 0u) << path;
    EXPECT_EQ(path.find_first_not_of("0123456789", 12), std::string::npos) << path;
  }

  ASSERT_TRUE(writeAll(first->file(), "new").ok());
  EXPECT_EQ(fs.fileContents("d/out"), "old");
  ASSERT_TRUE(first->commit({}).ok());
  EXPECT_EQ(fs.fileContents("d/out"), "new");
  // The old file lives on under its other name, as after a rename.
  EXPECT_EQ(fs.fileContents("d/alias"), "old");

  ASSERT_TRUE(writeAll(second->file(), "discarded").ok());
  second.reset();
  EXPECT_EQ(fs.fileContents("d/out"), "new");
  EXPECT_EQ(fs.paths(), (Paths{"d", "d/alias", "d/out"}));

  // In the current directory the temporary name has no directory before it.
  std::unique_ptr<Replacement> here;
  ASSERT_TRUE(fs.createReplacement("here", here).ok());
  EXPECT_EQ(fs.paths()[0].rfind(".tarvolin-", 0), 0u);
  ASSERT_TRUE(here->commit({}).ok());
  EXPECT_EQ(fs.fileContents("here"), "");
}

TEST(MemoryFiles, CommitKeepsTheReadOnlyMarkOfTheFileItReplaces) {
  MemoryFileSystem fs;
  fs.setFile("out", "old");
  fs.onTemporaryCreated([&](std::string_view) { fs.setReadOnly("out", true); });
  std::unique_ptr<Replacement> out;
  ASSERT_TRUE(fs.createReplacement("out", out).ok());
  ASSERT_TRUE(out->commit({}).ok());
  fs.onTemporaryCreated({});
  EXPECT_EQ(fs.createReplacement("out", out).kind, StatusKind::NotPermitted);
}

TEST(MemoryFiles, OnlyAnAliasIsTheSameFile) {
  MemoryFileSystem fs;
  fs.setFile("a", "same bytes");
  fs.setFile("b", "same bytes");
  ASSERT_TRUE(fs.link("a", "d/c"));
  fs.makeDevice("dev");
  ASSERT_TRUE(fs.link("dev", "dev2"));
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"a", "a", true},  {"a", "d/c", true},  {"d/c", "a", true},   {"dev", "dev2", true},
      {"a", "b", false}, {"a", "./a", false}, {"a", "gone", false}, {"gone", "gone", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fs.sameFile(c.a, c.b), c.same) << c.a << " " << c.b;
  EXPECT_FALSE(fs.link("a", "b"));
  EXPECT_FALSE(fs.link("d", "e"));
}

// The control file may become the configuration after the run's own check;
// the commit looks again.
TEST(MemoryFiles, CommitRefusesToReplaceTheOpenConfiguration) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> before, between;
    StatusKind expected;
  } cases[] = {
      {"a different file", [](MemoryFileSystem&) {}, [](MemoryFileSystem&) {}, StatusKind::Ok},
      {"an alias from the start", [](MemoryFileSystem& fs) { fs.link("cfg", "out"); },
       [](MemoryFileSystem&) {}, StatusKind::IsConfiguration},
      {"an alias made after the creation", [](MemoryFileSystem&) {},
       [](MemoryFileSystem& fs) {
         fs.removeFile("out");
         fs.link("cfg", "out");
       },
       StatusKind::IsConfiguration},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.setFile("cfg", "configuration");
    c.before(fs);
    std::unique_ptr<File> configuration;
    ASSERT_TRUE(fs.openForReading("cfg", configuration).ok());
    std::unique_ptr<Replacement> out;
    ASSERT_TRUE(fs.createReplacement("out", out).ok());
    ASSERT_TRUE(writeAll(out->file(), "control").ok());
    c.between(fs);
    const FileIdentity inputs[] = {configuration->identity()};
    EXPECT_EQ(out->commit(inputs).kind, c.expected);
    EXPECT_EQ(fs.fileContents("cfg"), "configuration");
    EXPECT_EQ(fs.fileContents("out"),
              c.expected == StatusKind::Ok ? "control" : "configuration");
    EXPECT_EQ(fs.paths(), (Paths{"cfg", "out"}));
  }
}

TEST(MemoryFiles, ReplacementRefusedWhereItCannotBeWritten) {
  MemoryFileSystem fs;
  fs.makeDirectory("locked");
  fs.setFile("locked/old", "old");
  fs.setReadOnly("locked", true);
  fs.setFile("readonly", "kept");
  fs.setReadOnly("readonly", true);
  fs.makeDirectory("dir");
  fs.makeDevice("dev");
  fs.setFile("plain", "");
  const Paths before = fs.paths();
  const struct {
    const char* path;
    StatusKind expected;
  } cases[] = {
      {"missing/out", StatusKind::NotFound},     {"locked/new", StatusKind::NotPermitted},
      {"locked/old", StatusKind::NotPermitted},  {"readonly", StatusKind::NotPermitted},
      {"dir", StatusKind::NotRegularFile},       {"", StatusKind::NotRegularFile},
      {"dev", StatusKind::NotRegularFile},       {"plain/out", StatusKind::NotFound},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Replacement> out;
    const Status status = fs.createReplacement(c.path, out);
    EXPECT_EQ(status.kind, c.expected) << c.path;
    EXPECT_EQ(status.path, c.path);
    EXPECT_EQ(out, nullptr) << c.path;
  }
  EXPECT_EQ(fs.paths(), before);

  std::unique_ptr<File> in;
  ASSERT_TRUE(fs.openForReading("readonly", in).ok());
  EXPECT_EQ(readRest(*in), "kept");
  ASSERT_TRUE(fs.openForReading("locked/old", in).ok());
  EXPECT_EQ(readRest(*in), "old");
}

// A device is neither read nor replaced: nothing is made for it.
TEST(MemoryFiles, DeviceIsNeitherReadNorReplaced) {
  MemoryFileSystem fs;
  fs.makeDevice("dev/null");
  std::unique_ptr<File> in;
  EXPECT_EQ(fs.openForReading("dev/null", in).kind, StatusKind::NotRegularFile);
  EXPECT_EQ(in, nullptr);

  bool hookRan = false;
  fs.onTemporaryCreated([&](std::string_view) { hookRan = true; });
  std::unique_ptr<Replacement> out;
  EXPECT_EQ(fs.createReplacement("dev/null", out).kind, StatusKind::NotRegularFile);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(fs.paths(), (Paths{"dev", "dev/null"}));
  EXPECT_FALSE(hookRan);
}

// The old control file's first bytes come from the file the replacement
// holds since its creation, whatever is put under its name afterwards.
TEST(MemoryFiles, OldStartComesFromTheFileHeldSinceTheCreation) {
  const struct {
    const char* name;
    const char* old;  // null: no old control file
    size_t asked;
    std::string expected;
  } cases[] = {
      {"no old file", nullptr, 10, ""},
      {"whole file", "old\n", 10, "old\n"},
      {"first bytes", "old\n", 2, "ol"},
      {"empty file", "", 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.makeDirectory("d");
    if (c.old != nullptr) fs.setFile("d/out", c.old);
    std::unique_ptr<Replacement> out;
    ASSERT_TRUE(fs.createReplacement("d/out", out).ok());
    fs.removeFile("d/out");
    fs.setFile("d/out", "swapped in\r\n");
    char buffer[10];
    size_t got = 99;
    EXPECT_TRUE(out->readOldStart(buffer, c.asked, got).ok());
    EXPECT_EQ(std::string(buffer, got), c.expected);
    failNextCall(fs);
    EXPECT_EQ(out->readOldStart(buffer, c.asked, got).code, Injected);
    EXPECT_EQ(got, 0u);
  }
}

// Temporary files beside the control file that no replacement writes are
// left over; those of live replacements, other names and other directories
// are not.
TEST(MemoryFiles, LeftoversAreTemporaryFilesThatNoReplacementWrites) {
  MemoryFileSystem fs;
  fs.setFile("d/.tarvolin-000007", "left");
  fs.setFile("d/.tarvolin-7", "another name");
  fs.setFile("d/sub/.tarvolin-000008", "another directory");
  fs.setFile(".tarvolin-000009", "another directory");
  fs.makeDirectory("d/.tarvolin-000010");
  std::unique_ptr<Replacement> first, second;
  ASSERT_TRUE(fs.createReplacement("d/out", first).ok());
  ASSERT_TRUE(fs.createReplacement("d/other", second).ok());
  std::vector<std::string> names;
  first->findLeftovers(names);
  EXPECT_EQ(names, Paths{".tarvolin-000007"});
  EXPECT_TRUE(fs.exists("d/.tarvolin-000007"));

  names.clear();
  failNextCall(fs);
  second->findLeftovers(names);
  EXPECT_TRUE(names.empty());
}

// The change time moves with every change of the file, the modification
// time only with its bytes or when it is set.
TEST(MemoryFiles, StampTellsEveryChange) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> change;
  } cases[] = {
      {"bytes", [](MemoryFileSystem& fs) { fs.setFile("f", "other"); }},
      {"time put back",
       [](MemoryFileSystem& fs) {
         fs.setFile("f", "bytes");
         fs.setModifiedTime("f", 1);
       }},
      {"name added", [](MemoryFileSystem& fs) { fs.link("f", "g"); }},
      {"name removed", [](MemoryFileSystem& fs) { fs.removeFile("f"); }},
      {"marked read-only", [](MemoryFileSystem& fs) { fs.setReadOnly("f", true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.setFile("f", "bytes");
    std::unique_ptr<File> file;
    ASSERT_TRUE(fs.openForReading("f", file).ok());
    FileStamp before, after;
    ASSERT_TRUE(file->stamp(before).ok());
    c.change(fs);
    ASSERT_TRUE(file->stamp(after).ok());
    EXPECT_EQ(after.size, 5u);
    EXPECT_NE(after.changed, before.changed);
  }
}

TEST(MemoryFiles, HookRunsBetweenCreationAndFirstWrite) {
  MemoryFileSystem fs;
  fs.setFile("d/out", "old");
  std::string temporary;
  fs.onTemporaryCreated([&](std::string_view path) {
    temporary = path;
    EXPECT_EQ(fs.fileContents(path), "");
    EXPECT_EQ(fs.calls().back(), (MemoryCall{"createReplacement", "d/out"}));
  });
  std::unique_ptr<Replacement> out;
  ASSERT_TRUE(fs.createReplacement("d/out", out).ok());
  ASSERT_FALSE(temporary.empty());
  EXPECT_EQ(fs.callCount(), 1u);
  ASSERT_TRUE(writeAll(out->file(), "new").ok());
  EXPECT_EQ(fs.calls().back(), (MemoryCall{"write", temporary}));
}

// What is put under the temporary name after its creation is neither
// written nor moved into the control file's place.
TEST(MemoryFiles, FileSwappedUnderTheTemporaryNameIsLeftAlone) {
  MemoryFileSystem fs;
  fs.setFile("d/out", "old");
  std::string temporary;
  fs.onTemporaryCreated([&](std::string_view path) {
    temporary = path;
    fs.removeFile(path);
    fs.setFile(path, "planted");
  });
  std::unique_ptr<Replacement> out;
  ASSERT_TRUE(fs.createReplacement("d/out", out).ok());
  ASSERT_TRUE(writeAll(out->file(), "new").ok());
  EXPECT_EQ(fs.fileContents(temporary), "planted");
  EXPECT_EQ(out->commit({}).kind, StatusKind::NotFound);
  EXPECT_EQ(fs.fileContents("d/out"), "old");
  EXPECT_EQ(fs.fileContents(temporary), "planted");
}

}  // namespace
}  // namespace tarvolin
