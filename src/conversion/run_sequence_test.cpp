// The run's console dialogue, tones, exit statuses and the care it takes of
// the user's files, run in-process with a recording console.
#include "conversion/run_sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/console_fake.h"
#include "support/file_faults.h"
#include "support/test_files.h"

namespace {

const std::string Cfg = ";Group \"A Alpha\" Home\r\n;EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n";

int run(std::vector<std::string> args) {
  resetConsoleFake();
  std::vector<const char*> argv{"tarvolin"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return RunSequence(static_cast<int>(argv.size()), argv.data());
}

std::string crlf(std::vector<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string Banner(::Banner);
const std::string Dots = ".....";

std::string usageText() {
  return crlf({Banner, "", "Error reading command line parameters! Correct syntax is:", "",
               "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl", "",
               "Any legal path or file name can be used.", ""});
}

using Tones = std::vector<std::pair<int, int>>;

TEST(RunSequence, FewerThanTwoParametersShowTheUsage) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {dir / "in.cfg"}, {dir / "in.cfg", ""}, {"", dir / "out"}}) {
    EXPECT_EQ(run(args), ExitUsage);
    EXPECT_EQ(ConsoleText, usageText());
  }
  EXPECT_EQ(readFile(dir / "in.cfg"), Cfg);
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"in.cfg"});
}

TEST(RunSequence, SuccessfulRun) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  writeFile(dir / "out.ctl", "old");
  EXPECT_EQ(run({dir / "in.cfg", dir / "out.ctl", "third", "fourth"}), ExitSuccess);
  EXPECT_EQ(ConsoleText, crlf({Banner, "", "Reading " + (dir / "in.cfg"), "", Dots, "",
                               "Writing " + (dir / "out.ctl"), "", Dots, "", "Finished!"}));
  EXPECT_TRUE(ConsoleTones.empty());
  EXPECT_NE(readFile(dir / "out.ctl").find("MsgArea A1\r\n"), std::string::npos);
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "out.ctl"}));
}

TEST(RunSequence, MissingConfigurationLeavesTheControlFileAlone) {
  ScratchDir dir;
  writeFile(dir / "out.ctl", "old");
  mkdir((dir / "sub").c_str(), 0755);
  for (const std::string input : {"missing.cfg", "sub"}) {
    EXPECT_EQ(run({dir / input, dir / "out.ctl"}), ExitFailure);
    EXPECT_EQ(ConsoleText, crlf({Banner, "", "Reading " + (dir / input), "",
                                 (dir / input) + " not found. Aborting..."}));
    EXPECT_EQ(ConsoleTones, (Tones{{20, 10}, {20, 10}, {20, 10}}));
  }
  EXPECT_EQ(readFile(dir / "out.ctl"), "old");
}

TEST(RunSequence, ControlFileThatCannotBeWritten) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  mkdir((dir / "sub").c_str(), 0755);
  for (const std::string output : {"missing/out.ctl", "sub", "in.cfg/out.ctl"}) {
    EXPECT_EQ(run({dir / "in.cfg", dir / output}), ExitFailure);
    EXPECT_EQ(ConsoleText, crlf({Banner, "", "Reading " + (dir / "in.cfg"), "", Dots, "",
                                 "Writing " + (dir / output), "",
                                 (dir / output) + " cannot be written. Aborting..."}));
    EXPECT_EQ(ConsoleTones, (Tones{{30, 10}, {30, 10}, {30, 10}}));
    EXPECT_EQ(ConsoleLinesRead, 1);
  }
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "sub"}));
}

TEST(RunSequence, RedirectionSignCutsTheArguments) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  EXPECT_EQ(run({dir / "in.cfg", dir / "out.ctl", ">log"}), ExitSuccess);
  EXPECT_EQ(ConsoleTones, (Tones{{1000, 1000}}));
  EXPECT_FALSE(fileExists(dir / "log"));

  EXPECT_EQ(run({dir / "in.cfg", (dir / "b.ctl") + "  |more", "ignored"}), ExitSuccess);
  EXPECT_TRUE(fileExists(dir / "b.ctl"));

  EXPECT_EQ(run({dir / "in.cfg", ">out.ctl", dir / "c.ctl"}), ExitUsage);
  EXPECT_EQ(ConsoleTones, (Tones{{1000, 1000}}));
  EXPECT_EQ(ConsoleText, usageText());
  EXPECT_FALSE(fileExists(dir / "c.ctl"));
}

TEST(RunSequence, AQuotedPathWithABlankIsOneParameter) {
  ScratchDir dir;
  writeFile(dir / "my in.cfg", Cfg);
  EXPECT_EQ(run({dir / "my in.cfg", dir / "my out.ctl"}), ExitSuccess);
  EXPECT_TRUE(fileExists(dir / "my out.ctl"));
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"my in.cfg", "my out.ctl"}));
}

TEST(RunSequence, ParameterLongerThan255IsRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  const std::string longPath = dir.path + "/" + std::string(260 - dir.path.size(), 'x');
  EXPECT_EQ(run({dir / "in.cfg", longPath}), ExitUsage);
  EXPECT_EQ(ConsoleText, crlf({Banner, "", "Parameter 2 is longer than 255 characters. Aborting..."}));
  EXPECT_EQ(run({longPath, dir / "out.ctl"}), ExitUsage);
  EXPECT_NE(ConsoleText.find("Parameter 1 is longer"), std::string::npos);
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"in.cfg"});
}

TEST(RunSequence, BothParametersNamingOneFileAreRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  ASSERT_EQ(link((dir / "in.cfg").c_str(), (dir / "hard.cfg").c_str()), 0);
  ASSERT_EQ(symlink("in.cfg", (dir / "soft.cfg").c_str()), 0);
  for (const std::string output : {"in.cfg", "hard.cfg", "soft.cfg", "./in.cfg"}) {
    EXPECT_EQ(run({dir / "in.cfg", dir / output}), ExitUsage);
    EXPECT_NE(ConsoleText.find((dir / output) + " is the configuration itself"), std::string::npos);
    EXPECT_EQ(readFile(dir / "in.cfg"), Cfg);
  }
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"hard.cfg", "in.cfg", "soft.cfg"}));
}

TEST(RunSequence, ReplacedControlFileKeepsItsModeAndItsLink) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  writeFile(dir / "real.ctl", "old");
  chmod((dir / "real.ctl").c_str(), 0640);
  ASSERT_EQ(symlink("real.ctl", (dir / "link.ctl").c_str()), 0);
  EXPECT_EQ(run({dir / "in.cfg", dir / "link.ctl"}), ExitSuccess);
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.ctl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat((dir / "real.ctl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(readFile(dir / "real.ctl").find("MsgArea A1"), std::string::npos);

  const mode_t mask = umask(022);
  EXPECT_EQ(run({dir / "in.cfg", dir / "new.ctl"}), ExitSuccess);
  umask(mask);
  ASSERT_EQ(stat((dir / "new.ctl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(RunSequence, WriteFailureReportsAndKeepsNothingHalfDone) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  EXPECT_EQ(run({dir / "in.cfg", "/dev/full"}), ExitFailure);
  const std::string head = crlf({Banner, "", "Reading " + (dir / "in.cfg"), "", Dots, "",
                                 "Writing /dev/full", "", Dots, ""});
  ASSERT_EQ(ConsoleText.substr(0, head.size()), head);
  const std::string report = ConsoleText.substr(head.size());
  EXPECT_EQ(report.substr(0, 56), "Exception occured: Input/Output error (EInOutError) at $");
  EXPECT_EQ(report.find_first_not_of("0123456789ABCDEF", 56), 64u);
  EXPECT_EQ(report.substr(64), "\r\nProgram is terminated.\r\n");
}

TEST(RunSequence, DevNullIsWrittenStraightInto) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  EXPECT_EQ(run({dir / "in.cfg", "/dev/null"}), ExitSuccess);
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A run shows its findings on standard error after "Finished!", at most 100
// and then how many more there are; --check shows all of them on standard
// output, sums them up and touches no second path.
TEST(RunSequence, FindingsFollowFinishedAndCheckListsThemAll) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg", out = dir / "out.ctl";
  for (const int areas : {100, 101, 150}) {
    std::string cfg = ";Group \"A Normal . Alpha\" . . Home\r\n";
    std::string findings;
    for (int i = 1; i <= areas; ++i) {
      const std::string tag = "T" + std::to_string(i);
      cfg += ";EchoSpec " + tag + " X \"D\" -n\r\nEchoarea " + tag + " p -z\r\n";
      findings += in + ":" + std::to_string(2 * i + 1) + ": warning: area '" + tag +
                  "' is left out: no ;Group line defines its group 'X'\r\n";
    }
    writeFile(in, cfg);
    SCOPED_TRACE(std::to_string(areas) + " areas");

    EXPECT_EQ(run({in, out}), ExitSuccess);
    EXPECT_EQ(ConsoleText, crlf({Banner, "", "Reading " + in, "", Dots, "", "Writing " + out, "",
                                 Dots, "", "Finished!"}));
    const size_t shown = findings.find(in + ":" + std::to_string(2 * 101 + 1) + ":");
    if (areas <= 100) {
      EXPECT_EQ(ConsoleErrors, findings);
    } else {
      EXPECT_EQ(ConsoleErrors, findings.substr(0, shown) + in + ": note: " +
                                   std::to_string(areas - 100) +
                                   " more warnings are not shown; tarvolin --check " + in +
                                   " lists them all\r\n");
    }

    writeFile(out, "keep");
    EXPECT_EQ(run({"--check", in, out}), ExitFailure);
    EXPECT_EQ(ConsoleText, findings + std::to_string(areas) + " warnings in " + in + "\r\n");
    EXPECT_EQ(ConsoleErrors, "");
    EXPECT_TRUE(ConsoleTones.empty());
    EXPECT_EQ(readFile(out), "keep");
  }
}

// The control file's line ends: as in the file it replaces, CR LF when that
// cannot tell, and as an option says whatever the old file holds.
TEST(RunSequence, LineEndFollowsTheOldControlFile) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg", out = dir / "out.ctl";
  writeFile(in, Cfg);
  ASSERT_EQ(run({in, dir / "reference.ctl"}), ExitSuccess);
  const std::string withCrLf = readFile(dir / "reference.ctl");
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
      std::remove(out.c_str());
      if (c.old == Unreadable) {
        // Fail the open of the old file: the run's first call on its path,
        // which it makes only when no option gives the line end.
        writeFile(out, c.bytes);
        installFileFaults({});
        run(args);
        removeFileFaults();
        size_t k = 0;
        while (k < FileCalls.size() && FileCalls[k].path != out) ++k;
        ASSERT_EQ(k < FileCalls.size(), o.forced < 0);
        writeFile(out, c.bytes);
        installFileFaults({.failCall = k < FileCalls.size() ? k + 1 : 0});
      } else if (c.old == Readable) {
        writeFile(out, c.bytes);
      }
      EXPECT_EQ(run(args), ExitSuccess);
      removeFileFaults();
      const bool lf = o.forced < 0 ? c.lf : o.forced == 1;
      EXPECT_EQ(readFile(out), lf ? withLf : withCrLf);
      EXPECT_EQ(ConsoleText.find("Finished!\r\n"), ConsoleText.size() - 11);
    }
  }
}

// A control file that is no regular file is written straight into and never
// read: its line end is CR LF unless an option says otherwise.
TEST(RunSequence, FifoAndDeviceAsControlFileAreNeverRead) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg", fifo = dir / "fifo.ctl";
  writeFile(in, Cfg);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& option : {std::string(), std::string("--line-end=lf")}) {
    SCOPED_TRACE(option);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    installFileFaults({});
    std::vector<std::string> args{in, fifo};
    if (!option.empty()) args.push_back(option);
    EXPECT_EQ(run(args), ExitSuccess);
    removeFileFaults();
    std::string written;
    char buf[4096];
    ssize_t n;
    while ((n = read(reader, buf, sizeof buf)) > 0) written.append(buf, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(written.substr(0, 28), option.empty() ? ";  Created by Tarvolin 0.3\r\n" : ";  Created by Tarvolin 0.3\n\n");
    size_t opens = 0, reads = 0;
    for (const FileCall& call : FileCalls) {
      opens += call.service == "open" && call.path == fifo;
      reads += call.service == "read" && call.path == fifo;
    }
    EXPECT_EQ(opens, 1u);
    EXPECT_EQ(reads, 0u);
  }
  installFileFaults({});
  EXPECT_EQ(run({in, "/dev/null"}), ExitSuccess);
  removeFileFaults();
  for (const FileCall& call : FileCalls) {
    EXPECT_FALSE(call.service == "read" && call.path == "/dev/null");
  }
}

// The options that convert nothing open nothing they need not: --help,
// --version and a refused option no file at all, --check the configuration
// alone. None of them clears the screen or sounds a tone.
TEST(RunSequence, OptionsOpenOnlyWhatTheyNeed) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg", out = dir / "out.ctl";
  writeFile(in, Cfg);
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
    installFileFaults({});
    EXPECT_EQ(run(row.args), row.status);
    removeFileFaults();
    EXPECT_EQ(FileCalls.empty(), !row.readsConfiguration);
    for (const FileCall& call : FileCalls) EXPECT_EQ(call.path, in);
    EXPECT_EQ(ConsoleClears, 0);
    EXPECT_TRUE(ConsoleTones.empty());
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"in.cfg"});
  }
  EXPECT_EQ(run({in, out}), ExitSuccess);
  EXPECT_EQ(ConsoleClears, 1);
}

}  // namespace
