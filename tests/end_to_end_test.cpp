// The built program run as a user runs it: standard output through a pipe
// or a terminal, exit statuses, signals, and the files left behind.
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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"
#include "support/transcript.h"

namespace {

struct Result {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  long maxResidentKb = 0;  // the most memory the program held at once
};

std::vector<char*> argvOf(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(TARVOLIN_BINARY)};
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

// The program started with standard output and standard error in pipes.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts the program with standard input at its end. With `asUser` set, the
// child first becomes that user; `prepare` runs in the child just before the
// program is started.
Child start(const std::vector<std::string>& args, const passwd* asUser = nullptr,
            void (*prepare)() = nullptr) {
  int out[2], err[2];
  if (pipe(out) != 0) return {};
  if (pipe(err) != 0) return {};
  std::vector<char*> argv = argvOf(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (asUser != nullptr && (setgroups(0, nullptr) != 0 || setgid(asUser->pw_gid) != 0 ||
                              setuid(asUser->pw_uid) != 0)) {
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

Result run(const std::vector<std::string>& args, const passwd* asUser = nullptr) {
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

// Every fixture case: its configuration converted by the built program gives
// its control file, byte for byte, and nothing else is left behind.
class FixtureCase : public testing::TestWithParam<std::string> {};

TEST_P(FixtureCase, GivesItsControlFile) {
  const std::string caseDir = std::string(TARVOLIN_CASES) + "/" + GetParam();
  ScratchDir dir;
  const Result r = run({caseDir + "/input.cfg", dir / "msgarea.ctl"});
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

TEST(EndToEnd, RedirectionSignInAnArgument) {
  ScratchDir dir;
  const Result r = run({Example, dir / "out.ctl", ">log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "out.ctl"), readFile(ExampleControl));
}

// A write that fails once the control file has grown past its first
// 32,760 bytes: the report, and the old control file as it was.
TEST(EndToEnd, WriteFailureKeepsTheOldControlFile) {
  ScratchDir dir;
  std::string cfg = ";Group \"A Alpha\" Home\r\n;EchoSpec T A \"D\" -n\r\n";
  for (int i = 0; i < 400; ++i) cfg += "Echoarea T p -z\r\n";
  writeFile(dir / "in.cfg", cfg);
  writeFile(dir / "msgarea.ctl", "previous");
  const Result r = collect(start({dir / "in.cfg", dir / "msgarea.ctl"}, nullptr, [] {
    // Files may not grow past 4 KiB; the failing write gives EFBIG.
    signal(SIGXFSZ, SIG_IGN);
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

// An interrupt while the control file is being made removes the temporary
// file and leaves the old control file as it was.
TEST(EndToEnd, InterruptLeavesTheOldControlFile) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", "previous");
  const Child child = start({Example, dir / "msgarea.ctl"});
  // The temporary file appears right after "Writing"; the dots that follow
  // take 250 ms, time enough to interrupt.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (listDir(dir.path).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(listDir(dir.path).size(), 2u);
  kill(child.pid, SIGTERM);
  const Result r = collect(child);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), "previous");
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
// to count are made as nobody when the tests run as root.
const passwd* unprivilegedUser() {
  if (getuid() != 0) return nullptr;
  return getpwnam("nobody");
}

// The reason a run as another user tells nothing, or empty when it ran.
std::string unprivilegedRunFailed(const Result& r) {
  if (getuid() == 0 && unprivilegedUser() == nullptr) return "there is no user nobody";
  if (r.status == CannotSwitchUser) return "the test cannot switch to the user nobody";
  if (r.status == CannotStart) return "the user nobody cannot start " + std::string(TARVOLIN_BINARY);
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
  const Result r = run({dir / "in.cfg", dir / "msgarea.ctl"}, unprivilegedUser());
  if (const std::string why = unprivilegedRunFailed(r); !why.empty()) {
    std::printf("Skipped: %s.\n", why.c_str());
    GTEST_SKIP() << why;
  }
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
  const passwd* user = unprivilegedUser();
  if (user != nullptr) chown((dir / "readonly").c_str(), user->pw_uid, user->pw_gid);
  chmod((dir / "readonly").c_str(), 0555);
  const Result r = run({dir / "in.cfg", dir / "readonly/msgarea.ctl"}, user);
  if (const std::string why = unprivilegedRunFailed(r); !why.empty()) {
    std::printf("Skipped: %s.\n", why.c_str());
    GTEST_SKIP() << why;
  }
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
}

}  // namespace
