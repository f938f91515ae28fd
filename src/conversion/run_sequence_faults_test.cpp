// Whole runs with the files failing: every call of a conversion through the
// file system is made to fail in turn, and the run must end through the
// path that the failing operation belongs to, keep the previous control file
// and leave no temporary file. Calls that only look (the leftover temporary
// files, the findings after the new file is in place) must not change the
// control file; an old control file whose line end cannot be read stops the
// run. With --native the opening of an included file has a path of its own.
// --check, which writes nothing, stops with one error line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "platform/files_faults.h"
#include "platform/files_memory.h"
#include "support/recording_console.h"
#include "support/in_process_run.h"
#include "support/transcript.h"
#include "text/io_failure.h"
#include "text/line_writer.h"

namespace tarvolin {
namespace {

// Four groups and 400 areas, one in five of a group that does not exist: the
// control file passes 65,520 bytes, so written text reaches the file at two
// multiples of 32,760 and at the end.
std::string sweepConfiguration() {
  std::string cfg = "; Areas of the fault sweep\r\n";
  for (const char letter : std::string("ABCD")) {
    cfg += std::string(";Group \"") + letter + " Division " + letter + "\" Origin " + letter + "\r\n";
  }
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    const char group = "ABCDX"[i % 5];
    cfg += ";EchoSpec AREA" + n + " " + group + " \"Area number " + n + "\" -n -r\r\n";
    cfg += "Echoarea AREA" + n + " c:\\msg\\area" + n + " -z\r\n";
  }
  return cfg;
}

// A configuration for --native and the file it includes.
struct NativeSweepFiles {
  std::string cfg;
  std::string sub;
};

// One ;Group line, and 300 areas in groups A, B and X, one in seven of them
// a pass-through area, every other one in the file that line 2 includes.
NativeSweepFiles nativeSweepFiles() {
  NativeSweepFiles files{";Group \"B Normal . Beta\" . . Away\r\nInclude sub.cfg\r\n", ""};
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    (i % 2 == 0 ? files.cfg : files.sub) += "EchoArea AREA" + n + " c:\\msg\\area" + n + " -$ -$g" +
                                            "ABX"[i % 3] + (i % 7 == 0 ? " -0" : "") + "\r\n";
  }
  return files;
}

// With LF, as a first control file on this system: a run over it writes the
// bytes of a first run.
const std::string PreviousControl = previousControl();
const std::string In = "in.cfg";
const std::string Out = "msgarea.ctl";
const std::string Sub = "sub.cfg";
// The Include line of the native configuration, as its failure names it.
const std::string IncludeOfSub = In + ":2: included file " + Sub;

enum class Outcome {
  Finished,
  FindingsIncomplete,
  NotFound,
  CannotBeWritten,
  LineEndUnknown,
  OldAreasUnread,
  IncludeNotOpened,
  ReportInOut
};

const char* nameOf(Outcome o) {
  switch (o) {
    case Outcome::Finished: return "Finished";
    case Outcome::FindingsIncomplete: return "Finished, findings incomplete";
    case Outcome::NotFound: return "not found";
    case Outcome::CannotBeWritten: return "cannot be written";
    case Outcome::LineEndUnknown: return "line end unknown";
    case Outcome::OldAreasUnread: return "old control file's areas unread";
    case Outcome::IncludeNotOpened: return "included file cannot be opened";
    case Outcome::ReportInOut: return "report EInOutError";
  }
  return "";
}

struct Call {
  std::string operation;
  std::string path;
};

// How a run must end when call `k` (from 0) of a full run's `calls` fails.
Outcome expectedOutcome(const std::vector<Call>& calls, size_t k) {
  const Call& call = calls[k];
  // Asking whether two paths are one file (the configuration and the
  // control file, or with --native an included file and the control file):
  // an answer of "no" lets the run go on as usual.
  if (call.operation == "sameFile") return Outcome::Finished;
  // The first opening of the configuration: its open, its size and its
  // first block, before the control file is begun.
  size_t replacementAt = 0;
  while (replacementAt < calls.size() && calls[replacementAt].operation != "createReplacement") {
    ++replacementAt;
  }
  // Taking the control file's lock, right before the replacement.
  if (call.operation == "lockControlFile") return Outcome::CannotBeWritten;
  if (k < replacementAt) return Outcome::NotFound;
  if (k == replacementAt) return Outcome::CannotBeWritten;
  // Looking for leftover temporary files: none are found.
  if (call.operation == "findLeftovers") return Outcome::Finished;
  // Reading the previous control file for its line end.
  if (call.operation == "readOldStart") return Outcome::LineEndUnknown;
  // Reading it for its areas.
  if (call.operation == "readOldAt") return Outcome::OldAreasUnread;
  // With --native, the opening of an included file in the first pass: its
  // open, its stamp and its first block, up to the look whether it is the
  // control file.
  if (call.path != In) {
    size_t at = k;
    while (at > 0 && calls[at - 1].path == call.path && calls[at].operation != "openForReading" &&
           calls[at - 1].operation != "sameFile") {
      --at;
    }
    if (calls[at].operation == "openForReading") return Outcome::IncludeNotOpened;
  }
  // Reading the configuration once more for the findings, after the commit.
  size_t commitAt = 0;
  while (commitAt < calls.size() && calls[commitAt].operation != "commit") ++commitAt;
  if (k > commitAt) return Outcome::FindingsIncomplete;
  // The passes over the configuration, which stays open from the first
  // opening on (each looks at its stamp and starts it again at its first
  // byte), and over the included files, the look before the commit, the
  // new control file's writes and the commit itself.
  return Outcome::ReportInOut;
}

// What a run without a failing call leaves: the control file, standard
// error (its findings) and every path.
struct CleanRun {
  std::string control;
  std::string errors;
  std::vector<std::string> paths;
};

// Checks the console, the tones, the exit status and the files of one run
// against the outcome it must have.
void checkRun(Outcome outcome, const InProcessRun& run, const MemoryFileSystem& memory,
              const CleanRun& clean) {
  const RecordingConsole& console = run.console;
  const std::string reading = crlf({banner(), "", "Reading " + In, ""});
  const std::string writing = reading + crlf({Dots, "", "Writing " + Out, ""});
  const std::string started = transcriptUpToTheConversion(In, Out);
  using Tones = std::vector<std::pair<int, int>>;
  // Nothing but the findings after "Finished!", and the system's reason
  // after a file that cannot be opened or made, reaches standard error.
  const std::string reason = ": a failure made by the test\n";
  std::string errors;
  Tones tones;
  switch (outcome) {
    case Outcome::Finished:
      EXPECT_EQ(run.status, ExitSuccess);
      EXPECT_EQ(console.text, successTranscript(In, Out));
      errors = clean.errors;
      break;
    case Outcome::FindingsIncomplete: {
      EXPECT_EQ(run.status, ExitSuccess);
      EXPECT_EQ(console.text, successTranscript(In, Out));
      // The findings shown before the failure, as far as they came, then
      // the warning in place of the summary.
      const std::string warning =
          In +
          ": warning: the configuration could not be read again for its findings; they are "
          "not complete\n";
      ASSERT_TRUE(console.errors.ends_with(warning)) << console.errors;
      const std::string shown = console.errors.substr(0, console.errors.size() - warning.size());
      EXPECT_TRUE(clean.errors.starts_with(shown)) << shown;
      EXPECT_TRUE(shown.empty() || shown.ends_with("\n")) << shown;
      errors = console.errors;
      break;
    }
    case Outcome::NotFound:
      EXPECT_EQ(run.status, ExitFailure);
      EXPECT_EQ(console.text, reading + crlf({In + " not found. Aborting..."}));
      tones = {{20, 10}, {20, 10}, {20, 10}};
      errors = "tarvolin: " + In + reason;
      break;
    case Outcome::CannotBeWritten:
      EXPECT_EQ(run.status, ExitFailure);
      EXPECT_EQ(console.text, writing + crlf({Out + " cannot be written. Aborting..."}));
      tones = {{30, 10}, {30, 10}, {30, 10}};
      errors = "tarvolin: " + Out + reason;
      break;
    case Outcome::LineEndUnknown:
      EXPECT_EQ(run.status, ExitFailure);
      EXPECT_EQ(console.text, lineEndUnknownTranscript(In, Out));
      break;
    case Outcome::OldAreasUnread:
      EXPECT_EQ(run.status, ExitFailure);
      EXPECT_EQ(console.text,
                writing + crlf({Out + " cannot be read for its areas; nothing was written. "
                                      "Aborting..."}));
      break;
    case Outcome::IncludeNotOpened:
      EXPECT_EQ(run.status, ExitFailure);
      EXPECT_EQ(
          console.text,
          started + crlf({IncludeOfSub + " cannot be opened; nothing was written. Aborting..."}));
      tones = {{20, 10}, {20, 10}, {20, 10}};
      break;
    case Outcome::ReportInOut: {
      EXPECT_EQ(run.status, ExitFailure);
      const std::string first = "Exception occured: " + std::string(InOutError) + " at $";
      ASSERT_EQ(console.text.substr(0, started.size()), started);
      const std::string report = console.text.substr(started.size());
      EXPECT_EQ(report.substr(0, first.size()), first);
      EXPECT_EQ(report.find_first_not_of("0123456789ABCDEF", first.size()), first.size() + 8);
      EXPECT_EQ(report.substr(first.size() + 8), crlf({"", "Program is terminated."}));
      break;
    }
  }
  EXPECT_EQ(console.errors, errors);
  EXPECT_EQ(console.tones, tones);
  // Only a control file that cannot be made waits for Enter.
  EXPECT_EQ(console.linesRead, outcome == Outcome::CannotBeWritten ? 1 : 0);
  const bool finished = outcome == Outcome::Finished || outcome == Outcome::FindingsIncomplete;
  EXPECT_EQ(memory.fileContents(Out), finished ? clean.control : PreviousControl);
  EXPECT_EQ(memory.paths(), clean.paths);
}

// Sweeps every call of a full run on `args` over the configuration that
// `memory` holds, through `files` that wrap it, with reads and writes of at
// most `shortChunk` bytes (0: as many as asked); returns the number of
// calls.
size_t sweep(MemoryFileSystem& memory, FaultInjectingFileSystem& files,
             const std::vector<std::string>& args, size_t shortChunk) {
  files.limitTransfers(0);
  EXPECT_EQ(runInProcess(files, args).status, ExitSuccess);
  const std::string expected = memory.fileContents(Out).value_or("");

  memory.setFile(Out, PreviousControl);
  files.limitTransfers(shortChunk);
  files.clearCalls();
  const std::vector<std::string> paths = memory.paths();
  const InProcessRun whole = runInProcess(files, args);
  EXPECT_EQ(whole.status, ExitSuccess);
  EXPECT_EQ(memory.fileContents(Out), expected) << "reads and writes of " << shortChunk;
  const CleanRun clean{expected, whole.console.errors, paths};
  std::vector<Call> calls;
  for (const FileCall& c : files.calls())
    calls.push_back({std::string(c.operation), std::string(c.path)});

  for (size_t k = 0; k < calls.size(); ++k) {
    const Outcome outcome = expectedOutcome(calls, k);
    SCOPED_TRACE("call " + std::to_string(k + 1) + " of " + std::to_string(calls.size()) + ": " +
                 calls[k].operation + " " + calls[k].path + ", chunk " + std::to_string(shortChunk) +
                 ", " + nameOf(outcome));
    memory.setFile(Out, PreviousControl);
    files.clearCalls();
    files.failCall(k + 1, 5);
    const InProcessRun run = runInProcess(files, args);
    files.failCall(0, 0);
    checkRun(outcome, run, memory, clean);
  }
  return calls.size();
}

TEST(RunSequenceFaults, EveryFailingCallEndsThroughItsPathAndKeepsThePreviousFile) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem files(memory);
  memory.setFile(In, sweepConfiguration());
  ASSERT_EQ(runInProcess(files, {In, Out}).status, ExitSuccess);
  EXPECT_GT(memory.fileContents(Out).value_or("").size(), 2 * WriteChunkSize);
  const size_t whole = sweep(memory, files, {In, Out}, 0);
  const size_t shortened = sweep(memory, files, {In, Out}, 4096);
  EXPECT_GT(shortened, whole);
  std::printf("fault points swept: %zu with whole reads and writes, %zu with 4096-byte ones\n",
              whole, shortened);
}

// --native: every call of a run with an included file fails in turn, and
// the run ends through the path of that call. The opening of the included
// file in the first pass stops the run as a missing file does; every later
// call on it fails as the configuration's own calls do.
TEST(RunSequenceFaults, EveryFailingCallOfANativeRunEndsThroughItsPath) {
  const NativeSweepFiles native = nativeSweepFiles();
  MemoryFileSystem memory;
  FaultInjectingFileSystem files(memory);
  memory.setFile(In, native.cfg);
  memory.setFile(Sub, native.sub);
  const std::vector<std::string> args = {"--native", In, Out};
  const size_t whole = sweep(memory, files, args, 0);
  // Short reads and writes, so that every pass makes several of each.
  const size_t shortened = sweep(memory, files, args, 2048);
  EXPECT_GT(shortened, whole);
  std::printf(
      "fault points swept with --native: %zu with whole reads and writes, %zu with "
      "2048-byte ones\n",
      whole, shortened);
}

// --check, with and without --native, stops at a configuration that cannot
// be read to its end or that changes while it is read, and with --native at
// an included file whose first block cannot be read: one error line on
// standard error, nothing on standard output, exit status 1. A later failure
// in an included file is told as the configuration's.
TEST(RunSequenceFaults, CheckStopsWhereTheConfigurationCannotBeRead) {
  const std::string cfg =
      ";Group \"A Normal . Alpha\" . . Home\r\n;EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n"
      "Include sub.cfg\r\n;EchoSpec U X \"Other\" -n\r\nEchoarea U q -z\r\n";
  const std::string sub = "EchoArea V /msg/v -$gB\r\n";
  // Without --native the configuration is opened with its first block,
  // which the group pass reads, and the findings' survey with it; the
  // findings read it once more, after a look at its stamp. With --native the first pass looks at the
  // stamp twice, and opens the included file; the findings pass looks at
  // both files' stamps first.
  const std::vector<std::string> annotated = {"--check", In};
  const std::vector<std::string> native = {"--check", "--native", In};
  const std::string readingFailed = In + ": error: reading it failed\n";
  const std::string changed = In + ": error: it changed while it was read\n";
  enum Action { Fail, Change };
  const struct {
    const char* name;
    std::vector<std::string> args;
    // The call of `operation` on `path` numbered `nth` (from 1) fails, or
    // the file at `path` gets one more line just before it.
    std::string operation, path;
    int nth;
    Action action;
    std::string errors;
  } rows[] = {
      {"a read of the findings fails", annotated, "read", In, 2, Fail, readingFailed},
      {"changed before the findings", annotated, "stamp", In, 2, Change, changed},
      {"a read of the first pass fails", native, "read", In, 2, Fail, readingFailed},
      {"a read of the findings fails", native, "read", In, 3, Fail, readingFailed},
      {"changed before the first pass", native, "stamp", In, 2, Change, changed},
      {"changed before the findings", native, "stamp", In, 4, Change, changed},
      {"the included file changed before the findings", native, "stamp", Sub, 3, Change, changed},
      {"a read of the included file fails after its opening", native, "read", Sub, 2, Fail,
       readingFailed},
      {"the included file's first block cannot be read", native, "read", Sub, 1, Fail,
       In + ":4: included file " + Sub +
           " cannot be opened: it is missing, is no regular file, or may not be read\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.args == native ? ", --native" : ""));
    MemoryFileSystem memory;
    FaultInjectingFileSystem files(memory);
    memory.setFile(In, cfg);
    memory.setFile(Sub, sub);
    int seen = 0;
    files.onCall([&](std::string_view operation, std::string_view path) {
      if (operation != row.operation || path != row.path || ++seen != row.nth) return;
      if (row.action == Fail) files.failCall(files.callCount() + 1, 5);
      if (row.action == Change) {
        memory.setFile(row.path, memory.fileContents(row.path).value_or("") + "; more\r\n");
      }
    });
    const InProcessRun run = runInProcess(files, row.args);
    EXPECT_GE(seen, row.nth);
    EXPECT_EQ(run.status, ExitFailure);
    EXPECT_EQ(run.console.errors, row.errors);
    EXPECT_EQ(run.console.text, "");
    EXPECT_TRUE(run.console.tones.empty());
    EXPECT_EQ(memory.paths(), (std::vector<std::string>{In, Sub}));
  }
}

TEST(RunSequenceFaults, ShortReadsAndWritesGiveTheSameControlFile) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem files(memory);
  memory.setFile(In, sweepConfiguration());
  ASSERT_EQ(runInProcess(files, {In, Out}).status, ExitSuccess);
  const std::string expected = memory.fileContents(Out).value_or("");
  for (const size_t chunk : {1, 3, 95, 4095}) {
    memory.setFile(Out, PreviousControl);
    files.limitTransfers(chunk);
    EXPECT_EQ(runInProcess(files, {In, Out}).status, ExitSuccess) << chunk;
    EXPECT_EQ(memory.fileContents(Out), expected) << chunk;
  }
}

// The console is the run's other seam: a write to it that fails, wherever
// it falls, changes neither the control file nor the exit status of a run.
// --check, whose findings are its result, fails when they are not written.
TEST(RunSequenceFaults, FailingConsoleWritesChangeNothingButCheck) {
  MemoryFileSystem files;
  files.setFile(In, sweepConfiguration());
  const InProcessRun whole = runInProcess(files, {In, Out});
  ASSERT_EQ(whole.status, ExitSuccess);
  const std::string expected = files.fileContents(Out).value_or("");
  for (int k = 1; k <= whole.console.writes; ++k) {
    SCOPED_TRACE("console write " + std::to_string(k) + " of " +
                 std::to_string(whole.console.writes));
    files.setFile(Out, PreviousControl);
    RecordingConsole console;
    console.failingWrite = k;
    EXPECT_EQ(runInProcess(files, console, {In, Out}), ExitSuccess);
    EXPECT_EQ(files.fileContents(Out), expected);
  }

  const InProcessRun check = runInProcess(files, {"--check", In});
  ASSERT_EQ(check.status, ExitFailure);
  for (int k = 1; k <= check.console.writes; ++k) {
    RecordingConsole console;
    console.failingWrite = k;
    EXPECT_EQ(runInProcess(files, console, {"--check", In}), ExitFailure) << k;
    EXPECT_EQ(console.errors, In + ": error: the findings could not be written\n") << k;
  }
  files.setFile(In, "; nothing to find\r\n");
  RecordingConsole console;
  console.outputFails = true;
  EXPECT_EQ(runInProcess(files, console, {"--check", In}), ExitFailure);
  EXPECT_EQ(console.errors, In + ": error: the findings could not be written\n");
}

}  // namespace
}  // namespace tarvolin
