// Whole runs with the files failing: every call of a conversion through the
// file system is made to fail in turn, and the run must end through the
// path that the failing operation belongs to, keep the previous control file
// and leave no temporary file. Calls that only look (the leftover temporary
// files, the findings after the new file is in place) must not change the
// control file; an old control file whose line end cannot be read stops the
// run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "conversion/run_sequence.h"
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

const std::string PreviousControl = "the previous control file\r\n";
const std::string In = "in.cfg";
const std::string Out = "msgarea.ctl";

enum class Outcome {
  Finished,
  FindingsIncomplete,
  NotFound,
  CannotBeWritten,
  LineEndUnknown,
  ReportInOut
};

const char* nameOf(Outcome o) {
  switch (o) {
    case Outcome::Finished: return "Finished";
    case Outcome::FindingsIncomplete: return "Finished, findings incomplete";
    case Outcome::NotFound: return "not found";
    case Outcome::CannotBeWritten: return "cannot be written";
    case Outcome::LineEndUnknown: return "line end unknown";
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
  // Asking whether both paths are one file: an answer of "no" lets the run
  // go on as usual.
  if (call.operation == "sameFile") return Outcome::Finished;
  // The first opening of the configuration: its open, its size and its
  // first block, before the control file is begun.
  size_t replacementAt = 0;
  while (replacementAt < calls.size() && calls[replacementAt].operation != "createReplacement") {
    ++replacementAt;
  }
  if (k < replacementAt) return Outcome::NotFound;
  if (k == replacementAt) return Outcome::CannotBeWritten;
  // Looking for leftover temporary files: none are found.
  if (call.operation == "findLeftovers") return Outcome::Finished;
  // Reading the previous control file for its line end.
  if (call.operation == "readOldStart") return Outcome::LineEndUnknown;
  // Reading the configuration once more for the findings, after the commit.
  size_t commitAt = 0;
  while (commitAt < calls.size() && calls[commitAt].operation != "commit") ++commitAt;
  if (k > commitAt) return Outcome::FindingsIncomplete;
  // The passes over the configuration, which stays open from the first
  // opening on (each looks at its stamp and starts it again at its first
  // byte), the look before the commit, the new control file's writes and
  // the commit itself.
  return Outcome::ReportInOut;
}

// Checks the console, the exit status and the files of one run against the
// outcome it must have.
void checkRun(Outcome outcome, int status, const RecordingConsole& console,
              const MemoryFileSystem& files, const std::string& expected) {
  const std::string reading = crlf({banner(), "", "Reading " + In, ""});
  const std::string writing = reading + crlf({Dots, "", "Writing " + Out, ""});
  const std::string started = transcriptUpToTheConversion(In, Out);
  using Tones = std::vector<std::pair<int, int>>;
  switch (outcome) {
    case Outcome::Finished:
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(console.text, successTranscript(In, Out));
      EXPECT_EQ(console.errors.find("not complete"), std::string::npos);
      break;
    case Outcome::FindingsIncomplete:
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(console.text, successTranscript(In, Out));
      EXPECT_TRUE(console.errors.ends_with(
          In + ": warning: the configuration could not be read again for its findings; they are "
               "not complete\n"));
      break;
    case Outcome::NotFound:
      EXPECT_EQ(status, ExitFailure);
      EXPECT_EQ(console.text, reading + crlf({In + " not found. Aborting..."}));
      EXPECT_EQ(console.tones, (Tones{{20, 10}, {20, 10}, {20, 10}}));
      break;
    case Outcome::CannotBeWritten:
      EXPECT_EQ(status, ExitFailure);
      EXPECT_EQ(console.text, writing + crlf({Out + " cannot be written. Aborting..."}));
      EXPECT_EQ(console.tones, (Tones{{30, 10}, {30, 10}, {30, 10}}));
      break;
    case Outcome::LineEndUnknown:
      EXPECT_EQ(status, ExitFailure);
      EXPECT_EQ(console.text, lineEndUnknownTranscript(In, Out));
      EXPECT_TRUE(console.tones.empty());
      break;
    case Outcome::ReportInOut: {
      EXPECT_EQ(status, ExitFailure);
      const std::string first = "Exception occured: " + std::string(InOutError) + " at $";
      ASSERT_EQ(console.text.substr(0, started.size()), started);
      const std::string report = console.text.substr(started.size());
      EXPECT_EQ(report.substr(0, first.size()), first);
      EXPECT_EQ(report.find_first_not_of("0123456789ABCDEF", first.size()), first.size() + 8);
      EXPECT_EQ(report.substr(first.size() + 8), crlf({"", "Program is terminated."}));
      break;
    }
  }
  const bool finished = outcome == Outcome::Finished || outcome == Outcome::FindingsIncomplete;
  EXPECT_EQ(files.fileContents(Out), finished ? expected : PreviousControl);
  EXPECT_EQ(files.paths(), (std::vector<std::string>{In, Out}));
}

// Sweeps every call of a full run with reads and writes of at most
// `shortChunk` bytes (0: as many as asked); returns the number of calls.
size_t sweep(size_t shortChunk) {
  MemoryFileSystem files;
  files.setFile(In, sweepConfiguration());
  EXPECT_EQ(runInProcess(files, {In, Out}).status, ExitSuccess);
  const std::string expected = files.fileContents(Out).value_or("");
  EXPECT_GT(expected.size(), 2 * WriteChunkSize);

  files.setFile(Out, PreviousControl);
  files.limitTransfers(shortChunk);
  files.clearCalls();
  EXPECT_EQ(runInProcess(files, {In, Out}).status, ExitSuccess);
  EXPECT_EQ(files.fileContents(Out), expected) << "reads and writes of " << shortChunk;
  std::vector<Call> calls;
  for (const MemoryCall& c : files.calls()) calls.push_back({std::string(c.operation), std::string(c.path)});

  for (size_t k = 0; k < calls.size(); ++k) {
    const Outcome outcome = expectedOutcome(calls, k);
    SCOPED_TRACE("call " + std::to_string(k + 1) + " of " + std::to_string(calls.size()) + ": " +
                 calls[k].operation + " " + calls[k].path + ", chunk " + std::to_string(shortChunk) +
                 ", " + nameOf(outcome));
    files.setFile(Out, PreviousControl);
    files.clearCalls();
    files.failCall(k + 1, 5);
    const InProcessRun run = runInProcess(files, {In, Out});
    files.failCall(0, 0);
    checkRun(outcome, run.status, run.console, files, expected);
  }
  return calls.size();
}

TEST(RunSequenceFaults, EveryFailingCallEndsThroughItsPathAndKeepsThePreviousFile) {
  const size_t whole = sweep(0);
  const size_t shortened = sweep(4096);
  EXPECT_GT(shortened, whole);
  std::printf("fault points swept: %zu with whole reads and writes, %zu with 4096-byte ones\n",
              whole, shortened);
}

// --native: every call of a run with an included file fails in turn. The
// run either ends as "Finished!" with the new control file, its findings
// perhaps cut short, or fails and keeps the previous one; it never leaves a
// temporary file.
TEST(RunSequenceFaults, NativeRunKeepsThePreviousFileOnEveryFailingCall) {
  MemoryFileSystem files;
  std::string cfg = ";Group \"B Normal . Beta\" . . Away\r\nInclude sub.cfg\r\n";
  std::string sub;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    (i % 2 == 0 ? cfg : sub) += "EchoArea AREA" + n + " c:\\msg\\area" + n + " -$ -$g" +
                                "ABX"[i % 3] + (i % 7 == 0 ? " -0" : "") + "\r\n";
  }
  files.setFile(In, cfg);
  files.setFile("sub.cfg", sub);
  const std::vector<std::string> args = {"--native", In, Out};
  ASSERT_EQ(runInProcess(files, args).status, ExitSuccess);
  const std::string expected = files.fileContents(Out).value_or("");
  files.setFile(Out, PreviousControl);
  // Short reads and writes, so that every pass makes several of each.
  files.limitTransfers(2048);
  files.clearCalls();
  ASSERT_EQ(runInProcess(files, args).status, ExitSuccess);
  const size_t calls = files.calls().size();
  for (size_t k = 1; k <= calls; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls));
    files.setFile(Out, PreviousControl);
    files.clearCalls();
    files.failCall(k, 5);
    const InProcessRun run = runInProcess(files, args);
    files.failCall(0, 0);
    if (run.status == ExitSuccess) {
      EXPECT_EQ(run.console.text, successTranscript(In, Out));
      EXPECT_EQ(files.fileContents(Out), expected);
    } else {
      EXPECT_EQ(run.status, ExitFailure);
      EXPECT_TRUE(run.console.text.ends_with("Aborting...\r\n") ||
                  run.console.text.ends_with("Program is terminated.\r\n"))
          << run.console.text;
      EXPECT_EQ(files.fileContents(Out), PreviousControl);
    }
    EXPECT_EQ(files.paths(), (std::vector<std::string>{In, Out, "sub.cfg"}));
  }
  std::printf("fault points swept with --native: %zu\n", calls);
}

TEST(RunSequenceFaults, ShortReadsAndWritesGiveTheSameControlFile) {
  MemoryFileSystem files;
  files.setFile(In, sweepConfiguration());
  ASSERT_EQ(runInProcess(files, {In, Out}).status, ExitSuccess);
  const std::string expected = files.fileContents(Out).value_or("");
  for (const size_t chunk : {1, 3, 95, 4095}) {
    files.setFile(Out, PreviousControl);
    files.limitTransfers(chunk);
    EXPECT_EQ(runInProcess(files, {In, Out}).status, ExitSuccess) << chunk;
    EXPECT_EQ(files.fileContents(Out), expected) << chunk;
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
