// The built program run as a user runs it: standard output through a pipe
// or a terminal, exit statuses, signals, and the files left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"

namespace {

struct Result {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out;
};

std::vector<char*> argvOf(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(TARVOLIN_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

Result finish(pid_t pid, Result r) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// The program started with standard output in a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts the program with standard input at its end; `prepare` runs in the
// child just before the program is started.
Child start(const std::vector<std::string>& args, void (*prepare)() = nullptr) {
  int out[2];
  if (pipe(out) != 0) return {};
  std::vector<char*> argv = argvOf(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    close(out[0]);
    if (prepare != nullptr) prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  return {pid, out[0]};
}

// Reads the child's output to its end and waits for it.
Result collect(Child child) {
  Result r;
  r.out = drain(child.out);
  close(child.out);
  return finish(child.pid, r);
}

Result run(const std::vector<std::string>& args) { return collect(start(args)); }

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string Banner = "Tarvolin 0.3 - converts Squish echo areas into a message-area control file";
const std::string Example = std::string(TARVOLIN_CASES) + "/worked_example/input.cfg";
const std::string ExampleControl = std::string(TARVOLIN_CASES) + "/worked_example/expected.ctl";

TEST(EndToEnd, UsageText) {
  const Result r = run({"only-one"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, crlf({Banner, "", "Error reading command line parameters! Correct syntax is:", "",
                         "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl", "",
                         "Any legal path or file name can be used.", ""}));
}

TEST(EndToEnd, SuccessfulRunWritesTheControlFile) {
  ScratchDir dir;
  const Result r = run({Example, dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + Example, "", ".....", "",
                         "Writing " + (dir / "msgarea.ctl"), "", ".....", "", "Finished!"}));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(ExampleControl));
}

TEST(EndToEnd, MissingConfiguration) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", "previous");
  const Result r = run({dir / "none.cfg", dir / "msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + (dir / "none.cfg"), "",
                         (dir / "none.cfg") + " not found. Aborting..."}));
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), "previous");
}

TEST(EndToEnd, ControlFileInAMissingDirectory) {
  ScratchDir dir;
  const Result r = run({Example, dir / "no/msgarea.ctl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf({Banner, "", "Reading " + Example, "", ".....", "",
                         "Writing " + (dir / "no/msgarea.ctl"), "",
                         (dir / "no/msgarea.ctl") + " cannot be written. Aborting..."}));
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
  const Result r = collect(start({dir / "in.cfg", dir / "msgarea.ctl"}, [] {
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
    _exit(127);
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

}  // namespace
