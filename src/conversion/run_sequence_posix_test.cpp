// The run on the real files of a POSIX system, in-process with a recording
// console: its dialogue, tones, exit statuses and the care it takes of the
// user's files.
#include "conversion/run_sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/files_posix.h"
#include "support/recording_console.h"
#include "support/in_process_run.h"
#include "support/test_files.h"
#include "support/test_user.h"
#include "support/transcript.h"

namespace {

// The smallest input that yields an area: the third word of ";EchoSpec" puts T in group A, which
// the ";Group" line defines, so a successful run writes it as "MsgArea A1", the text the tests
// look for.
const std::string Cfg = ";Group \"A Alpha\" Home\r\n;EchoSpec T A \"D\" -n\r\nEchoarea T p -z\r\n";

// The run on the real files of this system, waiting up to `lockWait` for
// another run on its control file.
int run(RecordingConsole& console, const std::vector<std::string>& args,
        std::chrono::milliseconds lockWait = tarvolin::ControlLockWait) {
  const std::unique_ptr<tarvolin::FileSystem> files = tarvolin::makePosixFileSystem();
  return runInProcess(*files, console, args, lockWait);
}

int run(const std::vector<std::string>& args) {
  RecordingConsole console;
  return run(console, args);
}

const std::string Banner = banner();

using Tones = std::vector<std::pair<int, int>>;

TEST(RunSequence, FewerThanTwoParametersShowTheUsage) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  // An empty string counts as a parameter not given, in either place, so the last two rows get the
  // usage as well.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {dir / "in.cfg"}, {dir / "in.cfg", ""}, {"", dir / "out"}}) {
    RecordingConsole console;
    EXPECT_EQ(run(console, args), tarvolin::ExitUsage);
    EXPECT_EQ(console.text, usageText());
  }
  EXPECT_EQ(readFile(dir / "in.cfg"), Cfg);
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"in.cfg"});
}

TEST(RunSequence, SuccessfulRun) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  writeFile(dir / "out.ctl", previousControl());
  RecordingConsole console;
  EXPECT_EQ(run(console, {dir / "in.cfg", dir / "out.ctl", "third", "fourth"}), tarvolin::ExitSuccess);
  EXPECT_EQ(console.text, successTranscript(dir / "in.cfg", dir / "out.ctl"));
  EXPECT_TRUE(console.tones.empty());
  EXPECT_NE(readFile(dir / "out.ctl").find("MsgArea A1\n"), std::string::npos);
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("out.ctl"), "in.cfg", "out.ctl"}));
}

TEST(RunSequence, MissingConfigurationLeavesTheControlFileAlone) {
  ScratchDir dir;
  writeFile(dir / "out.ctl", previousControl());
  mkdir((dir / "sub").c_str(), 0755);
  const struct {
    std::string input, reason;
  } rows[] = {{"missing.cfg", "No such file or directory"}, {"sub", "not a regular file"}};
  for (const auto& row : rows) {
    const std::string input = dir / row.input;
    RecordingConsole console;
    EXPECT_EQ(run(console, {input, dir / "out.ctl"}), tarvolin::ExitFailure);
    EXPECT_EQ(console.text,
              crlf({Banner, "", "Reading " + input, "", input + " not found. Aborting..."}));
    // The system's reason follows on standard error.
    EXPECT_EQ(console.errors, "tarvolin: " + input + ": " + row.reason + "\n");
    EXPECT_EQ(console.tones, (Tones{{20, 10}, {20, 10}, {20, 10}}));
  }
  EXPECT_EQ(readFile(dir / "out.ctl"), previousControl());
}

TEST(RunSequence, ControlFileThatCannotBeWritten) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  const struct {
    std::string output, failed, reason;
  } rows[] = {{"missing/out.ctl", "missing", "No such file or directory"},
              {"in.cfg/out.ctl", "in.cfg", "Not a directory"}};
  for (const auto& [output, failed, reason] : rows) {
    RecordingConsole console;
    EXPECT_EQ(run(console, {dir / "in.cfg", dir / output}), tarvolin::ExitFailure);
    EXPECT_EQ(console.text, crlf({Banner, "", "Reading " + (dir / "in.cfg"), "", Dots, "",
                                 "Writing " + (dir / output), "",
                                 (dir / output) + " cannot be written. Aborting..."}));
    // The system's reason follows on standard error, naming the part of the
    // path that failed; then the wait for Enter.
    EXPECT_EQ(console.errors, "tarvolin: " + (dir / failed) + ": " + reason + "\n");
    EXPECT_EQ(console.tones, (Tones{{30, 10}, {30, 10}, {30, 10}}));
    EXPECT_EQ(console.linesRead, 1);
  }
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg"}));
}

// The shell has done every redirection: a "|", "<" or ">" inside one of the
// two paths is part of a name the user quoted, and the path is refused
// before anything is opened. After the two paths, a word that holds a sign
// is dropped with the words after it, and a tone sounds.
TEST(RunSequence, RedirectionSignInAPathIsRefusedAndAfterThePathsIgnored) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  writeFile(dir / "reports", "unrelated");
  const std::string in = dir / "in.cfg";
  const auto refused = [](const std::string& number, const std::string& param) {
    return crlf({Banner, "",
                 "Parameter " + number + " (" + param +
                     ") holds \"|\", \"<\" or \">\", which no path may hold. Aborting..."});
  };
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole console text when refused; empty after a run
    bool tone;
  } rows[] = {
      {{in, dir / "out.ctl", ">log"}, tarvolin::ExitSuccess, "", true},
      {{in, dir / "out.ctl", "|more", "--frobnicate"}, tarvolin::ExitSuccess, "", true},
      {{in, dir / "reports|2024.ctl"},
       tarvolin::ExitUsage,
       refused("2", dir / "reports|2024.ctl"),
       false},
      {{in, (dir / "out.ctl") + "  |more", "ignored"},
       tarvolin::ExitUsage,
       refused("2", (dir / "out.ctl") + "  |more"),
       false},
      {{">out.ctl", dir / "out.ctl"}, tarvolin::ExitUsage, refused("1", ">out.ctl"), false},
      {{dir / "in<1.cfg", dir / "out.ctl", "<x"},
       tarvolin::ExitUsage,
       refused("1", dir / "in<1.cfg"),
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    RecordingConsole console;
    EXPECT_EQ(run(console, row.args), row.status);
    EXPECT_EQ(console.tones, row.tone ? (Tones{{1000, 1000}}) : Tones{});
    if (row.status == tarvolin::ExitSuccess) {
      EXPECT_EQ(console.text, successTranscript(in, dir / "out.ctl"));
      EXPECT_NE(readFile(dir / "out.ctl").find("MsgArea A1\n"), std::string::npos);
      std::remove((dir / "out.ctl").c_str());
      std::remove((dir / lockFileOf("out.ctl")).c_str());
    } else {
      EXPECT_EQ(console.text, row.out);
    }
    EXPECT_EQ(readFile(dir / "reports"), "unrelated");
    EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"in.cfg", "reports"}));
  }
}

TEST(RunSequence, AQuotedPathWithABlankIsOneParameter) {
  ScratchDir dir;
  writeFile(dir / "my in.cfg", Cfg);
  EXPECT_EQ(run({dir / "my in.cfg", dir / "my out.ctl"}), tarvolin::ExitSuccess);
  EXPECT_TRUE(fileExists(dir / "my out.ctl"));
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("my out.ctl"), "my in.cfg", "my out.ctl"}));
}

TEST(RunSequence, ParameterLongerThan255IsRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  // The length is always 261, whatever the directory: with a path of 20 characters, 20 + 1 + 240.
  // The directory's path must not exceed 260 characters, or the unsigned subtraction wraps.
  const std::string longPath = dir.path + "/" + std::string(260 - dir.path.size(), 'x');
  RecordingConsole console;
  EXPECT_EQ(run(console, {dir / "in.cfg", longPath}), tarvolin::ExitUsage);
  EXPECT_EQ(console.text, crlf({Banner, "", "Parameter 2 is longer than 255 characters. Aborting..."}));
  // The console is used a second time, so the message is searched for below instead of comparing
  // the whole text.
  EXPECT_EQ(run(console, {longPath, dir / "out.ctl"}), tarvolin::ExitUsage);
  EXPECT_NE(console.text.find("Parameter 1 is longer"), std::string::npos);
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"in.cfg"});
}

TEST(RunSequence, BothParametersNamingOneFileAreRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  // The hard link is a second name for the same file, the symbolic link leads to it, and
  // "./in.cfg" only spells it differently. Comparing the two paths as text would catch the first
  // row alone.
  ASSERT_EQ(link((dir / "in.cfg").c_str(), (dir / "hard.cfg").c_str()), 0);
  ASSERT_EQ(symlink("in.cfg", (dir / "soft.cfg").c_str()), 0);
  for (const std::string output : {"in.cfg", "hard.cfg", "soft.cfg", "./in.cfg"}) {
    RecordingConsole console;
    EXPECT_EQ(run(console, {dir / "in.cfg", dir / output}), tarvolin::ExitUsage);
    EXPECT_NE(console.text.find((dir / output) + " is the configuration itself"), std::string::npos);
    // Checked in every round, because a configuration lost in one would spoil the next.
    EXPECT_EQ(readFile(dir / "in.cfg"), Cfg);
  }
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"hard.cfg", "in.cfg", "soft.cfg"}));
}

TEST(RunSequence, ReplacedControlFileKeepsItsModeAndItsLink) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  writeFile(dir / "real.ctl", previousControl());
  chmod((dir / "real.ctl").c_str(), 0640);
  ASSERT_EQ(symlink("real.ctl", (dir / "link.ctl").c_str()), 0);
  EXPECT_EQ(run({dir / "in.cfg", dir / "link.ctl"}), tarvolin::ExitSuccess);
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.ctl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat((dir / "real.ctl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(readFile(dir / "real.ctl").find("MsgArea A1"), std::string::npos);

  const mode_t mask = umask(022);
  EXPECT_EQ(run({dir / "in.cfg", dir / "new.ctl"}), tarvolin::ExitSuccess);
  umask(mask);
  ASSERT_EQ(stat((dir / "new.ctl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A write that fails: files may not grow past their first byte while the
// run writes, and the write fails with EFBIG instead of ending the process
// with SIGXFSZ.
TEST(RunSequence, WriteFailureReportsAndKeepsNothingHalfDone) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  writeFile(dir / "out.ctl", previousControl());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit oneByte{1, saved.rlim_max};
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &oneByte), 0);
  RecordingConsole console;
  const int status = run(console, {dir / "in.cfg", dir / "out.ctl"});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(status, tarvolin::ExitFailure);
  const std::string head = transcriptUpToTheConversion(dir / "in.cfg", dir / "out.ctl");
  ASSERT_EQ(console.text.substr(0, head.size()), head);
  const std::string report = console.text.substr(head.size());
  EXPECT_EQ(report.substr(0, 56), "Exception occured: Input/Output error (EInOutError) at $");
  EXPECT_EQ(report.find_first_not_of("0123456789ABCDEF", 56), 64u);
  EXPECT_EQ(report.substr(64), "\r\nProgram is terminated.\r\n");
  EXPECT_EQ(readFile(dir / "out.ctl"), previousControl());
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("out.ctl"), "in.cfg", "out.ctl"}));
}

// A control file that is no regular file is refused before anything is
// made, and never opened: a device, a directory, a FIFO that a reader holds
// open without reading, a socket.
TEST(RunSequence, ControlFileThatIsNoRegularFileIsRefused) {
  ScratchDir dir;
  writeFile(dir / "in.cfg", Cfg);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // With O_NONBLOCK this open returns at once though nobody writes. The reader also keeps a
  // mistaken open for writing from blocking, so the test would fail and not hang.
  const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "socket";
  // The path must be strictly shorter than the field: copy adds no terminating zero, and the one
  // at the end comes from the zeroed structure.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // bind makes the socket's file, and no listen is needed for that.
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  // The first element is made a std::string because all elements of the braced list must have one
  // type.
  for (const std::string& out : {std::string("/dev/null"), dir / "sub", dir / "fifo", socketPath}) {
    SCOPED_TRACE(out);
    RecordingConsole console;
    EXPECT_EQ(run(console, {dir / "in.cfg", out}), tarvolin::ExitFailure);
    EXPECT_EQ(console.text, notRegularFileTranscript(dir / "in.cfg", out));
  }
  close(listener);
  close(reader);
  struct stat st;
  // A device replaced by a finished temporary file would now be a regular file.
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // Closing the descriptors does not remove the names of the FIFO and the socket, so both are
  // still listed.
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"fifo", "in.cfg", "socket", "sub"}));
  EXPECT_TRUE(listDir(dir / "sub").empty());
}

// The lock of the file at `path` (made 0600 when missing; a link is not
// followed), held as another run holds it: with flock, on a descriptor of
// its own, until it goes.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)) {}
  ~HeldLock() {
    if (fd_ >= 0) close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Takes the lock; whether it is held now.
  bool take() const { return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0; }

 private:
  int fd_;
};

// A run that cannot take the control file's lock within the time it waits
// says so and stops with exit status 1; nothing is changed, and no
// temporary file was made. The lock file, made 0600 by the first run that
// needed it, stays.
TEST(RunSequence, RunThatCannotTakeTheLockInTimeChangesNothing) {
  using std::chrono::milliseconds;
  ScratchDir dir;
  const std::string in = dir / "in.cfg";
  const std::string out = dir / "out.ctl";
  writeFile(in, Cfg);
  writeFile(out, "old");
  const HeldLock other(dir / lockFileOf("out.ctl"));
  ASSERT_TRUE(other.take());
  RecordingConsole console;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(run(console, {in, out}, milliseconds(200)), tarvolin::ExitFailure);
  EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(200));
  EXPECT_EQ(console.text,
            crlf({Banner, "", "Reading " + in, "", Dots, "", "Writing " + out, "",
                  "Another run holds " + out + "; waiting for it to end...",
                  out + " is still held by another run after 200 ms; nothing was written. "
                        "Aborting..."}));
  EXPECT_EQ(console.errors, "");
  EXPECT_TRUE(console.tones.empty());
  EXPECT_EQ(console.linesRead, 0);
  EXPECT_EQ(readFile(out), "old");
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("out.ctl"), "in.cfg", "out.ctl"}));
  struct stat st {};
  ASSERT_EQ(lstat((dir / lockFileOf("out.ctl")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A lock file that is not a regular file of the running user's alone is
// never used, and never waited for: another user could hold the lock for
// ever. The run goes on without it, says so in one warning line, and leaves
// it as it was.
TEST(RunSequence, LockFileThatIsNotTheRunsOwnIsNotUsed) {
  using std::chrono::milliseconds;
  TestUser user;
  std::string why;
  const bool haveUser = findTestUser(user, why);
  const struct {
    std::string name;
    std::string why;
    // Makes the lock file at the path given.
    void (*make)(const std::string& lock, const TestUser& user);
  } rows[] = {
      {"a link", "is a symbolic link",
       [](const std::string& lock, const TestUser&) {
         ASSERT_EQ(symlink("elsewhere", lock.c_str()), 0);
       }},
      {"a directory", "is not a regular file",
       [](const std::string& lock, const TestUser&) { ASSERT_EQ(mkdir(lock.c_str(), 0700), 0); }},
      {"a second name", "has other names (hard links)",
       [](const std::string& lock, const TestUser&) {
         writeFile(lock, "");
         ASSERT_EQ(link(lock.c_str(), (lock + ".other").c_str()), 0);
       }},
      {"another user's file", std::string("belongs to ") + TestUserName,
       [](const std::string& lock, const TestUser& owner) {
         writeFile(lock, "");
         ASSERT_EQ(chown(lock.c_str(), owner.uid, owner.gid), 0);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.name == "another user's file" && !haveUser) continue;
    ScratchDir dir;
    const std::string in = dir / "in.cfg";
    const std::string out = dir / "out.ctl";
    const std::string lock = dir / lockFileOf("out.ctl");
    writeFile(in, Cfg);
    row.make(lock, user);
    std::vector<std::string> before = listDir(dir.path);
    before.push_back("out.ctl");
    std::sort(before.begin(), before.end());
    // Held by its owner: a run that used it would stop.
    const HeldLock owners(lock);
    RecordingConsole console;
    EXPECT_EQ(run(console, {in, out}, milliseconds(200)), tarvolin::ExitSuccess);
    EXPECT_EQ(console.text, successTranscript(in, out));
    EXPECT_TRUE(console.errors.starts_with(
        "Warning: the lock file " + lock + " " + row.why +
        "; the run goes on without the lock, and another run may replace " + out +
        " at the same time\n"))
        << console.errors;
    EXPECT_NE(readFile(out).find("MsgArea A1\n"), std::string::npos);
    EXPECT_EQ(listDir(dir.path), before);
  }
  // Said once the other rows have run.
  if (!haveUser) GTEST_SKIP() << "the row of another user's lock file: " << why;
}

}  // namespace
