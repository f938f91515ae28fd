// The file system in memory: what is written reads back, open files see the
// stored bytes change, and replacements take the old file's place or leave
// it alone as the seam promises.
#include "platform/files_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/file_transfers.h"

namespace tarvolin {
namespace {

using Paths = std::vector<std::string>;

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
  EXPECT_EQ(fs.fileContents(fs.temporaryPath(*first)), "new");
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
  std::unique_ptr<Replacement> out;
  ASSERT_TRUE(fs.createReplacement("out", out).ok());
  fs.setReadOnly("out", true);
  ASSERT_TRUE(out->commit({}).ok());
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

  std::unique_ptr<Replacement> out;
  EXPECT_EQ(fs.createReplacement("dev/null", out).kind, StatusKind::NotRegularFile);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(fs.paths(), (Paths{"dev", "dev/null"}));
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

// What is put under the temporary name after its creation is neither
// written nor moved into the control file's place.
TEST(MemoryFiles, FileSwappedUnderTheTemporaryNameIsLeftAlone) {
  MemoryFileSystem fs;
  fs.setFile("d/out", "old");
  std::unique_ptr<Replacement> out;
  ASSERT_TRUE(fs.createReplacement("d/out", out).ok());
  const std::string temporary = fs.temporaryPath(*out);
  ASSERT_TRUE(fs.removeFile(temporary));
  fs.setFile(temporary, "planted");
  ASSERT_TRUE(writeAll(out->file(), "new").ok());
  EXPECT_EQ(fs.fileContents(temporary), "planted");
  EXPECT_EQ(out->commit({}).kind, StatusKind::NotFound);
  EXPECT_EQ(fs.fileContents("d/out"), "old");
  EXPECT_EQ(fs.fileContents(temporary), "planted");
}

}  // namespace
}  // namespace tarvolin
