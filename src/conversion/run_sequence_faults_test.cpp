// Whole runs with the disk failing: every file-service call of a conversion
// is made to fail in turn, and the run must end through the path that the
// failing operation belongs to, keep the previous control file, leave no
// temporary file and hold no descriptor or interrupt handler afterwards.
// Calls that only look (the old control file's line end, the findings after
// the new file is in place) must not change the control file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "support/console_fake.h"
#include "support/file_faults.h"
#include "support/test_files.h"

namespace {

// Four groups and 400 areas, one in five of a group that does not exist: the
// control file passes 65,520 bytes, so written text reaches the file at two
// multiples of 32,760 and at the close.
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

enum class Outcome {
  Finished,
  FindingsIncomplete,
  NotFound,
  CannotBeWritten,
  ReportNotFound,
  ReportInOut
};

const char* nameOf(Outcome o) {
  switch (o) {
    case Outcome::Finished: return "Finished";
    case Outcome::FindingsIncomplete: return "Finished, findings incomplete";
    case Outcome::NotFound: return "not found";
    case Outcome::CannotBeWritten: return "cannot be written";
    case Outcome::ReportNotFound: return "report EFileNotFound";
    case Outcome::ReportInOut: return "report EInOutError";
  }
  return "";
}

// How a run must end when call `k` (from 0) of a full run's `calls` fails.
Outcome expectedOutcome(const std::vector<FileCall>& calls, size_t k, const std::string& config,
                        const std::string& dir) {
  // Everything before the first call on another file is the first opening
  // of the configuration: its open, its size and its first block.
  size_t firstOther = 0;
  while (firstOther < calls.size() && calls[firstOther].path == config) ++firstOther;
  if (k < firstOther) return Outcome::NotFound;

  const FileCall& call = calls[k];
  const bool temporary = call.path.rfind(dir + "/.tarvolin-", 0) == 0;
  if (call.service == "open" && temporary) return Outcome::CannotBeWritten;
  // Syncing the directory after the rename: the new file is in place.
  if (call.path == dir) return Outcome::Finished;
  // Reading the previous control file for its line end: a file that cannot
  // be read gives CR LF, which the previous file has as well.
  if (call.path == dir + "/msgarea.ctl") return Outcome::Finished;
  // Reading the configuration once more for the findings, after the rename.
  size_t rename = 0;
  while (rename < calls.size() && calls[rename].service != "rename") ++rename;
  if (k > rename && call.path == config) return Outcome::FindingsIncomplete;
  // A file closed only to be opened again ignores a failure of that close:
  // the temporary file between its making and its creation, and the
  // configuration before the second and later area passes (the group pass
  // closes it before the first one, and that close is checked).
  if (call.service == "close" && k + 1 < calls.size() && calls[k + 1].service == "open" &&
      calls[k + 1].path == call.path) {
    size_t opensBefore = 0;
    for (size_t i = 0; i <= k; ++i) opensBefore += calls[i].service == "open" && calls[i].path == config;
    if (temporary || (call.path == config && opensBefore >= 2)) return Outcome::Finished;
  }
  if (call.service == "open" && call.path == config) return Outcome::ReportNotFound;
  return Outcome::ReportInOut;
}

int run(const std::string& input, const std::string& output) {
  resetConsoleFake();
  const char* argv[] = {"tarvolin", input.c_str(), output.c_str()};
  return RunSequence(3, argv);
}

// A failed run leaves its two files open on purpose; the process would
// release them at its end, this test does it between runs.
void closeLeftovers() {
  for (LineFile* f : {&ConfigFile, &ControlFile}) {
    if (f->state == FileState::Reading || f->state == FileState::Writing) close(f->fd);
  }
}

bool defaultHandler(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler == SIG_DFL;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Checks the console, the exit status and the files of one run against the
// outcome it must have.
void checkRun(Outcome outcome, int status, const ScratchDir& dir, const std::string& expected) {
  const std::string in = dir / "in.cfg", out = dir / "msgarea.ctl";
  const std::string reading = crlf({std::string(Banner), "", "Reading " + in, ""});
  const std::string writing = reading + crlf({".....", "", "Writing " + out, ""});
  const std::string started = writing + crlf({".....", ""});
  using Tones = std::vector<std::pair<int, int>>;
  switch (outcome) {
    case Outcome::Finished:
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(ConsoleText, started + crlf({"Finished!"}));
      EXPECT_EQ(ConsoleErrors.find("not complete"), std::string::npos);
      break;
    case Outcome::FindingsIncomplete:
      EXPECT_EQ(status, ExitSuccess);
      EXPECT_EQ(ConsoleText, started + crlf({"Finished!"}));
      EXPECT_TRUE(ConsoleErrors.ends_with(
          in + ": warning: the configuration could not be read again for its findings; they are "
               "not complete\r\n"));
      break;
    case Outcome::NotFound:
      EXPECT_EQ(status, ExitFailure);
      EXPECT_EQ(ConsoleText, reading + crlf({in + " not found. Aborting..."}));
      EXPECT_EQ(ConsoleTones, (Tones{{20, 10}, {20, 10}, {20, 10}}));
      break;
    case Outcome::CannotBeWritten:
      EXPECT_EQ(status, ExitFailure);
      EXPECT_EQ(ConsoleText, writing + crlf({out + " cannot be written. Aborting..."}));
      EXPECT_EQ(ConsoleTones, (Tones{{30, 10}, {30, 10}, {30, 10}}));
      break;
    case Outcome::ReportNotFound:
    case Outcome::ReportInOut: {
      EXPECT_EQ(status, ExitFailure);
      const std::string message(outcome == Outcome::ReportNotFound ? FileNotFound : InOutError);
      const std::string first = "Exception occured: " + message + " at $";
      ASSERT_EQ(ConsoleText.substr(0, started.size()), started);
      const std::string report = ConsoleText.substr(started.size());
      EXPECT_EQ(report.substr(0, first.size()), first);
      EXPECT_EQ(report.find_first_not_of("0123456789ABCDEF", first.size()), first.size() + 8);
      EXPECT_EQ(report.substr(first.size() + 8), crlf({"", "Program is terminated."}));
      break;
    }
  }
  const bool finished = outcome == Outcome::Finished || outcome == Outcome::FindingsIncomplete;
  EXPECT_EQ(readFile(out), finished ? expected : PreviousControl);
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "msgarea.ctl"}));
}

// Sweeps every call of a full run with reads and writes of at most
// `shortChunk` bytes (0: as many as asked); returns the number of calls.
size_t sweep(size_t shortChunk) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg", out = dir / "msgarea.ctl";
  writeFile(in, sweepConfiguration());
  EXPECT_EQ(run(in, out), ExitSuccess);
  const std::string expected = readFile(out);
  EXPECT_GT(expected.size(), 2 * WriteChunkSize);

  writeFile(out, PreviousControl);
  installFileFaults({.shortChunk = shortChunk});
  EXPECT_EQ(run(in, out), ExitSuccess);
  removeFileFaults();
  EXPECT_EQ(readFile(out), expected) << "reads and writes of " << shortChunk;
  const std::vector<FileCall> calls = FileCalls;

  const int descriptors = openDescriptors();
  for (size_t k = 0; k < calls.size(); ++k) {
    const Outcome outcome = expectedOutcome(calls, k, in, dir.path);
    SCOPED_TRACE("call " + std::to_string(k + 1) + " of " + std::to_string(calls.size()) + ": " +
                 calls[k].service + " " + calls[k].path + ", chunk " + std::to_string(shortChunk) +
                 ", " + nameOf(outcome));
    writeFile(out, PreviousControl);
    installFileFaults({.failCall = k + 1, .shortChunk = shortChunk});
    const int status = run(in, out);
    removeFileFaults();
    closeLeftovers();
    checkRun(outcome, status, dir, expected);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_TRUE(defaultHandler(SIGINT) && defaultHandler(SIGTERM));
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

TEST(RunSequenceFaults, ShortReadsAndWritesGiveTheSameControlFile) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg", out = dir / "msgarea.ctl";
  writeFile(in, sweepConfiguration());
  ASSERT_EQ(run(in, out), ExitSuccess);
  const std::string expected = readFile(out);
  for (const size_t chunk : {1, 3, 95, 4095}) {
    writeFile(out, PreviousControl);
    installFileFaults({.shortChunk = chunk});
    EXPECT_EQ(run(in, out), ExitSuccess) << chunk;
    removeFileFaults();
    EXPECT_EQ(readFile(out), expected) << chunk;
  }
}

// A write that moves no bytes at all would be asked again for ever; it is a
// failure of the write.
TEST(RunSequenceFaults, WriteThatMovesNothingFails) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg", out = dir / "msgarea.ctl";
  writeFile(in, sweepConfiguration());
  writeFile(out, PreviousControl);
  installFileFaults({.stalledWrites = 1000});
  const int status = run(in, out);
  removeFileFaults();
  closeLeftovers();
  size_t writes = 0;
  for (const FileCall& call : FileCalls) writes += call.service == "write";
  EXPECT_EQ(writes, 1u);
  checkRun(Outcome::ReportInOut, status, dir, "");
}

}  // namespace
