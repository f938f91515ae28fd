// The built program run as a user runs it: standard output through a pipe
// or a terminal, exit statuses, signals, and the files left behind; and run
// by root on files that other users may write, as a nightly job on a shared
// system runs it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_cases.h"
#include "support/program_run.h"
#include "support/test_files.h"
#include "support/test_user.h"
#include "support/transcript.h"

namespace {

// Says in the test's output why it cannot run, and skips it.
#define SKIP_BECAUSE(why)                         \
  do {                                            \
    std::printf("Skipped: %s.\n", (why).c_str()); \
    GTEST_SKIP() << (why);                        \
  } while (false)

// The program started as a user starts it; as `asUser`, a copy of it that
// the user can reach.
Child start(const std::vector<std::string>& args, const TestUser* asUser = nullptr,
            void (*prepare)() = nullptr) {
  return startProgram(asUser != nullptr ? reachableCopy(TARVOLIN_BINARY) : TARVOLIN_BINARY, args,
                      asUser, prepare);
}

ProgramResult run(const std::vector<std::string>& args, const TestUser* asUser = nullptr) {
  return collect(start(args, asUser));
}

// The directory that a child started with enterChildDirectory works in.
std::string ChildDirectory;

void enterChildDirectory() {
  if (chdir(ChildDirectory.c_str()) != 0) _exit(CannotStart);
}

// The program run in `dir`; its exit status.
int runIn(const std::vector<std::string>& args, const std::string& dir) {
  ChildDirectory = dir;
  return collect(start(args, nullptr, enterChildDirectory)).status;
}

const std::string Banner = banner();
const std::string Example = std::string(TARVOLIN_CASES) + "/worked_example/input.cfg";
const std::string ExampleControl = std::string(TARVOLIN_CASES) + "/worked_example/expected.ctl";

// The example's control file as a first run on this system writes it: with
// the system's line end, LF.
std::string firstControl() {
  std::string bytes = readFile(ExampleControl);
  std::string lf;
  for (const char c : bytes) {
    if (c != '\r') lf += c;
  }
  return lf;
}

TEST(EndToEnd, UsageText) {
  const ProgramResult r = run({"only-one"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, usageText());
}

TEST(EndToEnd, SuccessfulRunWritesTheControlFile) {
  ScratchDir dir;
  const ProgramResult r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(Example, dir / "msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), firstControl());
}

// Every fixture case, run in a directory of its own, gives its control file.
class FixtureCase : public testing::TestWithParam<std::string> {};

TEST_P(FixtureCase, GivesItsControlFile) { checkFixtureCase(GetParam(), runIn); }

INSTANTIATE_TEST_SUITE_P(Cases, FixtureCase, testing::ValuesIn(fixtureCases()),
                         fixtureCaseTestName);

TEST(EndToEnd, MissingConfiguration) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", previousControl());
  const ProgramResult r = run({dir / "none.cfg", dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, notFoundTranscript(dir / "none.cfg"));
  EXPECT_EQ(r.err, "tarvolin: " + (dir / "none.cfg") + ": No such file or directory\n");
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), previousControl());
}

TEST(EndToEnd, ControlFileInAMissingDirectory) {
  ScratchDir dir;
  const ProgramResult r = run({Example, dir / "no/msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, cannotBeWrittenTranscript(Example, dir / "no/msgarea.ctl"));
  EXPECT_EQ(r.err, "tarvolin: " + (dir / "no") + ": No such file or directory\n");
}

// Under cron: --quiet with standard input closed. A clean run writes
// nothing at all; one that stops (a missing configuration, a missing
// included file) writes its message and, where the system gave one, its
// reason on standard error alone, and waits for nothing.
TEST(EndToEnd, QuietRunUnderCron) {
  ScratchDir dir;
  const auto closeInput = [] { close(STDIN_FILENO); };
  const std::string control = dir / "msgarea.ctl";
  const std::string examples = std::string(TARVOLIN_SOURCE) + "/examples/";
  const ProgramResult clean =
      collect(start({"--quiet", examples + "squish.cfg", control}, nullptr, closeInput));
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.err, "");
  const std::string written = readFile(examples + "msgarea.ctl");
  EXPECT_EQ(readFile(control), written);

  const std::string none = dir / "none.cfg";
  const ProgramResult missing = collect(start({"--quiet", none, control}, nullptr, closeInput));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, none + " not found. Aborting...\ntarvolin: " + none +
                             ": No such file or directory\n");

  writeFile(dir / "native.cfg", "EchoArea BOOKS /msg/books\nInclude gone.cfg\n");
  const ProgramResult include = collect(
      start({"--quiet", "--native", dir / "native.cfg", control}, nullptr, closeInput));
  EXPECT_EQ(include.status, 1);
  EXPECT_EQ(include.out, "");
  EXPECT_EQ(include.err, (dir / "native.cfg") + ":2: included file " + (dir / "gone.cfg") +
                             " cannot be opened; nothing was written. Aborting...\n");
  EXPECT_EQ(readFile(control), written);
}

TEST(EndToEnd, ReadOnlyConfigurationIsConverted) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", readFile(Example));
  chmod((dir / "in.cfg").c_str(), 0444);
  EXPECT_EQ(run({dir / "in.cfg", dir / "out.ctl"}).status, 0);
  EXPECT_EQ(readFile(dir / "out.ctl"), firstControl());
}

TEST(EndToEnd, SameFileRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", "keep me");
  const ProgramResult r = run({dir / "in.cfg", dir / "in.cfg"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(readFile(dir / "in.cfg"), "keep me");
}

// The shell has done the redirections: a sign after the two paths is
// ignored, and one inside a path is part of a name that the user quoted, so
// the path is refused before anything is opened, and the unrelated file
// before the sign is not touched.
TEST(EndToEnd, RedirectionSignInAnArgument) {
  ScratchDir dir;
  writeFile(dir / "reports", "unrelated");
  const ProgramResult r = run({Example, dir / "out.ctl", ">log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "out.ctl"), firstControl());

  const std::string quoted = dir / "reports|2024.ctl";
  const ProgramResult refused = run({Example, quoted});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, crlf({Banner, "",
                               "Parameter 2 (" + quoted +
                                   ") holds \"|\", \"<\" or \">\", which no path "
                                   "may hold. Aborting..."}));
  EXPECT_EQ(readFile(dir / "reports"), "unrelated");
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("out.ctl"), "out.ctl", "reports"}));
}

// A write that fails once the control file has grown past its first
// 32,760 bytes: the report, and the old control file as it was. The program
// itself ignores SIGXFSZ, which would end it, so that the write fails.
TEST(EndToEnd, WriteFailureKeepsTheOldControlFile) {
  ScratchDir dir;
  std::string cfg = ";Group \"A Alpha\" Home\r\n;EchoSpec T A \"D\" -n\r\n";
  for (int i = 0; i < 400; ++i) cfg += "Echoarea T p -z\r\n";
  writeFile(dir / "in.cfg", cfg);
  writeFile(dir / "msgarea.ctl", previousControl());
  const ProgramResult r = collect(start({dir / "in.cfg", dir / "msgarea.ctl"}, nullptr, [] {
    // Files may not grow past 4 KiB; the failing write gives EFBIG.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  }));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\r\n.....\r\n\r\nException occured: Input/Output error (EInOutError) at $"),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\r\nProgram is terminated.\r\n"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), previousControl());
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "in.cfg", "msgarea.ctl"}));
}

// Whether `dir` holds a temporary file of the program's.
bool holdsTemporaryFile(const ScratchDir& dir) {
  const std::vector<std::string> names = listDir(dir.path);
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return name.starts_with(".tarvolin-"); });
}

// Waits until the temporary file stands beside the control file in `dir`;
// false after 5 s. It appears right after "Writing"; the dots that follow
// take 250 ms, time enough to send a signal.
bool temporaryFileAppears(const ScratchDir& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!holdsTemporaryFile(dir) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return holdsTemporaryFile(dir);
}

// A signal that ends the program while the control file is being made (an
// interrupt, the terminal or ssh session closed, a quit) removes the
// temporary file and leaves the old control file as it was.
TEST(EndToEnd, InterruptLeavesTheOldControlFile) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    writeFile(dir / "msgarea.ctl", previousControl());
    const Child child = start({Example, dir / "msgarea.ctl"}, nullptr, [] {
      // SIGQUIT would leave a core file.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      // As a program started in the foreground has them, whatever the
      // tests were started with: a job in the background has SIGINT and
      // SIGQUIT ignored.
      for (const int each : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::signal(each, SIG_DFL);
    });
    ASSERT_TRUE(temporaryFileAppears(dir));
    kill(child.pid, signal);
    const ProgramResult r = collect(child);
    EXPECT_EQ(r.signal, signal);
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), previousControl());
    EXPECT_EQ(listDir(dir.path),
              (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
  }
}

// An interrupt that was ignored when the program started, as in a job the
// shell runs in the background, stays ignored: the run goes on to its end.
TEST(EndToEnd, IgnoredInterruptStaysIgnored) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", previousControl());
  const Child child =
      start({Example, dir / "msgarea.ctl"}, nullptr, [] { signal(SIGINT, SIG_IGN); });
  ASSERT_TRUE(temporaryFileAppears(dir));
  kill(child.pid, SIGINT);
  const ProgramResult r = collect(child);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(Example, dir / "msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), firstControl());
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
}

// Standard output that cannot be written (a full device, a pipe whose
// reader is gone, as with "| head") does not stop the conversion: the
// control file is made all the same. A closed standard input and output
// (`<&- >&-`) take no file: the console's text never reaches the control
// file.
TEST(EndToEnd, ConsoleThatCannotBeWrittenLeavesTheControlFileRight) {
  const struct {
    const char* name;
    void (*prepare)();
  } cases[] = {
      {"a full device",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         dup2(full, STDOUT_FILENO);
         close(full);
       }},
      {"a pipe without a reader",
       [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(CannotStart);
         close(ends[0]);
         dup2(ends[1], STDOUT_FILENO);
         close(ends[1]);
         signal(SIGPIPE, SIG_DFL);
       }},
      {"standard input and output closed",
       [] {
         close(STDIN_FILENO);
         close(STDOUT_FILENO);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const ProgramResult r = collect(start({Example, dir / "msgarea.ctl"}, nullptr, c.prepare));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), firstControl());
    EXPECT_EQ(listDir(dir.path),
              (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
  }
}

// A FIFO as the control file is refused at once as no regular file, never
// opened: neither a FIFO without a reader nor one whose reader holds it open
// without reading holds the run up.
TEST(EndToEnd, FifoIsRefusedAtOnce) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held open by a reader that never reads" : "without a reader");
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "msgarea.ctl").c_str(), 0644), 0);
    const int reader =
        held ? open((dir / "msgarea.ctl").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    // A run that waits after all is ended after 10 s.
    const ProgramResult r = collect(start({Example, dir / "msgarea.ctl"}, nullptr, [] { alarm(10); }));
    if (reader >= 0) close(reader);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, notRegularFileTranscript(Example, dir / "msgarea.ctl"));
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
  }
}

// On a terminal the screen is cleared and the tones ring the bell; through
// a pipe neither appears.
TEST(EndToEnd, TerminalGetsClearAndBell) {
  ScratchDir dir;
  int master = -1;
  const std::string none = dir / "none.cfg";
  const std::string out = dir / "out.ctl";
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execl(TARVOLIN_BINARY, TARVOLIN_BINARY, none.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(CannotStart);
  }
  std::string shown;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) shown.append(buf, static_cast<size_t>(n));
    else if (!(n < 0 && errno == EINTR)) break;
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(shown.substr(0, 7), "\x1b[2J\x1b[H");
  EXPECT_NE(shown.find("\a\a\a"), std::string::npos);

  const ProgramResult piped = run({none, out});
  EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(piped.out.find('\a'), std::string::npos);
}

// Bad input: configurations that are no configuration, and control file
// names that cannot or must not be written. Each run takes its own path
// with a clear message, and no file is lost.

const std::string PreviousControl = previousControl("\r\n");
// What a configuration without a ";Group" line gives.

// Root reads and writes files whatever their mode, so runs that need a mode
// to count are made as the test user when the tests run as root; as any
// other user they are made as that user. False, with the reason in `why`,
// when root cannot make the test user; `user` is then null, as it is for
// another user.
bool unprivilegedUser(TestUser& storage, const TestUser*& user, std::string& why) {
  user = nullptr;
  if (geteuid() != 0) return true;
  if (!findTestUser(storage, why)) return false;
  user = &storage;
  return true;
}

// The reason a run as another user tells nothing, or empty when it ran.
std::string unprivilegedRunFailed(const ProgramResult& r) {
  if (r.status == CannotSwitchUser) return std::string("the test cannot become ") + TestUserName;
  if (r.status == CannotStart) return std::string(TestUserName) + " cannot start the program";
  return "";
}

TEST(BadInput, ConfigurationsThatAreNoRegularFileAreNotFound) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", PreviousControl);
  mkdir((dir / "directory").c_str(), 0755);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // A FIFO without a writer must not hold up the run.
  for (const std::string& in : {dir / "fifo", std::string("/dev/null"), dir / "directory"}) {
    const ProgramResult r = run({in, dir / "msgarea.ctl"});
    EXPECT_EQ(r.status, 1) << in;
    EXPECT_EQ(r.out, notFoundTranscript(in));
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), PreviousControl);
  }
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"directory", "fifo", "msgarea.ctl"}));
}

TEST(BadInput, UnreadableConfigurationIsNotFound) {
  ScratchDir dir;
  chmod(dir.path.c_str(), 0755);
  writeFile(dir / "in.cfg", readFile(Example));
  chmod((dir / "in.cfg").c_str(), 0);
  writeFile(dir / "msgarea.ctl", PreviousControl);
  TestUser storage;
  const TestUser* user = nullptr;
  std::string why;
  if (!unprivilegedUser(storage, user, why)) SKIP_BECAUSE(why);
  const ProgramResult r = run({dir / "in.cfg", dir / "msgarea.ctl"}, user);
  if (why = unprivilegedRunFailed(r); !why.empty()) SKIP_BECAUSE(why);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, notFoundTranscript(dir / "in.cfg"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), PreviousControl);
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "msgarea.ctl"}));
}

// Binary garbage and a file of Ctrl-Z bytes hold no group: the run says so,
// fails, and leaves the previous control file as it was.
TEST(BadInput, ConfigurationsWithoutAGroupWriteNothing) {
  ScratchDir dir;
  std::string garbage;
  uint32_t seed = 12345;
  while (garbage.size() < 200000) {
    seed = seed * 1103515245u + 12345u;
    const char byte = static_cast<char>(seed >> 16);
    // A ";" could begin a group line; everything else may stand.
    if (byte != ';') garbage += byte;
  }
  const std::string nothing = " defines no group: nothing was written. Aborting...";
  // The mail tool's own area statements, in any capitals: --native reads them.
  const std::string native =
      " defines no group; its EchoArea statements are read with --native; nothing was written. "
      "Aborting...";
  const struct {
    std::string name;
    std::string bytes;
    std::string message;
  } cases[] = {{"garbage.cfg", garbage, nothing},
               {"ctrl_z.cfg", std::string(5000, '\x1a'), nothing},
               {"squish.cfg", "NetArea NET /msg/net\n  ECHOAREA BOOKS /msg/books -$gB\n", native}};
  for (const auto& c : cases) {
    writeFile(dir / c.name, c.bytes);
    writeFile(dir / "msgarea.ctl", PreviousControl);
    const ProgramResult r = run({dir / c.name, dir / "msgarea.ctl"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, transcriptUpToTheConversion(dir / c.name, dir / "msgarea.ctl") +
                         crlf({(dir / c.name) + c.message}));
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), PreviousControl) << c.name;
  }
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "ctrl_z.cfg", "garbage.cfg",
                                      "msgarea.ctl", "squish.cfg"}));
}

// A configuration of 100 MB without a line end is one line, read in its
// first characters, twice; the memory the run needs does not grow with it.
TEST(BadInput, HundredMegabytesWithoutALineEnd) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg";
  writeFile(in, ";Group \"A Big\" Origin");
  ASSERT_EQ(truncate(in.c_str(), 100 << 20), 0);  // the rest is bytes 0, no line end
  const ProgramResult r = run({in, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(in, dir / "msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"),
            headerComment() + "\n\nMsgDivisionBegin A Big\n\nMsgDivisionEnd\n\n");
  EXPECT_LT(r.maxResidentKb, 64 * 1024);
}

TEST(BadInput, ControlFileThatIsADirectoryIsNotWritten) {
  ScratchDir dir;
  mkdir((dir / "msgarea.ctl").c_str(), 0755);
  writeFile(dir / "msgarea.ctl/inside", "kept");
  const ProgramResult r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, notRegularFileTranscript(Example, dir / "msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl/inside"), "kept");
  EXPECT_EQ(listDir(dir / "msgarea.ctl"), std::vector<std::string>{"inside"});
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
}

TEST(BadInput, ControlFileInAReadOnlyDirectoryIsNotWritten) {
  ScratchDir dir;
  chmod(dir.path.c_str(), 0755);
  writeFile(dir / "in.cfg", readFile(Example));
  mkdir((dir / "readonly").c_str(), 0755);
  writeFile(dir / "readonly/msgarea.ctl", PreviousControl);
  chmod((dir / "readonly/msgarea.ctl").c_str(), 0666);
  // The run's user owns the directory but may not write in it.
  TestUser storage;
  const TestUser* user = nullptr;
  std::string why;
  if (!unprivilegedUser(storage, user, why)) SKIP_BECAUSE(why);
  if (user != nullptr) chown((dir / "readonly").c_str(), user->uid, user->gid);
  chmod((dir / "readonly").c_str(), 0555);
  const ProgramResult r = run({dir / "in.cfg", dir / "readonly/msgarea.ctl"}, user);
  if (why = unprivilegedRunFailed(r); !why.empty()) SKIP_BECAUSE(why);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, cannotBeWrittenTranscript(dir / "in.cfg", dir / "readonly/msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "readonly/msgarea.ctl"), PreviousControl);
  EXPECT_EQ(listDir(dir / "readonly"), std::vector<std::string>{"msgarea.ctl"});
}

// With --native, a control file that the configuration includes is refused
// when the first pass meets its Include line: the mail tool's own area
// statements are kept, and nothing is written.
TEST(BadInput, ControlFileThatTheConfigurationIncludesIsRefused) {
  ScratchDir dir;
  writeFile(dir / "squish.cfg", "EchoArea A1 /msg/a1 -$gA\nInclude areas.cfg\n");
  const std::string areas = "EchoArea B1 /msg/b1 -$gB\n";
  writeFile(dir / "areas.cfg", areas);
  const ProgramResult r = run({"--native", dir / "squish.cfg", dir / "areas.cfg"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, transcriptUpToTheConversion(dir / "squish.cfg", dir / "areas.cfg") +
                       crlf({(dir / "areas.cfg") + " is included by the configuration (" +
                             (dir / "squish.cfg") + ":2: included file " + (dir / "areas.cfg") +
                             "); it would be lost. Aborting..."}));
  EXPECT_EQ(readFile(dir / "areas.cfg"), areas);
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("areas.cfg"), "areas.cfg", "squish.cfg"}));
}

// A configuration larger than the program reads (a sparse file takes no
// room on the disk and would keep each pass reading for hours) is refused
// before anything is written, and --check says so too.
TEST(BadInput, ConfigurationLargerThanOneGibibyteIsRefused) {
  ScratchDir dir;
  const std::string config = dir / "sparse.cfg";
  writeFile(config, ";Group \"A Normal . A\" . . O\n");
  ASSERT_EQ(truncate(config.c_str(), static_cast<off_t>((uint64_t{1} << 30) + 1)), 0);
  writeFile(dir / "msgarea.ctl", PreviousControl);
  const ProgramResult r = run({config, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + config, "",
                         config + " is larger than 1 GiB, the most a configuration may be. "
                                  "Aborting..."}));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), PreviousControl);
  const ProgramResult check = run({"--check", config});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, config + ": error: it is larger than 1 GiB, the most a configuration may be\n");
}

// A dangling link names the file to make: it is made, and the link stays.
TEST(BadInput, DanglingLinkAsControlFileMakesItsTarget) {
  ScratchDir dir;
  ASSERT_EQ(symlink("made.ctl", (dir / "msgarea.ctl").c_str()), 0);
  const ProgramResult r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(Example, dir / "msgarea.ctl"));
  struct stat st;
  ASSERT_EQ(lstat((dir / "msgarea.ctl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(dir / "made.ctl"), firstControl());
  // The lock file stands beside the file that the link leads to.
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("made.ctl"), "made.ctl", "msgarea.ctl"}));
}

TEST(BadInput, LinkToTheConfigurationAsControlFileIsRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", readFile(Example));
  ASSERT_EQ(symlink("in.cfg", (dir / "msgarea.ctl").c_str()), 0);
  const ProgramResult r = run({dir / "in.cfg", dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + (dir / "in.cfg"), "",
                         (dir / "msgarea.ctl") + " is the configuration itself; it would be lost. Aborting..."}));
  EXPECT_EQ(readFile(dir / "in.cfg"), readFile(Example));
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "msgarea.ctl"}));
}

// `s` with CR LF line ends in place of LF.
std::string withCrLf(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// `s` without its carriage returns: CR LF line ends become LF.
std::string withoutCr(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c != '\r') out += c;
  }
  return out;
}

// An old control file with LF line ends.
const std::string PreviousControlLf = previousControl();

// The descriptor limit that a child sets before the program starts.
rlim_t DescriptorLimit = 0;

// A shared system: root replaces control files that other users own and
// may write, in directories where they may place links.

// The file's POSIX access ACL as the raw attribute, or "" for none.
std::string aclOf(const std::string& path) {
  char value[1024];
  const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  return n > 0 ? std::string(value, static_cast<size_t>(n)) : "";
}

bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Root replacing the test user's control file keeps its owner, its group,
// its mode and its ACL: the user can still write it, and the group that the
// ACL lets only read still cannot write it.
TEST(SharedSystem, RootKeepsOwnerGroupModeAndAcl) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) SKIP_BECAUSE(why);
  if (!shell("command -v setfacl")) {
    SKIP_BECAUSE(std::string("setfacl is missing: scripts/test.sh installs the package acl"));
  }
  ScratchDir dir;
  const std::string control = dir / "msgarea.ctl";
  writeFile(control, PreviousControl);
  ASSERT_EQ(chown(control.c_str(), user.uid, user.gid), 0);
  ASSERT_EQ(chmod(control.c_str(), 0660), 0);
  if (!shell("setfacl -m g:" + std::to_string(user.gid + 1) + ":r--,m::rw- " + control)) {
    SKIP_BECAUSE("the file system of " + dir.path + " takes no ACL");
  }
  struct stat before {};
  ASSERT_EQ(stat(control.c_str(), &before), 0);
  const std::string acl = aclOf(control);
  ASSERT_NE(acl, "");

  const ProgramResult r = run({Example, control});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(control), readFile(ExampleControl));
  struct stat after {};
  ASSERT_EQ(stat(control.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the file was written over, not replaced";
  EXPECT_EQ(after.st_uid, user.uid);
  EXPECT_EQ(after.st_gid, user.gid);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(aclOf(control), acl);
  // No warning of a changed owner among the findings.
  EXPECT_EQ(r.err.find("owned by"), std::string::npos) << r.err;
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
}

// The side file that keeps what the new control file drops is made like the
// control file: root's run over the test user's control file gives the
// user a side file of the same owner, group and mode, which the user can
// edit as the control file.
TEST(SharedSystem, SideFileTakesTheControlFilesOwnerAndMode) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) SKIP_BECAUSE(why);
  ScratchDir dir;
  const std::string control = dir / "msgarea.ctl";
  writeFile(control, "MsgArea LOCAL\n        Tag             LOCAL\nEnd MsgArea\n");
  ASSERT_EQ(chown(control.c_str(), user.uid, user.gid), 0);
  ASSERT_EQ(chmod(control.c_str(), 0640), 0);
  const ProgramResult r = run({"--quiet", Example, control});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat side {};
  ASSERT_EQ(stat((control + ".dropped").c_str(), &side), 0) << r.err;
  EXPECT_EQ(side.st_uid, user.uid);
  EXPECT_EQ(side.st_gid, user.gid);
  EXPECT_EQ(side.st_mode & 07777, 0640u);
}

// In a sticky directory that anyone may write, as /tmp, root follows a link
// only when it belongs to root or to the directory's owner, as the kernel's
// protected-symlinks rule would, whether the link is the control file or a
// directory on its path: another user's link, to a file or to none, makes
// the control file "cannot be written", and its target is neither written
// nor made.
TEST(SharedSystem, AnotherUsersLinkInAStickyDirectoryIsRefused) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) SKIP_BECAUSE(why);
  const struct {
    const char* name;
    bool targetExists;
    // pub/bbs -> the user's directory d, whose msgarea.ctl links to root's
    // file; the control file is pub/bbs/msgarea.ctl.
    bool directoryLink;
  } rows[] = {
      {"link to root's file", true, false},
      {"dangling link", false, false},
      {"link to a directory whose link leads to root's file", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string shared = dir / "shared";
    const std::string target = dir / "private.ctl";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    if (row.targetExists) {
      writeFile(target, "secret");
      ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    }
    std::string link = shared + "/msgarea.ctl";
    std::string control = link;
    if (row.directoryLink) {
      const std::string userDir = dir / "d";
      ASSERT_EQ(mkdir(userDir.c_str(), 0755), 0);
      ASSERT_EQ(chown(userDir.c_str(), user.uid, user.gid), 0);
      link = shared + "/bbs";
      control = link + "/msgarea.ctl";
      ASSERT_EQ(symlink(target.c_str(), (userDir + "/msgarea.ctl").c_str()), 0);
      ASSERT_EQ(lchown((userDir + "/msgarea.ctl").c_str(), user.uid, user.gid), 0);
      ASSERT_EQ(symlink(userDir.c_str(), link.c_str()), 0);
    } else {
      ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }
    ASSERT_EQ(lchown(link.c_str(), user.uid, user.gid), 0);

    const ProgramResult r = run({Example, control});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, cannotBeWrittenTranscript(Example, control));
    EXPECT_EQ(fileExists(target), row.targetExists);
    if (row.targetExists) {
      EXPECT_EQ(readFile(target), "secret");
    }
    EXPECT_EQ(listDir(shared), std::vector<std::string>{row.directoryLink ? "bbs" : "msgarea.ctl"});
    if (row.directoryLink) {
      EXPECT_EQ(listDir(dir / "d"), std::vector<std::string>{"msgarea.ctl"});
    }
  }
}

// A descriptor limit so low that the run cannot open what it needs stops
// it with the old control file kept; no limit lets it finish with line ends
// other than the old file's: the old file's first bytes come from the one
// descriptor held on it, never from a second opening.
TEST(SharedSystem, DescriptorLimitNeverChangesTheLineEnd) {
#if defined(__SANITIZE_ADDRESS__)
  SKIP_BECAUSE(std::string(
      "the sanitizers' runtime opens descriptors of its own to check memory, so under so low a "
      "limit its checks fail before the program's own code does"));
#endif
  const std::string lf = withoutCr(firstControl());
  int finished = 0;
  for (rlim_t limit = 3; limit <= 16; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ScratchDir dir;
    writeFile(dir / "msgarea.ctl", PreviousControlLf);
    DescriptorLimit = limit;
    const ProgramResult r = collect(start({Example, dir / "msgarea.ctl"}, nullptr, [] {
      const rlimit fewer{DescriptorLimit, DescriptorLimit};
      setrlimit(RLIMIT_NOFILE, &fewer);
    }));
    EXPECT_EQ(r.signal, 0);
    // Too few for the system to load the program at all.
    if (r.status == CannotStart) continue;
    if (r.status == 0) {
      ++finished;
      EXPECT_EQ(readFile(dir / "msgarea.ctl"), lf);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(readFile(dir / "msgarea.ctl"), PreviousControlLf);
    }
    // The lock file stays, once a run has made it.
    std::vector<std::string> names = listDir(dir.path);
    std::erase(names, lockFileOf("msgarea.ctl"));
    EXPECT_EQ(names, std::vector<std::string>{"msgarea.ctl"});
  }
  EXPECT_GT(finished, 0);
}

// The configuration edited in place during the run, at the same size and
// with its modification time put back (`touch -d`), is a change all the
// same: its change time moved. Nothing is written.
TEST(SharedSystem, EditWithItsTimePutBackIsAChange) {
  ScratchDir configDir;
  const std::string config = configDir / "in.cfg";
  writeFile(config, readFile(Example));
  struct stat original {};
  ASSERT_EQ(stat(config.c_str(), &original), 0);
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", previousControl());
  const Child child = start({config, dir / "msgarea.ctl"});
  // The configuration is open once the temporary file is there.
  ASSERT_TRUE(temporaryFileAppears(dir));
  const int fd = open(config.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, ";", 1, 0), 1);
  close(fd);
  const timespec times[2] = {original.st_atim, original.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, config.c_str(), times, 0), 0);
  const ProgramResult r = collect(child);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, transcriptUpToTheConversion(config, dir / "msgarea.ctl") +
                       crlf({config + " changed during the conversion; nothing was written. "
                                      "Aborting..."}));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), previousControl());
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
}

// Root runs from cron over the BBS user's directory, where that user may
// place links and hard links: a link to a file of root's is not followed
// (the run says which link, and waits for no Enter), and an old control
// file with a second name and set-ID bits is replaced under its one name,
// with a warning and without the bits.
TEST(SharedSystem, BbsUsersLinksReachNoFileOfRoots) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) SKIP_BECAUSE(why);
  ScratchDir dir;
  const std::string bbs = dir / "bbs";
  ASSERT_EQ(mkdir(bbs.c_str(), 0755), 0);
  ASSERT_EQ(chown(bbs.c_str(), user.uid, user.gid), 0);
  const std::string control = bbs + "/msgarea.ctl";
  {
    SCOPED_TRACE("symbolic link to root's file");
    writeFile(dir / "preload", "root's own");
    ASSERT_EQ(symlink((dir / "preload").c_str(), control.c_str()), 0);
    ASSERT_EQ(lchown(control.c_str(), user.uid, user.gid), 0);
    const ProgramResult r = run({Example, control});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, stoppedAtWriting(Example, control,
                                      control + ": the link " + control + " belongs to " +
                                          TestUserName +
                                          " and leads to a file of root's: not followed. "
                                          "Aborting..."));
    EXPECT_EQ(readFile(dir / "preload"), "root's own");
    EXPECT_EQ(listDir(bbs), std::vector<std::string>{"msgarea.ctl"});
    ASSERT_EQ(unlink(control.c_str()), 0);
  }
  {
    SCOPED_TRACE("set-ID bits and a second name");
    writeFile(control, PreviousControl);
    ASSERT_EQ(chmod(control.c_str(), 06755), 0);
    ASSERT_EQ(link(control.c_str(), (bbs + "/other.ctl").c_str()), 0);
    const ProgramResult r = run({Example, control});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, successTranscript(Example, control));
    EXPECT_TRUE(r.err.starts_with("Warning: " + control +
                                  " had 1 other name (a hard link), which keeps the old text; "
                                  "only " + control + " has the new one.\n"))
        << r.err;
    EXPECT_EQ(readFile(control), readFile(ExampleControl));
    EXPECT_EQ(readFile(bbs + "/other.ctl"), PreviousControl);
    struct stat st {};
    ASSERT_EQ(stat(control.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
  }
}

// Root converts a configuration of the BBS user's: its included files are
// read as that user could read them. A device is never opened, and a file
// of root's alone, or a missing one, is refused alike, naming only the line.
TEST(SharedSystem, IncludedFilesAreReadAsTheConfigurationsOwner) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) SKIP_BECAUSE(why);
  ScratchDir dir;
  writeFile(dir / "secret.cfg", "EchoArea SECRET /secret\n");
  ASSERT_EQ(chmod((dir / "secret.cfg").c_str(), 0600), 0);
  writeFile(dir / "own.cfg", "EchoArea OWN /own\n");
  ASSERT_EQ(chmod((dir / "own.cfg").c_str(), 0600), 0);
  ASSERT_EQ(chown((dir / "own.cfg").c_str(), user.uid, user.gid), 0);
  const std::string config = dir / "squish.cfg";
  const std::string control = dir / "msgarea.ctl";
  const struct {
    std::string included;
    bool read;
  } rows[] = {
      {"/dev/null", false}, {dir / "secret.cfg", false}, {dir / "missing.cfg", false},
      {dir / "own.cfg", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.included);
    writeFile(config, ";Group \"A Normal . Areas\" . . Home\nInclude " + row.included + "\n");
    ASSERT_EQ(chown(config.c_str(), user.uid, user.gid), 0);
    writeFile(control, PreviousControl);
    const ProgramResult r = run({"--native", config, control});
    if (row.read) {
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(readFile(control).find("Tag             OWN"), std::string::npos);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, transcriptUpToTheConversion(config, control) +
                         crlf({config + ":2: the included file is not one that the "
                                        "configuration's owner may read; nothing was written. "
                                        "Aborting..."}));
    EXPECT_EQ(readFile(control), PreviousControl);
  }
}

// A temporary file that a killed run left is named in one warning line on
// standard error, and left where it is.
TEST(SharedSystem, LeftoverTemporaryFileIsNamedAndKept) {
  ScratchDir dir;
  writeFile(dir / ".tarvolin-Ab12Cd", "partial");
  ASSERT_EQ(chmod((dir / ".tarvolin-Ab12Cd").c_str(), 0600), 0);
  const ProgramResult r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(Example, dir / "msgarea.ctl"));
  // The findings follow it.
  EXPECT_TRUE(r.err.starts_with("Warning: temporary files left by an earlier run beside " +
                                (dir / "msgarea.ctl") + ": .tarvolin-Ab12Cd\n"))
      << r.err;
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), firstControl());
  EXPECT_EQ(readFile(dir / ".tarvolin-Ab12Cd"), "partial");
}

// Reads `child`'s standard output until it holds `text`, or for at most
// 10 s, and gives what it read.
std::string readOutputUntil(const Child& child, const std::string& text) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{child.out, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(child.out, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// The dialogue of a run that waited for another run on its control file.
std::string waitedTranscript(const std::string& input, const std::string& output) {
  return crlf({Banner, "", "Reading " + input, "", Dots, "", "Writing " + output, "",
               "Another run holds " + output + "; waiting for it to end...", Dots, "",
               "Finished!"});
}

// Two runs on one control file: the second waits for the first and then
// does its own work. The first run's temporary file, written before the
// second began, is in place by the time the second takes the lock, so the
// second warns of no file "left by an earlier run". The test plays the
// first run: it holds the lock with its temporary file beside the control
// file, and puts that file in place and lets the lock go once the second
// run says that it waits.
TEST(Lock, SecondRunWaitsForTheFirstAndFindsNoLeftover) {
  ScratchDir dir;
  const std::string control = dir / "msgarea.ctl";
  const std::string temporary = dir / ".tarvolin-First1";
  writeFile(control, PreviousControl);
  const int lock =
      open((dir / lockFileOf("msgarea.ctl")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  writeFile(temporary, ";  Created by Tarvolin 0.1, the first run's control file\n");
  ASSERT_EQ(chmod(temporary.c_str(), 0600), 0);

  const Child second = start({Example, control});
  const std::string waiting = "Another run holds " + control + "; waiting for it to end...\r\n";
  const std::string shown = readOutputUntil(second, waiting);
  EXPECT_TRUE(shown.ends_with(waiting)) << shown;
  EXPECT_EQ(readFile(control), PreviousControl);
  ASSERT_EQ(rename(temporary.c_str(), control.c_str()), 0);
  close(lock);

  const ProgramResult r = collect(second);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(shown + r.out, waitedTranscript(Example, control));
  EXPECT_EQ(r.err.find("left by an earlier run"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(control), firstControl());
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
}

// Two runs started at once on one control file both finish, one after the
// other, and neither warns.
TEST(Lock, TwoRunsAtOnceBothFinishWithoutAWarning) {
  ScratchDir dir;
  const std::string control = dir / "msgarea.ctl";
  writeFile(control, PreviousControl);
  const Child first = start({Example, control});
  const Child second = start({Example, control});
  for (const ProgramResult& r : {collect(first), collect(second)}) {
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == successTranscript(Example, control) ||
                r.out == waitedTranscript(Example, control))
        << r.out;
    EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
  }
  // The old control file's CR LF line ends are kept.
  EXPECT_EQ(readFile(control), readFile(ExampleControl));
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
}

// Options and paths, run in a directory of their own: exit statuses, what
// the console shows, and which files are there afterwards.

const std::string Source = TARVOLIN_SOURCE;

const std::string Usage = crlf({Banner, "", "Error reading command line parameters! Correct syntax is:", "",
                                "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl", "",
                                "Any legal path or file name can be used.", ""});

TEST(Options, CommandLineTable) {
  ScratchDir dir;
  ChildDirectory = dir.path;
  const std::string config = readFile(Source + "/examples/squish.cfg");
  const std::string control = readFile(Source + "/examples/msgarea.ctl");
  writeFile(dir / "in.cfg", config);
  writeFile(dir / "-dash.cfg", config);
  const std::vector<std::string> inputs{"-dash.cfg", "in.cfg"};
  const std::string run = crlf({Banner, ""});
  const std::string CleanCheck =
      "in.cfg: note: 4 areas would be written in 2 divisions; 0 left out\nNo warnings in in.cfg\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output, or how it begins when `whole` is false
    bool whole;
    std::string err;  // standard error
    std::string written;  // the control file made, if any
    bool lf;
  } rows[] = {
      {{"--help"}, 0, crlf({Banner, "", "Correct syntax is:"}), false, "", "", false},
      {{"--version"}, 0, crlf({Banner}), true, "", "", false},
      {{"--line-end=lf", "in.cfg", "out.ctl"}, 0, run, false, "", "out.ctl", true},
      {{"in.cfg", "out.ctl", "--line-end=crlf"}, 0, run, false, "", "out.ctl", false},
      {{"--check", "in.cfg"}, 0, CleanCheck, true, "", "", false},
      {{"in.cfg", "--check", "out.ctl"}, 0, CleanCheck, true, "", "", false},
      {{"--check", "missing.cfg"}, 1, "", true,
       "missing.cfg: error: cannot be opened: it is missing, is no regular file, or may not be "
       "read\n",
       "", false},
      {{"--check"}, 2, "", true,
       "--check needs the path of the configuration; tarvolin --help tells more\n", "", false},
      {{"in.cfg", "--", "--out.ctl"}, 0, run, false, "", "--out.ctl", true},
      {{"-dash.cfg", "out.ctl"}, 0, run, false, "", "out.ctl", true},
      {{"--", "--help", "out.ctl"}, 1, run + crlf({"Reading --help"}), false,
       "tarvolin: --help: No such file or directory\n", "", false},
      // A word after the two paths is ignored, with a warning, unless a
      // redirection sign came first.
      {{"in.cfg", "out.ctl", "groups.cfg"}, 0, run, false, "groups.cfg: a third path is ignored\n",
       "out.ctl", true},
      {{"in.cfg", "out.ctl", "a.cfg", "--strict", "b.cfg"}, 0, run, false,
       "a.cfg: a third path is ignored\nb.cfg: a further path is ignored\n", "out.ctl", true},
      {{"in.cfg", "out.ctl", ">log", "groups.cfg"}, 0, run, false, "", "out.ctl", true},
      {{"--check", "in.cfg", "out.ctl", "groups.cfg"}, 0, CleanCheck, true,
       "groups.cfg: a third path is ignored\n", "", false},
      {{"--default-group=b", "in.cfg", "out.ctl"}, 2,
       crlf({"--default-group=b works with --native only"}) + Usage, true, "", "", false},
      {{"--check", "--default-group=B", "in.cfg"}, 2,
       crlf({"--default-group=B works with --native only"}) + Usage, true, "", "", false},
      {{"--group=RU.*=R", "--descriptions=in.cfg", "in.cfg", "out.ctl"}, 2,
       crlf({"--group=RU.*=R works with --native only"}) + Usage, true, "", "", false},
      {{"--check", "--descriptions=in.cfg", "in.cfg"}, 2,
       crlf({"--descriptions=in.cfg works with --native only"}) + Usage, true, "", "", false},
      {{"--native", "--group=RU.*", "in.cfg", "out.ctl"}, 2,
       crlf({"Unknown group pattern in --group=RU.*: give --group=PATTERN=LETTER, a pattern and "
             "one letter A-Z"}) +
           Usage,
       true, "", "", false},
      {{"--native", "--group==R", "in.cfg", "out.ctl"}, 2,
       crlf({"Unknown group pattern in --group==R: give --group=PATTERN=LETTER, a pattern and one "
             "letter A-Z"}) +
           Usage,
       true, "", "", false},
      {{"--native", "--check", "--group=RU.*=1", "in.cfg"}, 2,
       crlf({"Unknown group pattern in --group=RU.*=1: give --group=PATTERN=LETTER, a pattern "
             "and one letter A-Z"}) +
           Usage,
       true, "", "", false},
      {{"--native", "--descriptions=", "in.cfg", "out.ctl"}, 2,
       crlf({"Unknown echo list in --descriptions=: give --descriptions=FILE, a path of at most "
             "255 characters"}) +
           Usage,
       true, "", "", false},
      // --quiet: no dialogue; the messages on standard error, in LF lines.
      {{"--quiet", "in.cfg", "out.ctl"}, 0, "", true, "", "out.ctl", true},
      {{"--quiet", "--frobnicate", "in.cfg", "out.ctl"}, 2, "", true,
       "Unknown option: --frobnicate\nError reading command line parameters! Correct syntax is:\n"
       "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl\n"
       "Any legal path or file name can be used.\n",
       "", false},
      {{"--frobnicate", "in.cfg", "out.ctl"}, 2, crlf({"Unknown option: --frobnicate"}) + Usage, true,
       "", "", false},
      {{"in.cfg", "out.ctl", "--line-end=cr"}, 2,
       crlf({"Unknown line end in --line-end=cr: give --line-end=lf or --line-end=crlf"}) + Usage,
       true, "", "", false},
      {{"--no-warn=cut,frobs", "in.cfg", "out.ctl"}, 2,
       crlf({"Unknown kind of finding in --no-warn=cut,frobs: man tarvolin lists the kinds"}) +
           Usage,
       true, "", "", false},
      {{"--strict", "--no-warn=cut", "in.cfg", "out.ctl"}, 0, run, false, "", "out.ctl", true},
  };
  for (const auto& row : rows) {
    std::string shown;
    for (const std::string& a : row.args) shown += " " + a;
    SCOPED_TRACE("tarvolin" + shown);
    for (const std::string& name : listDir(dir.path)) {
      if (name != "in.cfg" && name != "-dash.cfg") std::remove((dir / name).c_str());
    }
    const ProgramResult r = collect(start(row.args, nullptr, enterChildDirectory));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(row.whole ? r.out : r.out.substr(0, row.out.size()), row.out);
    EXPECT_EQ(r.err, row.err);
    std::vector<std::string> expected = inputs;
    if (!row.written.empty()) {
      expected.push_back(row.written);
      expected.push_back(lockFileOf(row.written));
      // The example holds LF line ends, as a first run on Linux writes it.
      EXPECT_EQ(readFile(dir / row.written), row.lf ? control : withCrLf(control));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listDir(dir.path), expected);
  }
}

// A run's findings follow "Finished!" on standard error; standard output
// stays as it is without them.
TEST(Findings, FollowFinishedOnStandardError) {
  ScratchDir dir;
  const ProgramResult r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + Example, "", ".....", "",
                         "Writing " + (dir / "msgarea.ctl"), "", ".....", "", "Finished!"}));
  EXPECT_TRUE(r.err.starts_with(Example + ":2: warning: division text 'Hobbies'"));
  EXPECT_NE(r.err.find(Example + ":11: warning: area 'OLDNEWS' is left out: no ;Group line "
                                   "defines its group 'X' [undefined-group]\n"),
            std::string::npos);
  EXPECT_TRUE(r.err.ends_with(Example + ": note: 4 areas written in 2 divisions; 1 left out\n"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), firstControl());
}

// The README's example converts as shown, with nothing on standard error;
// its --check example gives the output shown. The README holds both as
// they are, and the manual page the same --check output.
TEST(Documentation, ReadmeExamplesRunAsShown) {
  const std::string readme = readFile(Source + "/README.md");
  ScratchDir dir;
  const ProgramResult r = run({Source + "/examples/squish.cfg", dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string control = readFile(Source + "/examples/msgarea.ctl");
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), control);
  EXPECT_NE(readme.find(withoutCr(readFile(Source + "/examples/squish.cfg"))), std::string::npos);
  EXPECT_NE(readme.find(withoutCr(control)), std::string::npos);

  ChildDirectory = Source + "/tests/findings";
  const ProgramResult check = collect(start({"--check", "mistakes.cfg"}, nullptr, enterChildDirectory));
  EXPECT_EQ(check.status, 1);
  const std::string expected = readFile(Source + "/tests/findings/expected.txt");
  EXPECT_EQ(check.out, expected);
  EXPECT_NE(readme.find(withoutCr(readFile(Source + "/tests/findings/mistakes.cfg"))),
            std::string::npos);
  EXPECT_NE(readme.find("$ tarvolin --check mistakes.cfg\n" + withoutCr(expected)), std::string::npos);
  EXPECT_NE(readFile(Source + "/doc/tarvolin.1").find(withoutCr(expected)), std::string::npos);

  // The example of --native: a configuration that includes another, its
  // control file and its findings.
  ChildDirectory = Source + "/examples";
  const ProgramResult native =
      collect(start({"--native", "native.cfg", dir / "native.ctl"}, nullptr, enterChildDirectory));
  EXPECT_EQ(native.status, 0);
  const std::string nativeControl = readFile(Source + "/examples/native.ctl");
  EXPECT_EQ(readFile(dir / "native.ctl"), nativeControl);
  const std::string nativeFindings = readFile(Source + "/tests/findings/native_expected.txt");
  const std::string nativeCheck =
      "$ tarvolin --check --native native.cfg\n" + withoutCr(nativeFindings);
  // The run shows the same findings as --check, then its own summary.
  const std::string shown = native.err.substr(0, native.err.find("native.cfg: note: "));
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(nativeFindings.starts_with(shown)) << native.err;
  const ProgramResult nativeChecked =
      collect(start({"--check", "--native", "native.cfg"}, nullptr, enterChildDirectory));
  EXPECT_EQ(nativeChecked.status, 1);
  EXPECT_EQ(nativeChecked.out, nativeFindings);
  // The manual page writes each backslash as "\e".
  const auto inManual = [](std::string text) {
    for (size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2)) {
      text.insert(at + 1, "e");
    }
    return text;
  };
  const std::string manual = readFile(Source + "/doc/tarvolin.1");
  for (const std::string file : {"native.cfg", "native-local.cfg"}) {
    const std::string lines = withoutCr(readFile(Source + "/examples/" + file));
    EXPECT_NE(readme.find(lines), std::string::npos) << file;
    EXPECT_NE(manual.find(inManual(lines)), std::string::npos) << file;
  }
  EXPECT_NE(readme.find(withoutCr(nativeControl)), std::string::npos);
  EXPECT_NE(manual.find(inManual(withoutCr(nativeControl))), std::string::npos);
  EXPECT_NE(readme.find(nativeCheck), std::string::npos);
  EXPECT_NE(manual.find(withoutCr(nativeFindings)), std::string::npos);
}

// A sysop's first run with --group and --descriptions on a system that ran
// without them: the areas without a group of their own go to the division
// of the first pattern their tags match, those without a description get
// the one of the first list that names them, and the nightly report names
// the areas moved. --check tells the same; a list that cannot be read
// stops the run before anything is written.
TEST(NativeRun, GroupPatternsAndEchoLists) {
  ScratchDir dir;
  const auto run = [&](const std::vector<std::string>& args) {
    ChildDirectory = dir.path;
    return collect(start(args, nullptr, enterChildDirectory));
  };
  writeFile(dir / "squish.cfg",
            ";Group \"R Normal . Russian echoes\" . . Russian echoes here\n"
            "EchoArea RU.HUSKY /m/husky -$\n"
            "EchoArea ru.golded /m/golded -$n\"Own description\"\n"
            "EchoArea FIDOGATE /m/fidogate\n"
            "EchoArea ZX.SPECTRUM /m/zx\n"
            "LocalArea LOCAL /m/local -$gL\n");
  // A network's list with CR LF line ends, and a list of the sysop's own in
  // CP866 that comes after it.
  writeFile(dir / "network.na",
            "; Echoes of the network\r\n"
            "RU.HUSKY    Husky developers\r\n"
            "RU.GOLDED   Not taken: -$n gives one\r\n"
            "FIDOGATE\r\n"
            "ZX.SPECTRUM Sinc\x01lair\r\n"
            "RU.UNKNOWN\r\n");
  writeFile(dir / "local.na", "FIDOGATE    Gate software\nZX.SPECTRUM \xE1\xAF\xA5\xAA\xE2\xE0\n");
  ASSERT_EQ(run({"--quiet", "--native", "squish.cfg", "msgarea.ctl"}).status, 0);

  const std::vector<std::string> options = {"--native", "--group=RU.*=R", "--group=fido*=f",
                                            "--group=XX*=X", "--descriptions=network.na",
                                            "--descriptions=local.na"};
  std::vector<std::string> args = options;
  args.insert(args.begin(), "--quiet");
  args.insert(args.end(), {"squish.cfg", "msgarea.ctl"});
  const ProgramResult r = run(args);
  EXPECT_EQ(r.status, 0);
  const auto area = [](const std::string& name, const std::string& desc, const std::string& path,
                       const std::string& origin, const std::string& tag,
                       const std::string& style) {
    std::string block = "MsgArea " + name + "\n        ACS             Normal\n" +
                        "        Desc            " + desc + "\n        Path            " + path +
                        "\n";
    if (!origin.empty()) block += "        Origin          " + origin + "\n";
    return block + "        Tag             " + tag + "\n        Style           " + style +
           "\nEnd MsgArea\n\n";
  };
  const std::string russian = ". . Russian echoes here";
  EXPECT_EQ(readFile(dir / "msgarea.ctl"),
            headerComment() + "\n\nMsgDivisionBegin R Normal . Russian echoes\n\n" +
                area("R1", "Husky developers", "/m/husky", russian, "RU.HUSKY",
                     "Squish Pub Echo ") +
                area("R2", "Own description", "/m/golded", russian, "ru.golded",
                     "*.MSG Pub Echo ") +
                "MsgDivisionEnd\n\nMsgDivisionBegin A Normal . Group A\n\n" +
                area("A4", "\xE1\xAF\xA5\xAA\xE2\xE0", "/m/zx", "", "ZX.SPECTRUM",
                     "*.MSG Pub Echo ") +
                "MsgDivisionEnd\n\nMsgDivisionBegin F Normal . Group F\n\n" +
                area("F1", "Gate software", "/m/fidogate", "", "FIDOGATE", "*.MSG Pub Echo ") +
                "MsgDivisionEnd\n\nMsgDivisionBegin L Normal . Group L\n\n" +
                area("L1", "LOCAL", "/m/local", "", "LOCAL", "*.MSG Pub Local") +
                "MsgDivisionEnd\n\n");
  const std::string listFindings =
      "network.na:4: warning: tag 'FIDOGATE' has no description: the line is not read; line 1 "
      "of local.na describes area 'FIDOGATE' [echo-list]\n"
      "network.na:5: warning: line of tag 'ZX.SPECTRUM' holds the control byte '\\x01': the line "
      "is not read; line 2 of local.na describes area 'ZX.SPECTRUM' [echo-list]\n"
      "network.na:6: note: tag 'RU.UNKNOWN' has no description: the line is not read (no area "
      "of the configuration has this tag) [echo-list-unused]\n";
  const std::string patternNote =
      "squish.cfg:1: note: '--group=XX*=X' puts no area into group 'X': of the areas without a "
      "group of their own, none has a tag that 'XX*' matches and no earlier pattern does "
      "[group-pattern]\n";
  EXPECT_NE(r.err.find("3 areas moved: RU.HUSKY A1 -> R1, ru.golded A2 -> R2, FIDOGATE A3 -> "
                       "F1\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(patternNote), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(listFindings), std::string::npos) << r.err;

  args = options;
  args.insert(args.begin(), "--check");
  args.push_back("squish.cfg");
  const ProgramResult check = run(args);
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(check.out.starts_with(patternNote)) << check.out;
  EXPECT_NE(check.out.find(listFindings), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("\n2 warnings, 5 notes in squish.cfg\n"), std::string::npos)
      << check.out;

  const std::string written = readFile(dir / "msgarea.ctl");
  const ProgramResult missing =
      run({"--quiet", "--native", "--descriptions=missing.na", "squish.cfg", "msgarea.ctl"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "Echo list missing.na cannot be read. Aborting...\ntarvolin: missing.na: No such "
            "file or directory\n");
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), written);
  const ProgramResult missingCheck =
      run({"--check", "--native", "--descriptions=missing.na", "squish.cfg"});
  EXPECT_EQ(missingCheck.status, 1);
  EXPECT_EQ(missingCheck.err,
            "missing.na: error: the echo list cannot be read: No such file or directory\n");
}

// A month of a sysop's changes: an area manager added three areas, removed
// one and moved one to another division; the sysop added statements to one
// block, changed a description, and wrote an Include line and an area of
// their own into the control file. The next nightly run keeps every name
// that can stay, the hand-written statements in their block, and the rest
// beside the control file, and says what changed.
TEST(NightlyRun, MonthOfChanges) {
  const std::string month = Source + "/tests/month/";
  ScratchDir dir;
  const auto run = [&](const std::vector<std::string>& args) {
    ChildDirectory = dir.path;
    return collect(start(args, nullptr, enterChildDirectory));
  };
  writeFile(dir / "msgarea.ctl", readFile(month + "old.ctl"));
  const ProgramResult r = run({"--native", month + "squish.cfg", "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(month + "expected.ctl"));
  EXPECT_EQ(r.err, readFile(month + "expected.err"));
  const std::string dropped = readFile(dir / "msgarea.ctl.dropped");
  const size_t firstLine = dropped.find('\n') + 1;
  EXPECT_TRUE(dropped.starts_with("; Dropped from msgarea.ctl on ")) << dropped;
  EXPECT_EQ(dropped.substr(firstLine), readFile(month + "expected.dropped"));

  // A second run changes nothing, and has nothing to report or keep; the
  // side file is as it was.
  const ProgramResult again = run({"--native", month + "squish.cfg", "msgarea.ctl"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(month + "expected.ctl"));
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(readFile(dir / "msgarea.ctl.dropped"), dropped);

  // The preview tells the same as the run, and touches nothing.
  writeFile(dir / "msgarea.ctl", readFile(month + "old.ctl"));
  const ProgramResult preview = run({"--check", "--native", month + "squish.cfg", "msgarea.ctl"});
  EXPECT_EQ(preview.status, 0);
  const std::string report = readFile(month + "expected.err");
  EXPECT_TRUE(preview.out.ends_with(report.substr(report.find('\n') + 1))) << preview.out;
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(month + "old.ctl"));
}

}  // namespace
