// The run on files in memory, in-process with a recording console: the
// findings after a run and under --check, the control file's line ends,
// and what the options open.
#include "conversion/run_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files_memory.h"
#include "support/console_fake.h"
#include "support/in_process_run.h"
#include "support/transcript.h"

namespace tarvolin {
namespace {

const std::string Cfg = ";Group \"A Alpha\" Home\r\n;EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n";

// A run shows its findings on standard error after "Finished!", at most 100
// and then how many more there are; --check shows all of them on standard
// output, sums them up and touches no second path.
TEST(RunSequence, FindingsFollowFinishedAndCheckListsThemAll) {
  MemoryFileSystem files;
  const std::string in = "in.cfg", out = "out.ctl";
  for (const int areas : {100, 101, 150}) {
    std::string cfg = ";Group \"A Normal . Alpha\" . . Home\r\n";
    std::string findings;
    for (int i = 1; i <= areas; ++i) {
      const std::string tag = "T" + std::to_string(i);
      cfg += ";EchoSpec " + tag + " X \"D\" -n\r\nEchoarea " + tag + " p -z\r\n";
      findings += in + ":" + std::to_string(2 * i + 1) + ": warning: area '" + tag +
                  "' is left out: no ;Group line defines its group 'X'\r\n";
    }
    files.setFile(in, cfg);
    SCOPED_TRACE(std::to_string(areas) + " areas");

    EXPECT_EQ(runInProcess(files, {in, out}), ExitSuccess);
    EXPECT_EQ(ConsoleText, successTranscript(in, out));
    const size_t shown = findings.find(in + ":" + std::to_string(2 * 101 + 1) + ":");
    if (areas <= 100) {
      EXPECT_EQ(ConsoleErrors, findings);
    } else {
      EXPECT_EQ(ConsoleErrors, findings.substr(0, shown) + in + ": note: " +
                                   std::to_string(areas - 100) +
                                   " more warnings are not shown; tarvolin --check " + in +
                                   " lists them all\r\n");
    }

    files.setFile(out, "keep");
    EXPECT_EQ(runInProcess(files, {"--check", in, out}), ExitFailure);
    EXPECT_EQ(ConsoleText, findings + std::to_string(areas) + " warnings in " + in + "\r\n");
    EXPECT_EQ(ConsoleErrors, "");
    EXPECT_TRUE(ConsoleTones.empty());
    EXPECT_EQ(files.fileContents(out), "keep");
  }
}

// The control file's line ends: as in the file it replaces, CR LF when that
// cannot tell, and as an option says whatever the old file holds.
TEST(RunSequence, LineEndFollowsTheOldControlFile) {
  MemoryFileSystem files;
  const std::string in = "in.cfg", out = "out.ctl";
  files.setFile(in, Cfg);
  ASSERT_EQ(runInProcess(files, {in, "reference.ctl"}), ExitSuccess);
  const std::string withCrLf = files.fileContents("reference.ctl").value_or("");
  std::string withLf;
  for (const char c : withCrLf) {
    if (c != '\r') withLf += c;
  }
  ASSERT_NE(withLf, withCrLf);

  enum Old { None, Readable, Unreadable };
  const struct {
    std::string name;
    Old old;
    std::string bytes;
    bool lf;
  } cases[] = {
      {"no old file", None, "", false},
      {"LF", Readable, "old\nfile\r\n", true},
      {"CR LF", Readable, "old\r\nfile\n", false},
      {"LF first", Readable, "\nold", true},
      {"LF as byte 65,536", Readable, std::string(65535, 'x') + "\n", true},
      {"no LF in 65,536 bytes", Readable, std::string(65536, 'x') + "\n", false},
      {"empty", Readable, "", false},
      {"LF, but cannot be read", Unreadable, "old\n", false},
  };
  const struct {
    std::vector<std::string> options;
    int forced;  // -1: none, 0: CR LF, 1: LF
  } optionRows[] = {{{}, -1}, {{"--line-end=lf"}, 1}, {{"--line-end=crlf"}, 0}};
  for (const auto& c : cases) {
    for (const auto& o : optionRows) {
      SCOPED_TRACE(c.name + (o.options.empty() ? "" : ", " + o.options[0]));
      std::vector<std::string> args = o.options;
      args.push_back(in);
      args.push_back(out);
      files.removeFile(out);
      if (c.old != None) files.setFile(out, c.bytes);
      if (c.old == Unreadable) {
        // Fail the opening of the old file, which the run makes only when
        // no option gives the line end.
        files.clearCalls();
        runInProcess(files, args);
        size_t k = 0;
        const std::vector<MemoryCall>& calls = files.calls();
        while (k < calls.size() && !(calls[k].operation == "openForReading" && calls[k].path == out)) ++k;
        const bool opened = k < calls.size();
        ASSERT_EQ(opened, o.forced < 0);
        files.setFile(out, c.bytes);
        files.clearCalls();
        files.failCall(opened ? k + 1 : 0, 5);
      }
      EXPECT_EQ(runInProcess(files, args), ExitSuccess);
      files.failCall(0, 5);
      const bool lf = o.forced < 0 ? c.lf : o.forced == 1;
      EXPECT_EQ(files.fileContents(out), lf ? withLf : withCrLf);
      EXPECT_TRUE(ConsoleText.ends_with("Finished!\r\n"));
    }
  }
}

// A control file that is no regular file is written straight into and never
// read from.
TEST(RunSequence, DeviceAsControlFileIsNeverRead) {
  MemoryFileSystem files;
  files.setFile("in.cfg", Cfg);
  files.makeDevice("device.ctl");
  files.clearCalls();
  EXPECT_EQ(runInProcess(files, {"in.cfg", "device.ctl"}), ExitSuccess);
  EXPECT_GT(files.deviceBytesWritten("device.ctl"), 0u);
  for (const MemoryCall& call : files.calls()) {
    EXPECT_FALSE(call.operation == "openForReading" && call.path == "device.ctl");
  }
}

// The options that convert nothing open nothing they need not: --help,
// --version and a refused option no file at all, --check the configuration
// alone. None of them clears the screen or sounds a tone.
TEST(RunSequence, OptionsOpenOnlyWhatTheyNeed) {
  MemoryFileSystem files;
  const std::string in = "in.cfg", out = "out.ctl";
  files.setFile(in, Cfg);
  const struct {
    std::vector<std::string> args;
    int status;
    bool readsConfiguration;
  } rows[] = {
      {{"--help", in, out}, ExitSuccess, false},
      {{in, out, "--version"}, ExitSuccess, false},
      {{"--frobnicate", in, out}, ExitUsage, false},
      {{in, out, "--line-end=cr"}, ExitUsage, false},
      {{"--check", in, out, "|more"}, ExitFailure, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[2]);
    files.clearCalls();
    EXPECT_EQ(runInProcess(files, row.args), row.status);
    EXPECT_EQ(files.calls().empty(), !row.readsConfiguration);
    for (const MemoryCall& call : files.calls()) EXPECT_EQ(call.path, in);
    EXPECT_EQ(ConsoleClears, 0);
    EXPECT_TRUE(ConsoleTones.empty());
    EXPECT_EQ(files.paths(), std::vector<std::string>{"in.cfg"});
  }
  EXPECT_EQ(runInProcess(files, {in, out}), ExitSuccess);
  EXPECT_EQ(ConsoleClears, 1);
}

}  // namespace
}  // namespace tarvolin
