// The run on files in memory, in-process with a recording console: the
// findings after a run and under --check, the control file's line ends,
// and what the options open.
#include "conversion/run_sequence.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/files_faults.h"
#include "platform/files_memory.h"
#include "support/recording_console.h"
#include "support/in_process_run.h"
#include "support/transcript.h"

namespace tarvolin {
namespace {

const std::string Cfg = ";Group \"A Alpha\" Home\r\n;EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n";

// A run shows its findings on standard error after "Finished!", at most 100
// and then how many more there are, and a summary; --check shows all of
// them on standard output, the same summary, and touches no second path.
// Their lines end in the line end of the system's text files.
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
                  "' is left out: no ;Group line defines its group 'X' [undefined-group]\n";
    }
    files.setFile(in, cfg);
    SCOPED_TRACE(std::to_string(areas) + " areas");
    const std::string kinds = in + ": note: " + std::to_string(areas) +
                              " warnings [undefined-group], from line 3 to line " +
                              std::to_string(2 * areas + 1) + "\n";
    const std::string totals = " written in 1 division; " + std::to_string(areas) + " left out\n";

    RecordingConsole console;
    EXPECT_EQ(runInProcess(files, console, {in, out}), ExitSuccess);
    EXPECT_EQ(console.text, successTranscript(in, out));
    const size_t shown = findings.find(in + ":" + std::to_string(2 * 101 + 1) + ":");
    const std::string more = areas <= 100 ? ""
                                          : in + ": note: " + std::to_string(areas - 100) +
                                                " more warnings are not shown; tarvolin --check " +
                                                in + " lists them all\n";
    EXPECT_EQ(console.errors,
              findings.substr(0, shown) + more + kinds + in + ": note: 0 areas" + totals);

    files.setFile(out, previousControl());
    RecordingConsole checkConsole;
    checkConsole.lineEnd = "\r\n";
    EXPECT_EQ(runInProcess(files, checkConsole, {"--check", in, out}), ExitFailure);
    std::string crlfFindings = findings + kinds + in + ": note: 0 areas would be" + totals +
                               std::to_string(areas) + " warnings in " + in + "\n";
    for (size_t at = crlfFindings.find('\n'); at != std::string::npos;
         at = crlfFindings.find('\n', at + 2)) {
      crlfFindings.insert(at, "\r");
    }
    EXPECT_EQ(checkConsole.text, crlfFindings);
    EXPECT_EQ(checkConsole.errors, "");
    EXPECT_TRUE(checkConsole.tones.empty());
    EXPECT_EQ(files.fileContents(out), previousControl());
  }
}

// --strict keeps the old control file when warnings are left after
// --no-warn, with --native too, and shows them on standard error; notes are
// counted apart and fail neither --strict nor --check; --no-warn silences
// kinds, notes too, in a run and under --check, and an unknown kind is a
// command-line error that opens nothing.
TEST(RunSequence, StrictAndNoWarnTable) {
  const std::string in = "in.cfg", out = "out.ctl", old = previousControl();
  const std::string cfg =
      ";Group \"A Normal . Alpha\" . . Home\r\n;EchoSpec T A \"Sale; 50%\" -n\r\n"
      "Echoarea T p -z\r\n;EchoSpec U X \"Other\" -n\r\nEchoarea U q -z\r\n";
  // The control files that a run writes, without --native and with it.
  MemoryFileSystem reference;
  reference.setFile(in, cfg);
  ASSERT_EQ(runInProcess(reference, {in, "annotated.ctl"}).status, ExitSuccess);
  ASSERT_EQ(runInProcess(reference, {"--native", in, "native.ctl"}).status, ExitSuccess);
  const std::string annotatedControl = reference.fileContents("annotated.ctl").value_or("");
  const std::string nativeControl = reference.fileContents("native.ctl").value_or("");
  ASSERT_NE(annotatedControl, nativeControl);

  const std::string stopped = "2 warnings and --strict: nothing was written. Aborting...\r\n";
  const std::string stoppedByOne = "1 warning and --strict: nothing was written. Aborting...\r\n";
  // The findings and their summary. Without --native, area U is left out (a
  // warning); with it, group X gets a division for U (a note). Either way
  // the finding on T's description stands on the ;EchoSpec line that gives
  // it.
  const std::string cutSign =
      ": warning: description holds ';': the host cuts it there and keeps 'Sale' [cut-sign]\n";
  const std::string cutSignNote = "in.cfg: note: 1 warning [cut-sign], line ";
  const std::string leftOut =
      "in.cfg:5: warning: area 'U' is left out: no ;Group line defines its group 'X' "
      "[undefined-group]\n";
  const std::string undefinedNote = "in.cfg: note: 1 warning [undefined-group], line 5\n";
  const std::string annotatedFindings =
      "in.cfg:2" + cutSign + leftOut + cutSignNote + "2\n" + undefinedNote;
  const std::string noGroupLine =
      "in.cfg:5: note: group 'X' has no ;Group line: its division is written as "
      "'MsgDivisionBegin X Normal . Group X' and its areas have no Origin line, so the host gives "
      "them its own name and addresses; a line such as ;Group \"X Normal "
      ". Description\" . . Origin text gives it a description and an origin [no-group-line]\n";
  const std::string noGroupLineNote = "in.cfg: note: 1 note [no-group-line], line 5\n";
  const std::string nativeFindings =
      "in.cfg:2" + cutSign + noGroupLine + cutSignNote + "2\n" + noGroupLineNote;
  const std::string nativeTotals = "in.cfg: note: 2 areas written in 2 divisions; 0 left out\n";
  enum Written { Kept, Annotated, Native };
  const struct {
    std::vector<std::string> args;
    int status;
    Written written;
    std::string endOfOutput;
    std::string errors;
  } rows[] = {
      {{in, out}, ExitSuccess, Annotated, "Finished!\r\n",
       annotatedFindings + "in.cfg: note: 1 area written in 1 division; 1 left out\n"},
      {{"--strict", in, out}, ExitFailure, Kept, stopped,
       annotatedFindings + "in.cfg: note: 1 area would be written in 1 division; 1 left out\n"},
      {{"--strict", "--no-warn=undefined-group", in, out}, ExitFailure, Kept, stoppedByOne,
       "in.cfg:2" + cutSign + cutSignNote + "2\n" +
           "in.cfg: note: 1 area would be written in 1 division; 1 left out\n"},
      {{"--strict", "--no-warn=undefined-group,cut-sign", in, out}, ExitSuccess, Annotated,
       "Finished!\r\n", ""},
      {{"--no-warn=cut-sign", "--strict", "--no-warn=undefined-group", in, out}, ExitSuccess,
       Annotated, "Finished!\r\n", ""},
      {{"--strict", "--native", in, out}, ExitFailure, Kept, stoppedByOne,
       nativeFindings + "in.cfg: note: 2 areas would be written in 2 divisions; 0 left out\n"},
      {{"--native", "--strict", "--no-warn=cut-sign", in, out}, ExitSuccess, Native,
       "Finished!\r\n", noGroupLine + noGroupLineNote + nativeTotals},
      {{"--native", "--strict", "--no-warn=cut-sign,no-group-line", in, out}, ExitSuccess, Native,
       "Finished!\r\n", ""},
      {{"--no-warn=cut-sign,frobs", "--strict", in, out}, ExitUsage, Kept, "", ""},
      {{"--no-warn=", in, out}, ExitUsage, Kept, "", ""},
      {{"--check", "--no-warn=undefined-group,cut-sign", in}, ExitSuccess, Kept,
       "No warnings in in.cfg\n", ""},
      {{"--check", "--no-warn=cut-sign", in}, ExitFailure, Kept, "1 warning in in.cfg\n", ""},
      {{"--check", "--native", in}, ExitFailure, Kept, "1 warning, 1 note in in.cfg\n", ""},
      {{"--check", "--native", "--no-warn=cut-sign", in}, ExitSuccess, Kept,
       "0 warnings, 1 note in in.cfg\n", ""},
  };
  for (const auto& row : rows) {
    std::string shown;
    for (const std::string& a : row.args) shown += " " + a;
    SCOPED_TRACE(shown);
    MemoryFileSystem memory;
    FaultInjectingFileSystem files(memory);
    memory.setFile(in, cfg);
    memory.setFile(out, old);
    const InProcessRun run = runInProcess(files, row.args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(memory.fileContents(out), row.written == Kept        ? old
                                        : row.written == Annotated ? annotatedControl
                                                                   : nativeControl);
    EXPECT_EQ(memory.paths(), (std::vector<std::string>{in, out}));
    if (row.status == ExitUsage) {
      EXPECT_TRUE(files.calls().empty());
      EXPECT_TRUE(run.console.text.starts_with("Unknown kind of finding in --no-warn="));
    } else {
      EXPECT_TRUE(run.console.text.ends_with(row.endOfOutput)) << run.console.text;
    }
    EXPECT_EQ(run.console.errors, row.errors);
  }
}

// Tags and paths reach the findings with every byte that a terminal would
// act on made visible, in a run and under --check alike; valid UTF-8 stays.
TEST(RunSequence, FindingsShowControlCharactersAsEscapes) {
  // Each tag also gets the findings of its ";EchoSpec" line, if any.
  const struct {
    std::string tag, shown, onItsLine;
  } rows[] = {
      {"ESC\x1b]0Ttitle\x1b[2J", "ESC\\x1b]0Ttitle\\x1b[2J", ""},
      {"BEL\a", "BEL\\x07", ""},
      {"BS\b\b", "BS\\x08\\x08", ""},
      {std::string("NUL\0", 4), "NUL\\x00",
       "tag holds '\\x00': the host cuts it there and keeps 'NUL' [cut-sign]"},
      {"TAB\tX", "TAB\\tX",
       "';EchoSpec' line separates its words with a tab: only a blank is read there, so the tag "
       "is read as 'TAB\\tX'; separate keyword, tag and group letter with one blank each "
       "[separator]"},
      {"FF\xff", "FF\\xff", ""},
      {"M\xc3\xbcller", "M\xc3\xbcller", ""},
  };
  // A path with a carriage return, a line feed and an escape in it.
  const std::string in = "in\r\n\x1b.cfg", shownIn = "in\\r\\n\\x1b.cfg";
  std::string cfg = ";Group \"A Normal . Alpha\" . . Home\r\n";
  std::string findings;
  int line = 1;
  for (const auto& row : rows) {
    cfg += ";EchoSpec " + row.tag + " X \"D\" -n\r\nEchoarea T p -z\r\n";
    line += 2;
    if (!row.onItsLine.empty()) {
      findings += shownIn + ":" + std::to_string(line - 1) + ": warning: " + row.onItsLine + "\n";
    }
    findings += shownIn + ":" + std::to_string(line) + ": warning: area '" + row.shown +
                "' is left out: no ;Group line defines its group 'X' [undefined-group]\n";
  }
  MemoryFileSystem files;
  files.setFile(in, cfg);
  const InProcessRun run = runInProcess(files, {in, "out.ctl"});
  EXPECT_EQ(run.status, ExitSuccess);
  EXPECT_TRUE(run.console.errors.starts_with(findings)) << run.console.errors;
  EXPECT_EQ(run.console.errors.find('\x1b'), std::string::npos);
  EXPECT_NE(run.console.text.find("Reading " + shownIn + "\r\n"), std::string::npos);
  const InProcessRun check = runInProcess(files, {"--check", in});
  EXPECT_TRUE(check.console.text.starts_with(findings)) << check.console.text;
  EXPECT_TRUE(check.console.text.ends_with("9 warnings in " + shownIn + "\n"));
  EXPECT_EQ(check.console.text.find('\x1b'), std::string::npos);
}

// The control file's line ends: as in the file it replaces, read from the
// file held open since the replacement began, the system's (here LF) when
// there is none or it holds no line feed, and as an option says whatever
// the old file holds. An old file that
// cannot be read stops the run, unless an option gives the line end.
TEST(RunSequence, LineEndFollowsTheOldControlFile) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem files(memory);
  const std::string in = "in.cfg", out = "out.ctl";
  memory.setFile(in, Cfg);
  ASSERT_EQ(runInProcess(files, {"--line-end=crlf", in, "reference.ctl"}).status, ExitSuccess);
  const std::string withCrLf = memory.fileContents("reference.ctl").value_or("");
  std::string withLf;
  for (const char c : withCrLf) {
    if (c != '\r') withLf += c;
  }
  ASSERT_NE(withLf, withCrLf);

  enum Old { None, Readable, Unreadable, Swapped };
  const struct {
    std::string name;
    Old old;
    std::string bytes;
    bool lf;
  } cases[] = {
      {"no old file", None, "", true},
      // Old files of empty lines alone: none has a line to keep beside the
      // control file.
      {"LF", Readable, "\n\r\n", true},
      {"CR LF", Readable, "\r\n\n", false},
      {"LF first", Readable, "\n ", true},
      {"LF as byte 65,536", Readable, std::string(65535, ' ') + "\n", true},
      {"no LF in 65,536 bytes", Readable, std::string(65536, ' ') + "\n", true},
      {"empty", Readable, "", true},
      {"LF, but cannot be read", Unreadable, "\n", false},
      {"LF, swapped for CR LF once held", Swapped, "\n", true},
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
      memory.removeFile(out);
      if (c.old != None) memory.setFile(out, c.bytes);
      bool sampled = false;
      files.onCall([&](std::string_view operation, std::string_view) {
        if (operation != "readOldStart") return;
        sampled = true;
        if (c.old == Unreadable) files.failCall(files.callCount() + 1, 5);
        if (c.old == Swapped) {
          memory.removeFile(out);
          memory.setFile(out, "\r\n\r\n");
        }
      });
      RecordingConsole console;
      const int status = runInProcess(files, console, args);
      files.onCall({});
      files.failCall(0, 5);
      EXPECT_EQ(sampled, o.forced < 0);
      if (c.old == Unreadable && o.forced < 0) {
        EXPECT_EQ(status, ExitFailure);
        EXPECT_EQ(console.text, lineEndUnknownTranscript(in, out));
        EXPECT_EQ(memory.fileContents(out), c.bytes);
        EXPECT_EQ(memory.paths(), (std::vector<std::string>{in, out, "reference.ctl"}));
        continue;
      }
      EXPECT_EQ(status, ExitSuccess);
      const bool lf = o.forced < 0 ? c.lf : o.forced == 1;
      EXPECT_EQ(memory.fileContents(out), lf ? withLf : withCrLf);
      EXPECT_TRUE(console.text.ends_with("Finished!\r\n"));
      // CR LF kept from the old file, on a system of LF, gets a note.
      const std::string note = out + std::string(KeptCrLfNote) + "\n";
      EXPECT_EQ(console.errors.starts_with(note), !lf && o.forced < 0) << console.errors;
    }
  }
}

// A control file that is no regular file is refused before anything is
// made, and never opened.
TEST(RunSequence, DeviceOrDirectoryAsControlFileIsRefused) {
  MemoryFileSystem files;
  files.setFile("in.cfg", Cfg);
  files.makeDevice("device.ctl");
  files.makeDirectory("directory.ctl");
  for (const std::string out : {"device.ctl", "directory.ctl"}) {
    const InProcessRun run = runInProcess(files, {"in.cfg", out});
    EXPECT_EQ(run.status, ExitFailure);
    EXPECT_EQ(run.console.text, notRegularFileTranscript("in.cfg", out));
    EXPECT_EQ(files.paths(), (std::vector<std::string>{"device.ctl", "directory.ctl", "in.cfg"}));
  }
}

// The options that convert nothing open nothing they need not: --help,
// --version and a refused option no file at all, --check the configuration
// alone. None of them clears the screen or sounds a tone.
TEST(RunSequence, OptionsOpenOnlyWhatTheyNeed) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem files(memory);
  const std::string in = "in.cfg", out = "out.ctl";
  memory.setFile(in, Cfg);
  const struct {
    std::vector<std::string> args;
    int status;
    bool readsConfiguration;
  } rows[] = {
      {{"--help", in, out}, ExitSuccess, false},
      {{in, out, "--version"}, ExitSuccess, false},
      {{"--frobnicate", in, out}, ExitUsage, false},
      {{in, out, "--line-end=cr"}, ExitUsage, false},
      // The control file of a preview is only looked for: it does not exist.
      {{"--check", in, out, "|more"}, ExitFailure, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[2]);
    files.clearCalls();
    RecordingConsole console;
    EXPECT_EQ(runInProcess(files, console, row.args), row.status);
    EXPECT_EQ(files.calls().empty(), !row.readsConfiguration);
    for (const FileCall& call : files.calls()) {
      EXPECT_TRUE(call.path == in || (call.path == out && call.operation == "openForReading"))
          << call.path;
    }
    EXPECT_EQ(console.clears, 0);
    EXPECT_TRUE(console.tones.empty());
    EXPECT_EQ(memory.paths(), std::vector<std::string>{"in.cfg"});
  }
  RecordingConsole console;
  EXPECT_EQ(runInProcess(files, console, {in, out}), ExitSuccess);
  EXPECT_EQ(console.clears, 1);
}

// --quiet never waits: no clearing, dots, tones or wait for Enter, not even
// for a control file that cannot be written or a redirection sign; its
// messages, and the system's reason, go to standard error in the system's
// line ends. Its findings come as in any run.
TEST(RunSequence, QuietNeverWaits) {
  MemoryFileSystem files;
  const std::string in = "in.cfg";
  files.setFile(in, Cfg);
  // The findings of a run without --quiet.
  const std::string findings = runInProcess(files, {in, "out.ctl"}).console.errors;
  ASSERT_NE(findings, "");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string errors;
  } rows[] = {
      {{"--quiet", in, "out.ctl", ">log"}, ExitSuccess, findings},
      {{"--quiet", in, "missing/out.ctl"}, ExitFailure,
       "missing/out.ctl cannot be written. Aborting...\ntarvolin: missing/out.ctl: No such file "
       "or directory\n"},
      {{"--quiet", "missing.cfg", "out.ctl"}, ExitFailure,
       "missing.cfg not found. Aborting...\ntarvolin: missing.cfg: No such file or directory\n"},
      {{"--quiet", in}, ExitUsage,
       "Error reading command line parameters! Correct syntax is:\n"
       "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl\n"
       "Any legal path or file name can be used.\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1] + " " + row.args.back());
    RecordingConsole console;
    EXPECT_EQ(runInProcess(files, console, row.args), row.status);
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(console.errors, row.errors);
    EXPECT_EQ(console.clears, 0);
    EXPECT_TRUE(console.tones.empty());
    EXPECT_EQ(console.linesRead, 0);
  }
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
  const auto noGroupLine = [](const std::string& place, const std::string& letter) {
    return place + ": note: group '" + letter +
           "' has no ;Group line: its division is written as 'MsgDivisionBegin " + letter +
           " Normal . Group " + letter +
           "' and its areas have no Origin line, so the host gives them its own name and "
           "addresses; a line such as ;Group \"" + letter +
           " Normal . Description\" . . Origin text gives it a description and an origin "
           "[no-group-line]\n";
  };
  const std::string findings =
      noGroupLine("cfg/in.cfg:1", "B") +
      "cfg/more.cfg:1: note: pass-through area (-0) is left out: the mail tool keeps none of "
      "its mail on this system [pass-through]\n"
      "cfg/more.cfg:2: warning: tag 'books' stands on line 1 of cfg/in.cfg already: the mail tool "
      "takes both as one area, made by the first statement, and this one is left out "
      "[repeated-tag]\n" +
      noGroupLine("cfg/in.cfg:3", "Q");
  const std::string summary =
      "cfg/in.cfg: note: 2 notes [no-group-line], from line 1 to line 3\n"
      "cfg/in.cfg: note: 1 note [pass-through], line 1 of cfg/more.cfg\n"
      "cfg/in.cfg: note: 1 warning [repeated-tag], line 2 of cfg/more.cfg\n";

  const InProcessRun run = runInProcess(files, {"--native", "--default-group=q", in, out});
  EXPECT_EQ(run.status, ExitSuccess);
  EXPECT_EQ(run.console.text, successTranscript(in, out));
  EXPECT_EQ(run.console.errors,
            findings + summary + "cfg/in.cfg: note: 2 areas written in 2 divisions; 2 left out\n");
  const std::string control = files.fileContents(out).value_or("");
  EXPECT_NE(control.find("MsgDivisionBegin B Normal . Group B\n\nMsgArea B1\n"),
            std::string::npos);
  EXPECT_NE(control.find("MsgDivisionBegin Q Normal . Group Q\n\nMsgArea Q1\n"),
            std::string::npos);

  const InProcessRun check = runInProcess(files, {"--check", "--native", "--default-group=q", in});
  EXPECT_EQ(check.status, ExitFailure);
  EXPECT_EQ(check.console.text,
            findings + summary +
                "cfg/in.cfg: note: 2 areas would be written in 2 divisions; 2 left out\n"
                "1 warning, 3 notes in cfg/in.cfg\n");

  files.removeFile("cfg/more.cfg");
  files.setFile(out, previousControl());
  const InProcessRun missing = runInProcess(files, {"--native", in, out});
  EXPECT_EQ(missing.status, ExitFailure);
  EXPECT_EQ(missing.console.text,
            transcriptUpToTheConversion(in, out) +
                crlf({"cfg/in.cfg:2: included file cfg/more.cfg cannot be opened; "
                      "nothing was written. Aborting..."}));
  EXPECT_EQ(files.fileContents(out), previousControl());
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"cfg", in, out}));
  const InProcessRun missingCheck = runInProcess(files, {"--check", "--native", in});
  EXPECT_EQ(missingCheck.status, ExitFailure);
  EXPECT_EQ(missingCheck.console.errors,
            "cfg/in.cfg:2: included file cfg/more.cfg cannot be opened: it is missing, is no "
            "regular file, or may not be read\n");

  const InProcessRun badGroup = runInProcess(files, {"--native", "--default-group=AB", in, out});
  EXPECT_EQ(badGroup.status, ExitUsage);
  EXPECT_EQ(badGroup.console.text,
            crlf({"Unknown group in --default-group=AB: give one letter A-Z"}) + usageText());

  // A configuration that gives no area to write replaces nothing.
  files.setFile(in, "EchoArea PASS /msg/pass -0\nNetArea NET /msg/net\n");
  const InProcessRun none = runInProcess(files, {"--native", in, out});
  EXPECT_EQ(none.status, ExitFailure);
  EXPECT_TRUE(none.console.text.ends_with(
      "cfg/in.cfg gives no area to write: nothing was written. Aborting...\r\n"));
  EXPECT_EQ(files.fileContents(out), previousControl());

  // Past 100 findings, the note names the options that list them all.
  std::string many;
  for (int i = 0; i < 101; ++i) many += "EchoArea T" + std::to_string(i) + " /p -$g5\n";
  files.setFile(in, many);
  const InProcessRun lots = runInProcess(files, {"--native", "--default-group=q", in, out});
  EXPECT_EQ(lots.status, ExitSuccess);
  EXPECT_NE(lots.console.errors.find(
                "cfg/in.cfg: note: 2 more warnings are not shown; tarvolin --check --native "
                "--default-group=Q cfg/in.cfg lists them all\n"),
            std::string::npos)
      << lots.console.errors;
  files.setFile("list.na", "T1 One\n");
  const InProcessRun listed =
      runInProcess(files, {"--native", "--group=t*=g", "--descriptions=list.na", in, out});
  EXPECT_EQ(listed.status, ExitSuccess);
  EXPECT_NE(listed.console.errors.find(
                "tarvolin --check --native --group=t*=g --descriptions=list.na cfg/in.cfg lists "
                "them all\n"),
            std::string::npos)
      << listed.console.errors;
}

// Files in memory holding a two-group configuration, its control file as a
// run writes it, and a previous control file in its place; a run reaches
// them through `files`, which count and log its calls.
struct TwoGroups {
  const std::string in = "in.cfg";
  const std::string out = "out.ctl";
  const std::string cfg =
      ";Group \"A Normal . Alpha\" . . Home\r\n;Group \"B Normal . Beta\" . . Away\r\n"
      ";EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n";
  MemoryFileSystem memory;
  FaultInjectingFileSystem files{memory};
  std::string expected;

  TwoGroups() {
    memory.setFile(in, cfg);
    EXPECT_EQ(runInProcess(files, {in, out}).status, ExitSuccess);
    expected = memory.fileContents(out).value_or("");
    memory.setFile(out, previousControl());
    files.clearCalls();
  }
  // The run ended before its commit: the previous control file is kept and
  // no temporary file is left.
  void expectNothingWritten() const {
    EXPECT_EQ(memory.fileContents(out), previousControl());
    EXPECT_EQ(memory.paths(), (std::vector<std::string>{in, out}));
  }
};

// Once the temporary file exists nothing is opened by name: the
// configuration was opened once before, and every pass reads that open
// file; the old control file's line ends come from the replacement, which
// holds it open; the new text goes only to the temporary file's own handle.
// (A name of the configuration given to another file meanwhile is a change
// of the open file too, as its change time moves.)
TEST(RunSequence, NothingIsOpenedByNameOnceTheTemporaryFileExists) {
  TwoGroups t;
  size_t createdAt = 0;
  std::string temporary;
  t.files.onTemporaryCreated([&](std::string_view path) {
    createdAt = t.files.calls().size();
    temporary = path;
  });
  EXPECT_EQ(runInProcess(t.files, {t.in, t.out}).status, ExitSuccess);
  EXPECT_EQ(t.memory.fileContents(t.out), t.expected);
  ASSERT_GT(createdAt, 0u);
  const std::vector<FileCall>& calls = t.files.calls();
  size_t configOpenings = 0;
  for (size_t k = 0; k < calls.size(); ++k) {
    const FileCall& call = calls[k];
    configOpenings += call.operation == "openForReading" && call.path == t.in;
    if (k < createdAt) continue;
    SCOPED_TRACE("call " + std::to_string(k + 1) + ": " + std::string(call.operation) + " " +
                 std::string(call.path));
    EXPECT_NE(call.operation, "openForReading");
    if (call.path == temporary) {
      EXPECT_TRUE(call.operation == "write" || call.operation == "sync");
    }
  }
  EXPECT_EQ(configOpenings, 1u);
}

// The run compares the two paths before it opens anything; the control file
// may become the configuration after that, even after the last look at the
// configuration's stamp, and the commit looks again.
TEST(RunSequence, ControlFileThatBecameTheConfigurationIsRefusedAtTheCommit) {
  TwoGroups t;
  t.files.onCall([&](std::string_view operation, std::string_view) {
    if (operation != "commit") return;
    t.memory.removeFile(t.out);
    t.memory.link(t.in, t.out);
  });
  RecordingConsole console;
  EXPECT_EQ(runInProcess(t.files, console, {t.in, t.out}), ExitUsage);
  EXPECT_EQ(console.text,
            transcriptUpToTheConversion(t.in, t.out) +
                crlf({t.out + " is the configuration itself; it would be lost. Aborting..."}));
  EXPECT_EQ(console.errors, "");
  EXPECT_EQ(t.memory.fileContents(t.in), t.cfg);
  EXPECT_EQ(t.memory.fileContents(t.out), t.cfg);
  EXPECT_EQ(t.memory.paths(), (std::vector<std::string>{t.in, t.out}));
}

// The configuration's size, modification time and change time are looked
// at when it is opened, before each later pass and before the commit. A
// change stops the run with nothing written; after the commit it only drops
// the findings. The change time catches an edit whose modification time was
// put back, and a name taken from the file (its link count changes), even
// though the passes read the open file whatever its name leads to.
TEST(RunSequence, ConfigurationChangedDuringTheConversionIsRefused) {
  enum Outcome { Refused, FindingsDropped, Finished };
  const struct {
    const char* name;
    int look;  // 1: the opening, 2 and 3: the area passes, 4: the commit, 5 and 6: the findings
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
      {"rewritten at the same size with its time put back", 3,
       [](MemoryFileSystem& f, const std::string& in, const std::string& cfg) {
         const int64_t before = f.modifiedTime(in);
         std::string same = cfg;
         same[same.find("Echoarea T p")] = 'e';
         f.setFile(in, same);
         f.setModifiedTime(in, before);
       },
       Refused},
      {"name given to another file", 2,
       [](MemoryFileSystem& f, const std::string& in, const std::string&) {
         f.removeFile(in);
         f.setFile(in, "; another file\r\n");
       },
       Refused},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TwoGroups t;
    int looks = 0;
    t.files.onCall([&](std::string_view operation, std::string_view path) {
      if (operation == "stamp" && path == t.in && ++looks == row.look) {
        row.change(t.memory, t.in, t.cfg);
      }
    });
    RecordingConsole console;
    const int status = runInProcess(t.files, console, {t.in, t.out});
    EXPECT_EQ(looks, row.outcome == Finished ? 6 : row.look);
    if (row.outcome == Refused) {
      EXPECT_EQ(status, ExitFailure);
      EXPECT_EQ(
          console.text,
          transcriptUpToTheConversion(t.in, t.out) +
              crlf({t.in + " changed during the conversion; nothing was written. Aborting..."}));
      t.expectNothingWritten();
    } else {
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(console.text, successTranscript(t.in, t.out));
      EXPECT_EQ(t.memory.fileContents(t.out), t.expected);
      EXPECT_EQ(console.errors, row.outcome == Finished
                                   ? ""
                                   : t.in +
                                         ": warning: the configuration changed after it was "
                                         "converted; its findings are not shown\n");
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
      {"readOldStart", false, "out.ctl", false},  // the old control file's line ends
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
    RecordingConsole console;
    const int status = runInProcess(t.files, console, {t.in, t.out});
    EXPECT_TRUE(thrown);
    if (row.written) {
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(console.text, successTranscript(t.in, t.out));
      EXPECT_EQ(console.errors,
                t.in + ": warning: not enough memory for the findings; they are not complete\n");
      EXPECT_EQ(t.memory.fileContents(t.out), t.expected);
    } else {
      EXPECT_EQ(status, ExitFailure);
      EXPECT_TRUE(console.text.starts_with(
          crlf({banner(), "", "Reading " + t.in, "", Dots, "", "Writing " + t.out, ""})));
      EXPECT_TRUE(
          console.text.ends_with("\r\nNot enough memory; nothing was written. Aborting...\r\n"));
      t.expectNothingWritten();
    }
  }
}

}  // namespace
}  // namespace tarvolin
