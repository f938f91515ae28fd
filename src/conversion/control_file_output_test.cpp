// Whole conversions in memory: groups past the table, numbering past 16
// bits, and the configuration gone before an area pass.
#include "conversion/control_file_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "platform/files_memory.h"
#include "support/console_fake.h"
#include "support/in_process_run.h"

namespace tarvolin {
namespace {

TEST(ControlFileOutput, MoreThanTwentyGroupsWriteNothing) {
  MemoryFileSystem files;
  std::string cfg;
  for (char c = 'A'; c <= 'U'; ++c) cfg += std::string(";Group \"") + c + " D\" O\r\n";
  files.setFile("in.cfg", cfg);
  EXPECT_EQ(runInProcess(files, {"in.cfg", "out.ctl"}), ExitFailure);
  EXPECT_NE(ConsoleText.find("more than 20 groups"), std::string::npos);
  EXPECT_EQ(files.paths(), std::vector<std::string>{"in.cfg"});

  files.setFile("out.ctl", "previous");
  EXPECT_EQ(runInProcess(files, {"in.cfg", "out.ctl"}), ExitFailure);
  EXPECT_EQ(files.fileContents("out.ctl"), "previous");
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"in.cfg", "out.ctl"}));
}

TEST(ControlFileOutput, NumberingGoesOnPast32767AreasInAGroup) {
  MemoryFileSystem files;
  std::string cfg = ";Group \"A Many\" O\n;EchoSpec T A \"D\" -n\n";
  for (int i = 0; i < 32770; ++i) cfg += "Echoarea T p -z\n";
  files.setFile("in.cfg", cfg);
  ASSERT_EQ(runInProcess(files, {"in.cfg", "out.ctl"}), ExitSuccess);
  const std::string out = files.fileContents("out.ctl").value_or("");
  // The name keeps five characters: the letter and four digits.
  EXPECT_NE(out.find("MsgArea A3276\r\n"), std::string::npos);
  size_t blocks = 0;
  for (size_t at = out.find("End MsgArea"); at != std::string::npos; at = out.find("End MsgArea", at + 1)) ++blocks;
  EXPECT_EQ(blocks, 32770u);
}

// A file that takes whatever is written and forgets it.
class Sink final : public File {
 public:
  ErrorCode read(char*, size_t, size_t& got) override {
    got = 0;
    return 0;
  }
  ErrorCode write(const char*, size_t n, size_t& put) override {
    put = n;
    return 0;
  }
  ErrorCode size(uint64_t& bytes) override {
    bytes = 0;
    return 0;
  }
  ErrorCode sync() override { return 0; }
  ErrorCode close() override { return 0; }
};

TEST(ControlFileOutput, ConfigurationGoneBeforeTheAreaPassFailsAsNotFound) {
  MemoryFileSystem files;
  files.setFile("in.cfg", ";Group \"A Alpha\" O\r\n");
  LineReader config;
  ASSERT_EQ(openForReading(config, files, "in.cfg").code, 0u);
  Sink sink;
  LineWriter control;
  startWriting(control, sink);
  const GroupTable groups = readGroups(config);
  EXPECT_EQ(groups.count, 1);
  files.removeFile("in.cfg");
  AreaState state;
  try {
    writeControlFile(config, control, groups, state);
    FAIL() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.message, FileNotFound);
  }
}

}  // namespace
}  // namespace tarvolin
