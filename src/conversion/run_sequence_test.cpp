// The run on files in memory, in-process with a recording console: the
// findings after a run and under --check, the control file's line ends,
// and what the options open.
#include "conversion/run_sequence.h"

#include <gtest/gtest.h>

#include <new>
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

// --native, in a run and under --check: the findings name the file that
// holds each line, an included file too; an included file that cannot be
// opened stops the run before anything is written; --default-group takes
// one letter.
TEST(RunSequence, NativeRunsAndChecks) {
  MemoryFileSystem files;
  const std::string in = "cfg/in.cfg", out = "out.ctl";
  files.setFile(in,
                "EchoArea BOOKS /msg/books -$ -$gB\nInclude more.cfg\nEchoArea NONE /msg/none\n");
  files.setFile("cfg/more.cfg", "EchoArea PASS /msg/pass -0\nEchoArea books /msg/again\n");
  const auto undefinedGroup = [](const std::string& place, const std::string& letter) {
    return place + ": warning: group '" + letter +
           "' has no ;Group line: its division is written as 'MsgDivisionBegin " + letter +
           " Normal . Group " + letter + "' with 'Origin . .'; a line such as ;Group \"" + letter +
           " Normal . Description\" . . Origin text gives it a description and an origin\r\n";
  };
  const std::string findings =
      undefinedGroup("cfg/in.cfg:1", "B") +
      "cfg/more.cfg:1: warning: pass-through area (-0) is left out: the mail tool keeps none of "
      "its mail on this system\r\n"
      "cfg/more.cfg:2: warning: tag 'books' stands on line 1 of cfg/in.cfg already: the mail tool "
      "takes both as one area, made by the first statement, and this one is left out\r\n" +
      undefinedGroup("cfg/in.cfg:3", "Q");

  EXPECT_EQ(runInProcess(files, {"--native", "--default-group=q", in, out}), ExitSuccess);
  EXPECT_EQ(ConsoleText, successTranscript(in, out));
  EXPECT_EQ(ConsoleErrors, findings);
  const std::string control = files.fileContents(out).value_or("");
  EXPECT_NE(control.find("MsgDivisionBegin B Normal . Group B\r\n\r\nMsgArea B1\r\n"),
            std::string::npos);
  EXPECT_NE(control.find("MsgDivisionBegin Q Normal . Group Q\r\n\r\nMsgArea Q1\r\n"),
            std::string::npos);

  EXPECT_EQ(runInProcess(files, {"--check", "--native", "--default-group=q", in}), ExitFailure);
  EXPECT_EQ(ConsoleText, findings + "4 warnings in cfg/in.cfg\r\n");

  files.removeFile("cfg/more.cfg");
  files.setFile(out, "previous");
  EXPECT_EQ(runInProcess(files, {"--native", in, out}), ExitFailure);
  EXPECT_EQ(ConsoleText, transcriptUpToTheConversion(in, out) +
                             crlf({"cfg/in.cfg:2: included file cfg/more.cfg cannot be opened; "
                                   "nothing was written. Aborting..."}));
  EXPECT_EQ(files.fileContents(out), "previous");
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"cfg", in, out}));
  EXPECT_EQ(runInProcess(files, {"--check", "--native", in}), ExitFailure);
  EXPECT_EQ(ConsoleText, crlf({"cfg/in.cfg:2: error: included file cfg/more.cfg cannot be opened: "
                               "it is missing, is no regular file, or may not be read"}));

  EXPECT_EQ(runInProcess(files, {"--native", "--default-group=AB", in, out}), ExitUsage);
  EXPECT_EQ(ConsoleText,
            crlf({"Unknown group in --default-group=AB: give one letter A-Z"}) + usageText());

  // Past 100 findings, the note names the options that list them all.
  std::string many;
  for (int i = 0; i < 101; ++i) many += "EchoArea T" + std::to_string(i) + " /p -$g5\n";
  files.setFile(in, many);
  EXPECT_EQ(runInProcess(files, {"--native", "--default-group=q", in, out}), ExitSuccess);
  EXPECT_TRUE(ConsoleErrors.ends_with(
      "cfg/in.cfg: note: 2 more warnings are not shown; tarvolin --check --native "
      "--default-group=Q cfg/in.cfg lists them all\r\n"))
      << ConsoleErrors;
}

// Files in memory holding a two-group configuration, its control file as a
// run writes it, and a previous control file in its place.
struct TwoGroups {
  const std::string in = "in.cfg";
  const std::string out = "out.ctl";
  const std::string cfg =
      ";Group \"A Normal . Alpha\" . . Home\r\n;Group \"B Normal . Beta\" . . Away\r\n"
      ";EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n";
  MemoryFileSystem files;
  std::string expected;

  TwoGroups() {
    files.setFile(in, cfg);
    EXPECT_EQ(runInProcess(files, {in, out}), ExitSuccess);
    expected = files.fileContents(out).value_or("");
    files.setFile(out, "previous");
    files.clearCalls();
  }
  // The run ended before its commit: the previous control file is kept and
  // no temporary file is left.
  void expectNothingWritten() const {
    EXPECT_EQ(files.fileContents(out), "previous");
    EXPECT_EQ(files.paths(), (std::vector<std::string>{in, out}));
  }
};

// Once the temporary file exists nothing is opened by name but the old
// control file, which is read for its line ends: the configuration was
// opened once before, and every pass reads that open file; the new text
// goes only to the temporary file's own handle. The configuration's name
// given to another file meanwhile changes nothing.
TEST(RunSequence, NothingIsOpenedByNameOnceTheTemporaryFileExists) {
  TwoGroups t;
  size_t createdAt = 0;
  std::string temporary;
  t.files.onTemporaryCreated([&](std::string_view path) {
    createdAt = t.files.calls().size();
    temporary = path;
    t.files.removeFile(t.in);
    t.files.setFile(t.in, ";Group \"X Normal . Other\" . . Elsewhere\r\n");
  });
  EXPECT_EQ(runInProcess(t.files, {t.in, t.out}), ExitSuccess);
  EXPECT_EQ(t.files.fileContents(t.out), t.expected);
  ASSERT_GT(createdAt, 0u);
  const std::vector<MemoryCall>& calls = t.files.calls();
  size_t configOpenings = 0;
  for (size_t k = 0; k < calls.size(); ++k) {
    const MemoryCall& call = calls[k];
    configOpenings += call.operation == "openForReading" && call.path == t.in;
    if (k < createdAt) continue;
    SCOPED_TRACE("call " + std::to_string(k + 1) + ": " + std::string(call.operation) + " " +
                 std::string(call.path));
    EXPECT_TRUE(call.operation != "openForReading" || call.path == t.out);
    if (call.path == temporary) {
      EXPECT_TRUE(call.operation == "write" || call.operation == "sync");
    }
  }
  EXPECT_EQ(configOpenings, 1u);
}

// The run compares the two paths before it opens anything; the control file
// may become the configuration after that, and the commit looks again.
TEST(RunSequence, ControlFileThatBecameTheConfigurationIsRefusedAtTheCommit) {
  TwoGroups t;
  t.files.onTemporaryCreated([&](std::string_view) {
    t.files.removeFile(t.out);
    t.files.link(t.in, t.out);
  });
  EXPECT_EQ(runInProcess(t.files, {t.in, t.out}), ExitUsage);
  EXPECT_EQ(ConsoleText,
            transcriptUpToTheConversion(t.in, t.out) +
                crlf({t.out + " is the configuration itself; it would be lost. Aborting..."}));
  EXPECT_EQ(ConsoleErrors, "");
  EXPECT_EQ(t.files.fileContents(t.in), t.cfg);
  EXPECT_EQ(t.files.fileContents(t.out), t.cfg);
  EXPECT_EQ(t.files.paths(), (std::vector<std::string>{t.in, t.out}));
}

// The configuration's size and modification time are looked at when it is
// opened, before each later pass and before the commit. A change stops the
// run with nothing written; after the commit it only drops the findings. A
// name given to another file is no change: the passes read the open file.
TEST(RunSequence, ConfigurationChangedDuringTheConversionIsRefused) {
  enum Outcome { Refused, FindingsDropped, Finished };
  const struct {
    const char* name;
    int look;  // 1: the opening, 2 and 3: the area passes, 4: the commit, 5: the findings
    void (*change)(MemoryFileSystem& files, const std::string& in, const std::string& cfg);
    Outcome outcome;
  } rows[] = {
      {"appended to before the first area pass", 2,
       [](MemoryFileSystem& f, const std::string& in, const std::string& cfg) {
         f.setFile(in, cfg + "Echoarea T q -z\r\n");
       },
       Refused},
      {"rewritten at the same size before the second area pass", 3,
       [](MemoryFileSystem& f, const std::string& in, const std::string& cfg) {
         std::string same = cfg;
         same[same.find("Echoarea T p")] = 'e';
         f.setFile(in, same);
       },
       Refused},
      {"cut short during the last pass", 4,
       [](MemoryFileSystem& f, const std::string& in, const std::string& cfg) {
         f.setFile(in, cfg.substr(0, 40));
       },
       Refused},
      {"appended to after the commit", 5,
       [](MemoryFileSystem& f, const std::string& in, const std::string& cfg) {
         f.setFile(in, cfg + "; more\r\n");
       },
       FindingsDropped},
      {"name given to another file", 2,
       [](MemoryFileSystem& f, const std::string& in, const std::string&) {
         f.removeFile(in);
         f.setFile(in, "; another file\r\n");
       },
       Finished},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TwoGroups t;
    int looks = 0;
    t.files.onCall([&](std::string_view operation, std::string_view path) {
      if (operation == "stamp" && path == t.in && ++looks == row.look) {
        row.change(t.files, t.in, t.cfg);
      }
    });
    const int status = runInProcess(t.files, {t.in, t.out});
    EXPECT_EQ(looks, row.outcome == Refused ? row.look : 5);
    if (row.outcome == Refused) {
      EXPECT_EQ(status, ExitFailure);
      EXPECT_EQ(
          ConsoleText,
          transcriptUpToTheConversion(t.in, t.out) +
              crlf({t.in + " changed during the conversion; nothing was written. Aborting..."}));
      t.expectNothingWritten();
    } else {
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(ConsoleText, successTranscript(t.in, t.out));
      EXPECT_EQ(t.files.fileContents(t.out), t.expected);
      EXPECT_EQ(ConsoleErrors, row.outcome == Finished
                                   ? ""
                                   : t.in +
                                         ": warning: the configuration changed after it was "
                                         "converted; its findings are not shown\r\n");
    }
  }
}

// Memory that runs out once the temporary file exists ends the run through
// the same cleanup as a failing file: the temporary file goes, the previous
// control file stays. After the commit only the findings are cut short.
TEST(RunSequence, RunningOutOfMemoryLeavesNoTemporaryFile) {
  const struct {
    const char* operation;
    bool onTemporary;  // else on the path named below
    const char* path;
    bool written;
  } rows[] = {
      {"openForReading", false, "out.ctl", false},  // the old control file's line ends
      {"stamp", false, "in.cfg", false},
      {"write", true, "", false},
      {"commit", false, "out.ctl", false},
      {"close", false, "in.cfg", true},  // after the findings
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.operation) + " " + row.path);
    TwoGroups t;
    bool temporaryCreated = false;
    bool thrown = false;
    t.files.onTemporaryCreated([&](std::string_view) { temporaryCreated = true; });
    t.files.onCall([&](std::string_view operation, std::string_view path) {
      const bool onPath = row.onTemporary ? path.find(".tarvolin-") == 0 : path == row.path;
      if (temporaryCreated && !thrown && operation == row.operation && onPath) {
        thrown = true;
        throw std::bad_alloc();
      }
    });
    const int status = runInProcess(t.files, {t.in, t.out});
    EXPECT_TRUE(thrown);
    if (row.written) {
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(ConsoleText, successTranscript(t.in, t.out));
      EXPECT_EQ(ConsoleErrors,
                t.in + ": warning: not enough memory for the findings; they are not complete\r\n");
      EXPECT_EQ(t.files.fileContents(t.out), t.expected);
    } else {
      EXPECT_EQ(status, ExitFailure);
      EXPECT_TRUE(ConsoleText.starts_with(
          crlf({banner(), "", "Reading " + t.in, "", Dots, "", "Writing " + t.out, ""})));
      EXPECT_TRUE(
          ConsoleText.ends_with("\r\nNot enough memory; nothing was written. Aborting...\r\n"));
      t.expectNothingWritten();
    }
  }
}

}  // namespace
}  // namespace tarvolin
