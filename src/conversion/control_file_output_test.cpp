// Whole conversions of fixture configurations, compared byte for byte with
// the control file expected, and failures during the area passes.
#include "conversion/control_file_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "conversion/area_definitions.h"
#include "conversion/run_sequence.h"
#include "support/console_fake.h"
#include "support/test_files.h"

namespace {

int runConverter(const std::string& input, const std::string& output) {
  resetConsoleFake();
  const char* argv[] = {"tarvolin", input.c_str(), output.c_str()};
  return RunSequence(3, argv);
}

TEST(ControlFileOutput, FixtureCasesGiveTheirControlFiles) {
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TARVOLIN_CASES)) {
    ScratchDir dir;
    const std::string out = dir / "msgarea.ctl";
    EXPECT_EQ(runConverter(entry.path() / "input.cfg", out), ExitSuccess) << entry.path();
    EXPECT_EQ(readFile(out), readFile(entry.path() / "expected.ctl")) << entry.path();
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

TEST(ControlFileOutput, MoreThanTwentyGroupsWriteNothing) {
  ScratchDir dir;
  std::string cfg;
  for (char c = 'A'; c <= 'U'; ++c) cfg += std::string(";Group \"") + c + " D\" O\r\n";
  writeFile(dir / "in.cfg", cfg);
  EXPECT_EQ(runConverter(dir / "in.cfg", dir / "out.ctl"), ExitFailure);
  EXPECT_NE(ConsoleText.find("more than 20 groups"), std::string::npos);
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"in.cfg"});

  writeFile(dir / "out.ctl", "previous");
  EXPECT_EQ(runConverter(dir / "in.cfg", dir / "out.ctl"), ExitFailure);
  EXPECT_EQ(readFile(dir / "out.ctl"), "previous");
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "out.ctl"}));
}

TEST(ControlFileOutput, NumberingGoesOnPast32767AreasInAGroup) {
  ScratchDir dir;
  std::string cfg = ";Group \"A Many\" O\n;EchoSpec T A \"D\" -n\n";
  for (int i = 0; i < 32770; ++i) cfg += "Echoarea T p -z\n";
  writeFile(dir / "in.cfg", cfg);
  ASSERT_EQ(runConverter(dir / "in.cfg", dir / "out.ctl"), ExitSuccess);
  const std::string out = readFile(dir / "out.ctl");
  // The name keeps five characters: the letter and four digits.
  EXPECT_NE(out.find("MsgArea A3276\r\n"), std::string::npos);
  size_t blocks = 0;
  for (size_t at = out.find("End MsgArea"); at != std::string::npos; at = out.find("End MsgArea", at + 1)) ++blocks;
  EXPECT_EQ(blocks, 32770u);
}

TEST(ControlFileOutput, ConfigurationGoneBeforeTheAreaPassFailsAsNotFound) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", ";Group \"A Alpha\" O\r\n");
  resetGroupDefinitions();
  resetAreaDefinitions();
  resetControlFileOutput();
  assign(InputPath, dir / "in.cfg");
  bind(ConfigFile, text(InputPath));
  openForReading(ConfigFile);
  bind(ControlFile, dir / "out.ctl");
  create(ControlFile);
  readGroups(ConfigFile);
  EXPECT_EQ(Groups.count, 1);
  unlink((dir / "in.cfg").c_str());
  try {
    writeControlFile();
    FAIL() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.message, FileNotFound);
  }
  close(ControlFile);
}

}  // namespace
