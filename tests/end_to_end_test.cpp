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

#include "support/test_files.h"
#include "support/test_user.h"
#include "support/transcript.h"

namespace {

struct Result {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  long maxResidentKb = 0;  // the most memory the program held at once
};

std::vector<char*> argvOf(const std::vector<std::string>& args,
                          const char* program = TARVOLIN_BINARY) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

Result finish(pid_t pid, Result r) {
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.maxResidentKb = usage.ru_maxrss;
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// Exit statuses of a child that could not become the user asked for, or
// could not start the program; the program itself never gives them.
constexpr int CannotSwitchUser = 125;
constexpr int CannotStart = 127;

// Says in the test's output why it cannot run, and skips it.
#define SKIP_BECAUSE(why)                         \
  do {                                            \
    std::printf("Skipped: %s.\n", (why).c_str()); \
    GTEST_SKIP() << (why);                        \
  } while (false)

// A copy of the program that every user may run. The build tree may lie
// where only its owner can enter, such as a clone in root's home directory;
// the copy lies in a directory of its own under the temporary directory,
// removed when the tests end.
const char* reachableProgram() {
  static const ScratchDir dir;
  static const std::string path = [] {
    const std::string copy = dir / "tarvolin";
    chmod(dir.path.c_str(), 0755);
    std::filesystem::copy_file(TARVOLIN_BINARY, copy);
    chmod(copy.c_str(), 0755);
    return copy;
  }();
  return path.c_str();
}

// The program started with standard output and standard error in pipes.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts the program with standard input at its end. With `asUser` set, the
// child first becomes that user, and runs a copy of the program that it can
// reach; `prepare` runs in the child just before the program is started.
Child start(const std::vector<std::string>& args, const TestUser* asUser = nullptr,
            void (*prepare)() = nullptr) {
  int out[2], err[2];
  if (pipe(out) != 0) return {};
  if (pipe(err) != 0) return {};
  std::vector<char*> argv = asUser != nullptr ? argvOf(args, reachableProgram()) : argvOf(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (asUser != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(asUser->gid) != 0 || setuid(asUser->uid) != 0)) {
      _exit(CannotSwitchUser);
    }
    if (prepare != nullptr) prepare();
    execv(argv[0], argv.data());
    _exit(CannotStart);
  }
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Reads the child's standard output and standard error to their ends, as
// they come, and waits for it.
Result collect(Child child) {
  Result r;
  pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
  std::string* texts[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        texts[i]->append(buf, static_cast<size_t>(n));
      } else if (!(n < 0 && errno == EINTR)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return finish(child.pid, r);
}

Result run(const std::vector<std::string>& args, const TestUser* asUser = nullptr) {
  return collect(start(args, asUser));
}

const std::string Banner = banner();
const std::string Example = std::string(TARVOLIN_CASES) + "/worked_example/input.cfg";
const std::string ExampleControl = std::string(TARVOLIN_CASES) + "/worked_example/expected.ctl";

TEST(EndToEnd, UsageText) {
  const Result r = run({"only-one"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, usageText());
}

TEST(EndToEnd, SuccessfulRunWritesTheControlFile) {
  ScratchDir dir;
  const Result r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(Example, dir / "msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(ExampleControl));
}

// Every fixture case: its configuration converted by the built program, with
// the case's options, gives its control file, byte for byte, and nothing
// else is left behind.
class FixtureCase : public testing::TestWithParam<std::string> {};

TEST_P(FixtureCase, GivesItsControlFile) {
  const std::string caseDir = std::string(TARVOLIN_CASES) + "/" + GetParam();
  ScratchDir dir;
  std::vector<std::string> args = caseOptions(caseDir);
  args.push_back(caseDir + "/input.cfg");
  args.push_back(dir / "msgarea.ctl");
  const Result r = run(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(caseDir + "/expected.ctl"));
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureCase, testing::ValuesIn(listDir(TARVOLIN_CASES)),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

TEST(EndToEnd, MissingConfiguration) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", "previous");
  const Result r = run({dir / "none.cfg", dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, notFoundTranscript(dir / "none.cfg"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), "previous");
}

TEST(EndToEnd, ControlFileInAMissingDirectory) {
  ScratchDir dir;
  const Result r = run({Example, dir / "no/msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, cannotBeWrittenTranscript(Example, dir / "no/msgarea.ctl"));
}

TEST(EndToEnd, ReadOnlyConfigurationIsConverted) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", readFile(Example));
  chmod((dir / "in.cfg").c_str(), 0444);
  EXPECT_EQ(run({dir / "in.cfg", dir / "out.ctl"}).status, 0);
  EXPECT_EQ(readFile(dir / "out.ctl"), readFile(ExampleControl));
}

TEST(EndToEnd, SameFileRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", "keep me");
  const Result r = run({dir / "in.cfg", dir / "in.cfg"});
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
  const Result r = run({Example, dir / "out.ctl", ">log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "out.ctl"), readFile(ExampleControl));

  const std::string quoted = dir / "reports|2024.ctl";
  const Result refused = run({Example, quoted});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, crlf({Banner, "",
                               "Parameter 2 (" + quoted +
                                   ") holds \"|\", \"<\" or \">\", which no path "
                                   "may hold. Aborting..."}));
  EXPECT_EQ(readFile(dir / "reports"), "unrelated");
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"out.ctl", "reports"}));
}

// A write that fails once the control file has grown past its first
// 32,760 bytes: the report, and the old control file as it was. The program
// itself ignores SIGXFSZ, which would end it, so that the write fails.
TEST(EndToEnd, WriteFailureKeepsTheOldControlFile) {
  ScratchDir dir;
  std::string cfg = ";Group \"A Alpha\" Home\r\n;EchoSpec T A \"D\" -n\r\n";
  for (int i = 0; i < 400; ++i) cfg += "Echoarea T p -z\r\n";
  writeFile(dir / "in.cfg", cfg);
  writeFile(dir / "msgarea.ctl", "previous");
  const Result r = collect(start({dir / "in.cfg", dir / "msgarea.ctl"}, nullptr, [] {
    // Files may not grow past 4 KiB; the failing write gives EFBIG.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  }));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\r\n.....\r\n\r\nException occured: Input/Output error (EInOutError) at $"),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\r\nProgram is terminated.\r\n"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), "previous");
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "msgarea.ctl"}));
}

// Waits until the temporary file stands beside the control file in `dir`,
// which held one file before; false after 5 s. It appears right after
// "Writing"; the dots that follow take 250 ms, time enough to send a signal.
bool temporaryFileAppears(const ScratchDir& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (listDir(dir.path).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return listDir(dir.path).size() == 2;
}

// A signal that ends the program while the control file is being made (an
// interrupt, the terminal or ssh session closed, a quit) removes the
// temporary file and leaves the old control file as it was.
TEST(EndToEnd, InterruptLeavesTheOldControlFile) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    writeFile(dir / "msgarea.ctl", "previous");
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
    const Result r = collect(child);
    EXPECT_EQ(r.signal, signal);
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), "previous");
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
  }
}

// An interrupt that was ignored when the program started, as in a job the
// shell runs in the background, stays ignored: the run goes on to its end.
TEST(EndToEnd, IgnoredInterruptStaysIgnored) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", "previous");
  const Child child =
      start({Example, dir / "msgarea.ctl"}, nullptr, [] { signal(SIGINT, SIG_IGN); });
  ASSERT_TRUE(temporaryFileAppears(dir));
  kill(child.pid, SIGINT);
  const Result r = collect(child);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(Example, dir / "msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(ExampleControl));
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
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
    const Result r = collect(start({Example, dir / "msgarea.ctl"}, nullptr, c.prepare));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(ExampleControl));
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
  }
}

// A FIFO as the control file is written straight into; without a reader
// the run does not wait for one, but says at once that it cannot be written.
TEST(EndToEnd, FifoWithoutAReaderIsRefusedAtOnce) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "msgarea.ctl").c_str(), 0644), 0);
  const auto begin = std::chrono::steady_clock::now();
  // A run that waits after all is ended after 10 s.
  const Result r = collect(start({Example, dir / "msgarea.ctl"}, nullptr, [] { alarm(10); }));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, cannotBeWrittenTranscript(Example, dir / "msgarea.ctl"));
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
}

// On a terminal the screen is cleared and the tones ring the bell; through
// a pipe neither appears.
TEST(EndToEnd, TerminalGetsClearAndBell) {
  ScratchDir dir;
  int master = -1;
  std::vector<std::string> args{dir / "none.cfg", dir / "out.ctl"};
  std::vector<char*> argv = argvOf(args);
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
    _exit(CannotStart);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    else if (!(n < 0 && errno == EINTR)) break;
  }
  close(master);
  EXPECT_EQ(finish(pid, {}).status, 1);
  EXPECT_EQ(out.substr(0, 7), "\x1b[2J\x1b[H");
  EXPECT_NE(out.find("\a\a\a"), std::string::npos);

  const Result piped = run(args);
  EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(piped.out.find('\a'), std::string::npos);
}

// Bad input: configurations that are no configuration, and control file
// names that cannot or must not be written. Each run takes its own path
// with a clear message, and no file is lost.

const std::string PreviousControl = "the previous control file\r\n";
// What a configuration without a ";Group" line gives.
const std::string NoGroupControl = crlf({headerComment(), "", "MsgDivisionBegin  ", ""});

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
std::string unprivilegedRunFailed(const Result& r) {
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
    const Result r = run({in, dir / "msgarea.ctl"});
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
  const Result r = run({dir / "in.cfg", dir / "msgarea.ctl"}, user);
  if (why = unprivilegedRunFailed(r); !why.empty()) SKIP_BECAUSE(why);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, notFoundTranscript(dir / "in.cfg"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), PreviousControl);
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "msgarea.ctl"}));
}

// Binary garbage and a file of Ctrl-Z bytes hold no group: they give the
// control file of no group, in place of the previous one.
TEST(BadInput, GarbageConfigurationsGiveTheControlFileOfNoGroup) {
  ScratchDir dir;
  std::string garbage;
  uint32_t seed = 12345;
  while (garbage.size() < 200000) {
    seed = seed * 1103515245u + 12345u;
    const char byte = static_cast<char>(seed >> 16);
    // A ";" could begin a group line; everything else may stand.
    if (byte != ';') garbage += byte;
  }
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {{"garbage.cfg", garbage}, {"ctrl_z.cfg", std::string(5000, '\x1a')}};
  for (const auto& c : cases) {
    writeFile(dir / c.name, c.bytes);
    writeFile(dir / "msgarea.ctl", PreviousControl);
    const Result r = run({dir / c.name, dir / "msgarea.ctl"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, successTranscript(dir / c.name, dir / "msgarea.ctl"));
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), NoGroupControl) << c.name;
  }
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{"ctrl_z.cfg", "garbage.cfg", "msgarea.ctl"}));
}

// A configuration of 100 MB without a line end is one line, read in its
// first 95 characters, twice; the memory the run needs does not grow with it.
TEST(BadInput, HundredMegabytesWithoutALineEnd) {
  ScratchDir dir;
  const std::string in = dir / "in.cfg";
  writeFile(in, ";Group \"A Big\" Origin");
  ASSERT_EQ(truncate(in.c_str(), 100 << 20), 0);  // the rest is bytes 0, no line end
  const Result r = run({in, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(in, dir / "msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"),
            crlf({headerComment(), "", "MsgDivisionBegin A Big", "", "MsgDivisionEnd", ""}));
  EXPECT_LT(r.maxResidentKb, 64 * 1024);
}

TEST(BadInput, ControlFileThatIsADirectoryIsNotWritten) {
  ScratchDir dir;
  mkdir((dir / "msgarea.ctl").c_str(), 0755);
  writeFile(dir / "msgarea.ctl/inside", "kept");
  const Result r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, cannotBeWrittenTranscript(Example, dir / "msgarea.ctl"));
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
  const Result r = run({dir / "in.cfg", dir / "readonly/msgarea.ctl"}, user);
  if (why = unprivilegedRunFailed(r); !why.empty()) SKIP_BECAUSE(why);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, cannotBeWrittenTranscript(dir / "in.cfg", dir / "readonly/msgarea.ctl"));
  EXPECT_EQ(readFile(dir / "readonly/msgarea.ctl"), PreviousControl);
  EXPECT_EQ(listDir(dir / "readonly"), std::vector<std::string>{"msgarea.ctl"});
}

// A dangling link names the file to make: it is made, and the link stays.
TEST(BadInput, DanglingLinkAsControlFileMakesItsTarget) {
  ScratchDir dir;
  ASSERT_EQ(symlink("made.ctl", (dir / "msgarea.ctl").c_str()), 0);
  const Result r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, successTranscript(Example, dir / "msgarea.ctl"));
  struct stat st;
  ASSERT_EQ(lstat((dir / "msgarea.ctl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(dir / "made.ctl"), readFile(ExampleControl));
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"made.ctl", "msgarea.ctl"}));
}

TEST(BadInput, LinkToTheConfigurationAsControlFileIsRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", readFile(Example));
  ASSERT_EQ(symlink("in.cfg", (dir / "msgarea.ctl").c_str()), 0);
  const Result r = run({dir / "in.cfg", dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + (dir / "in.cfg"), "",
                         (dir / "msgarea.ctl") + " is the configuration itself; it would be lost. Aborting..."}));
  EXPECT_EQ(readFile(dir / "in.cfg"), readFile(Example));
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "msgarea.ctl"}));
}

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
    SKIP_BECAUSE(std::string("setfacl is missing: scripts/setup.sh installs the package acl"));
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

  const Result r = run({Example, control});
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
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
}

// In a sticky directory that anyone may write, as /tmp, root follows a link
// only when it belongs to root or to the directory's owner, as the kernel's
// protected-symlinks rule would: another user's link, to a file or to none,
// makes the control file "cannot be written", and its target is neither
// written nor made.
TEST(SharedSystem, AnotherUsersLinkInAStickyDirectoryIsRefused) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) SKIP_BECAUSE(why);
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "link to root's file" : "dangling link");
    ScratchDir dir;
    const std::string shared = dir / "shared";
    const std::string target = dir / "private.ctl";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    if (targetExists) {
      writeFile(target, "secret");
      ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    }
    const std::string link = shared + "/msgarea.ctl";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), user.uid, user.gid), 0);

    const Result r = run({Example, link});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, cannotBeWrittenTranscript(Example, link));
    EXPECT_EQ(fileExists(target), targetExists);
    if (targetExists) {
      EXPECT_EQ(readFile(target), "secret");
    }
    EXPECT_EQ(listDir(shared), std::vector<std::string>{"msgarea.ctl"});
  }
}

// Options and paths, run in a directory of their own: exit statuses, what
// the console shows, and which files are there afterwards.

const std::string Source = TARVOLIN_SOURCE;
std::string ChildDirectory;

void enterChildDirectory() {
  if (chdir(ChildDirectory.c_str()) != 0) _exit(CannotStart);
}

std::string withoutCr(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c != '\r') out += c;
  }
  return out;
}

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
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output, or how it begins when `whole` is false
    bool whole;
    std::string written;  // the control file made, if any
    bool lf;
  } rows[] = {
      {{"--help"}, 0, crlf({Banner, "", "Correct syntax is:"}), false, "", false},
      {{"--version"}, 0, crlf({Banner}), true, "", false},
      {{"--line-end=lf", "in.cfg", "out.ctl"}, 0, run, false, "out.ctl", true},
      {{"in.cfg", "out.ctl", "--line-end=crlf"}, 0, run, false, "out.ctl", false},
      {{"--check", "in.cfg"}, 0, crlf({"No warnings in in.cfg"}), true, "", false},
      {{"in.cfg", "--check", "out.ctl"}, 0, crlf({"No warnings in in.cfg"}), true, "", false},
      {{"--check", "missing.cfg"}, 1,
       crlf({"missing.cfg: error: cannot be opened: it is missing, is no regular file, or may not "
             "be read"}),
       true, "", false},
      {{"--check"}, 2, crlf({"--check needs the path of the configuration."}) + Usage, true, "", false},
      {{"in.cfg", "--", "--out.ctl"}, 0, run, false, "--out.ctl", false},
      {{"-dash.cfg", "out.ctl"}, 0, run, false, "out.ctl", false},
      {{"--", "--help", "out.ctl"}, 1, run + crlf({"Reading --help"}), false, "", false},
      {{"--frobnicate", "in.cfg", "out.ctl"}, 2, crlf({"Unknown option: --frobnicate"}) + Usage, true,
       "", false},
      {{"in.cfg", "out.ctl", "--line-end=cr"}, 2,
       crlf({"Unknown line end in --line-end=cr: give --line-end=lf or --line-end=crlf"}) + Usage,
       true, "", false},
  };
  for (const auto& row : rows) {
    std::string shown;
    for (const std::string& a : row.args) shown += " " + a;
    SCOPED_TRACE("tarvolin" + shown);
    for (const std::string& name : listDir(dir.path)) {
      if (name != "in.cfg" && name != "-dash.cfg") std::remove((dir / name).c_str());
    }
    const Result r = collect(start(row.args, nullptr, enterChildDirectory));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(row.whole ? r.out : r.out.substr(0, row.out.size()), row.out);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> expected = inputs;
    if (!row.written.empty()) {
      expected.push_back(row.written);
      EXPECT_EQ(readFile(dir / row.written), row.lf ? withoutCr(control) : control);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listDir(dir.path), expected);
  }
}

// A run's findings follow "Finished!" on standard error; standard output
// stays as it is without them.
TEST(Findings, FollowFinishedOnStandardError) {
  ScratchDir dir;
  const Result r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + Example, "", ".....", "",
                         "Writing " + (dir / "msgarea.ctl"), "", ".....", "", "Finished!"}));
  EXPECT_TRUE(r.err.starts_with(Example + ":2: warning: division text 'Hobbies'"));
  EXPECT_TRUE(r.err.ends_with(Example + ":11: warning: area 'OLDNEWS' is left out: no ;Group line "
                                        "defines its group 'X'\r\n"));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(ExampleControl));
}

// The README's example converts as shown, with nothing on standard error;
// its --check example gives the output shown. The README holds both as
// they are, and the manual page the same --check output.
TEST(Documentation, ReadmeExamplesRunAsShown) {
  const std::string readme = readFile(Source + "/README.md");
  ScratchDir dir;
  const Result r = run({Source + "/examples/squish.cfg", dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string control = readFile(Source + "/examples/msgarea.ctl");
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), control);
  EXPECT_NE(readme.find(withoutCr(readFile(Source + "/examples/squish.cfg"))), std::string::npos);
  EXPECT_NE(readme.find(withoutCr(control)), std::string::npos);

  ChildDirectory = Source + "/tests/findings";
  const Result check = collect(start({"--check", "mistakes.cfg"}, nullptr, enterChildDirectory));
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
  const Result native =
      collect(start({"--native", "native.cfg", dir / "native.ctl"}, nullptr, enterChildDirectory));
  EXPECT_EQ(native.status, 0);
  const std::string nativeControl = readFile(Source + "/examples/native.ctl");
  EXPECT_EQ(readFile(dir / "native.ctl"), nativeControl);
  const std::string nativeFindings = readFile(Source + "/tests/findings/native_expected.txt");
  const std::string nativeCheck =
      "$ tarvolin --check --native native.cfg\n" + withoutCr(nativeFindings);
  EXPECT_TRUE(nativeFindings.starts_with(native.err)) << native.err;
  const Result nativeChecked =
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

}  // namespace
