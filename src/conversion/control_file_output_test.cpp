// Whole conversions in memory: groups past the table, numbering past 16
// bits, and the configuration removed or changed before an area pass.
#include "conversion/control_file_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "conversion/configuration_reader.h"
#include "conversion/run_sequence.h"
#include "platform/files_memory.h"
#include "support/recording_console.h"
#include "support/in_process_run.h"

namespace tarvolin {
namespace {

// A run that finds too many groups must fail before it touches the control file, whether or not
// one already exists; both cases run on the same in-memory files.
TEST(ControlFileOutput, MoreThanTwentyGroupsWriteNothing) {
  MemoryFileSystem files;
  std::string cfg;
  // 'A' to 'U' makes 21 groups, one more than the 20 that the message names.
  for (char c = 'A'; c <= 'U'; ++c) cfg += std::string(";Group \"") + c + " D\" O\r\n";
  files.setFile("in.cfg", cfg);
  RecordingConsole console;
  EXPECT_EQ(runInProcess(files, console, {"in.cfg", "out.ctl"}), ExitFailure);
  EXPECT_NE(console.text.find("more than 20 groups"), std::string::npos);
  // The list of paths covers the whole file system, so a leftover temporary file would fail here
  // as well as an empty control file.
  EXPECT_EQ(files.paths(), std::vector<std::string>{"in.cfg"});

  files.setFile("out.ctl", "previous");
  EXPECT_EQ(runInProcess(files, {"in.cfg", "out.ctl"}).status, ExitFailure);
  EXPECT_EQ(files.fileContents("out.ctl"), "previous");
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"in.cfg", "out.ctl"}));
}

// The Style line: local and read-only each at most once, local first, in
// whichever order the flags come.
TEST(ControlFileOutput, StyleLineTable) {
  // Flags take three characters each with the letter second, so "-n -r" gives 'n' and 'r'. The
  // plain echo row keeps a trailing blank because the echo words end in one, while the local words
  // get theirs only before ReadOnly.
  const struct {
    std::string_view flags, style;
  } rows[] = {
      {"-n", "Squish Pub Echo "},
      {"-n -r", "Squish Pub Echo ReadOnly"},
      {"-r -r", "Squish Pub Echo ReadOnly"},
      {"-o -n", "Squish Pub Local"},
      {"-o -r", "Squish Pub Local ReadOnly"},
      {"-r -o", "Squish Pub Local ReadOnly"},
      {"-o -o", "Squish Pub Local"},
  };
  for (const auto& row : rows) {
    // Fresh files for each row: a control file left by the row before could decide the line end of
    // the next.
    MemoryFileSystem files;
    files.setFile("in.cfg", ";Group \"A Normal . A\" . . O\r\n;EchoSpec T A \"D\" " +
                                std::string(row.flags) + "\r\nEchoarea T p -z\r\n");
    ASSERT_EQ(runInProcess(files, {"in.cfg", "out.ctl"}).status, ExitSuccess);
    const std::string out = files.fileContents("out.ctl").value_or("");
    // The line feeds at both ends of the pattern make it match the whole line, so a doubled word
    // or a lost trailing blank fails.
    EXPECT_NE(out.find("\n        Style           " + std::string(row.style) + "\n"),
              std::string::npos)
        << row.flags << "\n"
        << out;
  }
}

// The count passes 32767, where a signed 16-bit area number would overflow.
TEST(ControlFileOutput, NumberingGoesOnPast32767AreasInAGroup) {
  MemoryFileSystem files;
  // One ;EchoSpec line serves all the areas, since an area line without its own takes the latest
  // values.
  std::string cfg = ";Group \"A Many\" O\n;EchoSpec T A \"D\" -n\n";
  for (int i = 0; i < 32770; ++i) cfg += "Echoarea T p -z\n";
  files.setFile("in.cfg", cfg);
  ASSERT_EQ(runInProcess(files, {"in.cfg", "out.ctl"}).status, ExitSuccess);
  const std::string out = files.fileContents("out.ctl").value_or("");
  // The name keeps five characters: the letter and four digits.
  EXPECT_NE(out.find("MsgArea A3276\n"), std::string::npos);
  // Names repeat from area 10000 on, which is "A1000" again, so the end lines are counted to show
  // that no area was dropped.
  size_t blocks = 0;
  for (size_t at = out.find("End MsgArea"); at != std::string::npos; at = out.find("End MsgArea", at + 1)) ++blocks;
  EXPECT_EQ(blocks, 32770u);
}

// A file that keeps whatever is written.
class Sink final : public File {
 public:
  std::string written;

  Status read(char*, size_t, size_t& got) override {
    got = 0;
    return {};
  }
  // Takes all `n` bytes at once, so the writer never has to continue a partial write.
  Status write(const char* buffer, size_t n, size_t& put) override {
    written.append(buffer, n);
    put = n;
    return {};
  }
  Status rewind() override { return {}; }
  Status stamp(FileStamp& stamp) override {
    stamp = {};
    return {};
  }
  Status sync() override { return {}; }
  Status close() override { return {}; }
  FileIdentity identity() const override { return {}; }
};

// The area passes read the file that the group pass read, never one opened
// by name again, and a change of that file stops them: of its bytes, and of
// its names too, which moves its change time.
TEST(ControlFileOutput, AreaPassesReadTheOpenFileAndStopWhenItChanges) {
  const std::string cfg = ";Group \"A Alpha\" O\r\n;EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n";
  std::string sameSize = cfg;
  sameSize.replace(sameSize.find("Echoarea T"), 10, "Echoarea U");
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> change;
    bool refused;
  } cases[] = {
      {"name removed", [](MemoryFileSystem& fs) { fs.removeFile("in.cfg"); }, true},
      {"name given to another file",
       [](MemoryFileSystem& fs) {
         fs.removeFile("in.cfg");
         fs.setFile("in.cfg", ";Group \"B Beta\" O\r\n");
       },
       true},
      {"appended to", [&](MemoryFileSystem& fs) { fs.setFile("in.cfg", cfg + "; more\r\n"); },
       true},
      {"cut short", [&](MemoryFileSystem& fs) { fs.setFile("in.cfg", cfg.substr(0, 20)); }, true},
      {"rewritten at the same size", [&](MemoryFileSystem& fs) { fs.setFile("in.cfg", sameSize); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.setFile("in.cfg", cfg);
    LineReader config;
    ASSERT_TRUE(openForReading(config, files, "in.cfg").ok());
    Sink sink;
    LineWriter control;
    startWriting(control, sink);
    const std::unique_ptr<ConfigurationReader> reading = makeAnnotatedReading(config, "in.cfg");
    EXPECT_EQ(reading->discoverDivisions().outcome, Discovery::Outcome::Ready);
    c.change(files);
    try {
      AreaNaming naming;
  reading->writeControlFile(control, naming);
      flushWriter(control);
      EXPECT_FALSE(c.refused) << "no failure";
      EXPECT_NE(sink.written.find("Tag             T\r\n"), std::string::npos);
    } catch (const IoFailure& failure) {
      EXPECT_TRUE(c.refused) << "failure " << failure.code;
      EXPECT_EQ(failure.kind, StatusKind::Changed);
    }
  }
}

}  // namespace
}  // namespace tarvolin
