// The POSIX file system: the temporary file and its modes, links and the
// sticky-directory rule, owner, group and ACL, the configuration check at
// the commit, devices and FIFOs, and the process set-up for signals and
// closed standard descriptors, and the blocks read ahead.
#include "platform/files_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory_reserve.h"
#include "support/address_sanitizer.h"
#include "support/test_user.h"

namespace tarvolin {
namespace {

// A fresh directory under /tmp, which every user can reach through, removed
// with all it holds at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/tarvolin-test-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

std::string readFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<unreadable>";
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The replacement's temporary files in `dir`.
std::vector<std::string> temporaryFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".tarvolin-", 0) == 0) found.push_back(entry.path().string());
  }
  return found;
}

Status writeAll(File& file, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    size_t put = 0;
    if (Status status = file.write(text.data() + done, text.size() - done, put); !status.ok()) {
      return status;
    }
    done += put;
  }
  return {};
}

// Replaces the file at `path` with `text`, or gives the first failure. The
// replacement's warnings go to `warnings`.
Status replaceWith(FileSystem& fs, const std::string& path, const std::string& text,
                   std::vector<std::string>* warnings = nullptr) {
  std::unique_ptr<Replacement> replacement;
  if (Status status = fs.createReplacement(path, replacement); !status.ok()) return status;
  if (Status status = writeAll(replacement->file(), text); !status.ok()) return status;
  const Status code = replacement->commit({});
  if (warnings != nullptr) *warnings = replacement->warnings();
  return code;
}

struct ChildResult {
  int status = -1;
  // What the child wrote to standard error.
  std::string errors;

  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// Runs `body` in a child process with its standard error going to a file;
// the child ends with what `body` returns, unless a signal ends it first.
// A child that hangs is ended by SIGALRM after 10 s.
template <class Body>
ChildResult inChild(Body body) {
  ChildResult result;
  char errorsName[] = "/tmp/tarvolin-errors-XXXXXX";
  const int errorsFd = mkstemp(errorsName);
  if (errorsFd < 0) return result;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errorsFd, STDERR_FILENO);
    alarm(10);
    _exit(body());
  }
  close(errorsFd);
  if (pid > 0) waitpid(pid, &result.status, 0);
  result.errors = readFile(errorsName);
  unlink(errorsName);
  return result;
}

// Makes the process `user`, a member of `extraGroup` too when given.
bool becomeUser(const TestUser& user, gid_t extraGroup = static_cast<gid_t>(-1)) {
  const int count = extraGroup == static_cast<gid_t>(-1) ? 0 : 1;
  return setgroups(static_cast<size_t>(count), &extraGroup) == 0 && setgid(user.gid) == 0 &&
         setuid(user.uid) == 0;
}

TEST(PosixReplacement, WritesGoThroughTheDescriptorNeverTheName) {
  ScratchDir dir;
  const auto fs = makePosixFileSystem();
  writeFile(dir / "ctl", "old");
  writeFile(dir / "victim", "precious", 0600);

  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(fs->createReplacement(dir / "ctl", replacement).ok());
  const auto temps = temporaryFiles(dir.path());
  ASSERT_EQ(temps.size(), 1u);
  // Someone who may write the directory swaps the temporary file for a
  // link to another file; the written file stays reachable as "kept".
  ASSERT_EQ(link(temps[0].c_str(), (dir / "kept").c_str()), 0);
  ASSERT_EQ(unlink(temps[0].c_str()), 0);
  ASSERT_EQ(symlink((dir / "victim").c_str(), temps[0].c_str()), 0);

  EXPECT_TRUE(writeAll(replacement->file(), "new text").ok());
  EXPECT_FALSE(replacement->commit({}).ok()) << "the link would have become the control file";
  EXPECT_EQ(readFile(dir / "victim"), "precious");
  EXPECT_EQ(modeOf(dir / "victim"), 0600u);
  EXPECT_EQ(readFile(dir / "kept"), "new text");
  EXPECT_EQ(readFile(dir / "ctl"), "old");
}

TEST(PosixReplacement, ModeIs0600UntilTheCommitThenTheOldOne) {
  const struct {
    mode_t oldMode;  // 0: there is no old control file
    mode_t umask;
    mode_t expected;
  } cases[] = {
      {0640, 022, 0640}, {0604, 077, 0604}, {0755, 022, 0755}, {0, 027, 0640}, {0, 0, 0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "old mode " << std::oct << c.oldMode << ", umask " << c.umask);
    ScratchDir dir;
    if (c.oldMode != 0) writeFile(dir / "ctl", "old", c.oldMode);
    const mode_t saved = umask(c.umask);
    const auto fs = makePosixFileSystem();
    umask(saved);

    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(fs->createReplacement(dir / "ctl", replacement).ok());
    ASSERT_TRUE(writeAll(replacement->file(), "new").ok());
    const auto temps = temporaryFiles(dir.path());
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_EQ(modeOf(temps[0]), 0600u);
    EXPECT_TRUE(replacement->commit({}).ok());
    EXPECT_EQ(modeOf(dir / "ctl"), c.expected);
    EXPECT_EQ(readFile(dir / "ctl"), "new");
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
  }
}

TEST(PosixReplacement, FollowsALinkAndLeavesItALink) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, target
    bool targetExists;
  } cases[] = {
      {"relative", {{"ctl", "real.ctl"}}, true},
      {"absolute", {{"ctl", "@/real.ctl"}}, true},
      {"chain", {{"ctl", "mid"}, {"mid", "real.ctl"}}, true},
      {"dangling", {{"ctl", "real.ctl"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.targetExists) writeFile(dir / "real.ctl", "old", 0640);
    for (const auto& [name, target] : c.links) {
      const std::string to = target[0] == '@' ? dir.path() + target.substr(1) : target;
      ASSERT_EQ(symlink(to.c_str(), (dir / name).c_str()), 0);
    }
    const auto fs = makePosixFileSystem();
    EXPECT_TRUE(replaceWith(*fs, dir / "ctl", "new").ok());
    EXPECT_EQ(readFile(dir / "real.ctl"), "new");
    if (c.targetExists) {
      EXPECT_EQ(modeOf(dir / "real.ctl"), 0640u);
    }
    for (const auto& [name, target] : c.links) {
      struct stat st {};
      EXPECT_EQ(lstat((dir / name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is no longer a link";
    }
  }
}

TEST(PosixReplacement, CannotBeWrittenWhereThereIsNoPlaceForIt) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  const std::string cases[] = {
      dir / "missing/ctl",
      dir / "sub",
      std::string(dir / "ctl") + std::string(1, '\0') + "x",
  };
  const auto fs = makePosixFileSystem();
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    std::unique_ptr<Replacement> replacement;
    EXPECT_FALSE(fs->createReplacement(path, replacement).ok());
    EXPECT_EQ(replacement, nullptr);
  }
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "sub"),
            std::filesystem::directory_iterator());
  EXPECT_NE(access((dir / "ctl").c_str(), F_OK), 0);
}

TEST(PosixReplacement, CannotBeWrittenWithoutWriteAccess) {
  // Root may write anything; as root, the cases are tried as the test user.
  const bool root = geteuid() == 0;
  TestUser user;
  std::string why;
  if (root && !findTestUser(user, why)) GTEST_SKIP() << why;
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "open").c_str(), 0777), 0);
  ASSERT_EQ(chmod((dir / "open").c_str(), 0777), 0);
  writeFile(dir / "open/read-only.ctl", "old", 0444);
  if (root) {
    ASSERT_EQ(chown((dir / "open/read-only.ctl").c_str(), user.uid, user.gid), 0);
  }
  ASSERT_EQ(mkdir((dir / "closed").c_str(), 0755), 0);
  writeFile(dir / "closed/ctl", "old", 0666);
  ASSERT_EQ(chmod((dir / "closed").c_str(), 0555), 0);
  const std::string cases[] = {dir / "open/read-only.ctl", dir / "closed/ctl", dir / "closed/new"};

  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    const ChildResult child = inChild([&] {
      if (root && !becomeUser(user)) return 2;
      std::unique_ptr<Replacement> replacement;
      return makePosixFileSystem()->createReplacement(path, replacement).ok() ? 1 : 0;
    });
    EXPECT_TRUE(child.exitedWith(0)) << "status " << child.status;
  }
  EXPECT_TRUE(temporaryFiles(dir / "open").empty());
  EXPECT_EQ(readFile(dir / "open/read-only.ctl"), "old");
  ASSERT_EQ(chmod((dir / "closed").c_str(), 0755), 0);
}

TEST(PosixReplacement, SharedStickyDirectoryFollowsOnlyTrustedLinks) {
  // Another user's link or directory needs root to make; without it only
  // the running user's own cases are tried.
  TestUser user;
  std::string why;
  const bool haveUser = findTestUser(user, why);
  const struct {
    const char* name;
    mode_t sharedMode;
    bool sharedOwnedByUser;
    bool linkOwnedByUser;
    bool targetExists;
    bool followed;
    // The link leads to a directory and the control file lies in it, as
    // shared/bbs/ctl with shared/bbs -> private.
    bool directoryLink = false;
  } cases[] = {
      {"another user's link", 01777, false, true, true, false},
      {"another user's dangling link", 01777, false, true, false, false},
      {"own link", 01777, false, false, true, true},
      {"own dangling link", 01777, false, false, false, true},
      {"link of the directory's owner", 01777, true, true, true, true},
      {"directory not sticky", 0777, false, true, true, true},
      {"directory not world-writable", 01775, false, true, true, true},
      {"another user's link to a directory", 01777, false, true, true, false, true},
      {"another user's link to a directory, no file there", 01777, false, true, false, false, true},
      {"own link to a directory", 01777, false, false, true, true, true},
  };
  for (const auto& c : cases) {
    if ((c.sharedOwnedByUser || c.linkOwnedByUser) && !haveUser) continue;
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string shared = dir / "shared";
    const std::string privateDir = dir / "private";
    const std::string target = c.directoryLink ? privateDir + "/ctl" : dir / "private.ctl";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.sharedMode), 0);
    if (c.sharedOwnedByUser) {
      ASSERT_EQ(chown(shared.c_str(), user.uid, user.gid), 0);
    }
    ASSERT_EQ(mkdir(privateDir.c_str(), 0700), 0);
    if (c.targetExists) writeFile(target, "secret", 0600);
    const std::string link = shared + (c.directoryLink ? "/bbs" : "/ctl");
    ASSERT_EQ(symlink((c.directoryLink ? privateDir : target).c_str(), link.c_str()), 0);
    // The link leads to its owner's own file, so that only the rule of the
    // shared directory can refuse it.
    if (c.linkOwnedByUser) {
      ASSERT_EQ(lchown(link.c_str(), user.uid, user.gid), 0);
      ASSERT_EQ(chown(privateDir.c_str(), user.uid, user.gid), 0);
      if (c.targetExists) {
        ASSERT_EQ(chown(target.c_str(), user.uid, user.gid), 0);
      }
    }

    const auto fs = makePosixFileSystem();
    const Status code = replaceWith(*fs, c.directoryLink ? link + "/ctl" : link, "new");
    if (c.followed) {
      EXPECT_TRUE(code.ok());
      EXPECT_EQ(readFile(target), "new");
    } else {
      EXPECT_FALSE(code.ok());
      EXPECT_EQ(readFile(target), c.targetExists ? "secret" : "<unreadable>");
    }
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    EXPECT_TRUE(temporaryFiles(privateDir).empty());
  }
  if (!haveUser) GTEST_SKIP() << "the cases with a second user were left out: " << why;
}

// In a directory of the BBS user's own (not shared, not sticky), root
// follows that user's link only to a file of that user's, or, for a file to
// be made, into a directory of theirs; root's own links are followed
// anywhere. Links are written "name -> target"; "root:" and "user:" give
// who owns a link, a file or a directory.
TEST(PosixReplacement, FollowsAnotherUsersLinkOnlyToThatUsersFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) GTEST_SKIP() << why;
  const struct {
    const char* name;
    // In the BBS directory, owned by the user: links by owner, and the
    // control file's path there.
    std::vector<std::pair<std::string, std::string>> userLinks;
    std::vector<std::pair<std::string, std::string>> rootLinks;
    std::string control;
    // The file that the walk ends at, under the scratch directory; whether
    // it exists first, and whether it and its directory are the user's.
    std::string target;
    bool targetExists;
    bool targetOwnedByUser;
    // The link named as not followed, or "" when the control file is written.
    std::string refusedLink;
  } cases[] = {
      {"user's link to root's file", {{"ctl", "@/root/ctl"}}, {}, "ctl", "root/ctl", true, false,
       "bbs/ctl"},
      {"user's link to a new file in root's directory", {{"ctl", "@/root/ctl"}}, {}, "ctl",
       "root/ctl", false, false, "bbs/ctl"},
      {"user's link to the user's file", {{"ctl", "@/own/ctl"}}, {}, "ctl", "own/ctl", true, true,
       ""},
      {"user's link to a new file in the user's directory", {{"ctl", "own/ctl"}}, {}, "ctl",
       "bbs/own/ctl", false, true, ""},
      {"user's link to root's directory", {{"max", "@/root"}}, {}, "max/ctl", "root/ctl", true,
       false, "bbs/max"},
      {"user's link to the user's directory", {{"max", "@/own"}}, {}, "max/ctl", "own/ctl", true,
       true, ""},
      {"user's link through root's link to root's file", {{"ctl", "mid"}}, {{"mid", "@/root/ctl"}},
       "ctl", "root/ctl", true, false, "bbs/ctl"},
      {"user's link through the user's link to the user's file", {{"ctl", "mid"}, {"mid", "@/own/ctl"}},
       {}, "ctl", "own/ctl", true, true, ""},
      {"root's link to root's file", {}, {{"ctl", "@/root/ctl"}}, "ctl", "root/ctl", true, false,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string bbs = dir / "bbs";
    for (const std::string& sub : {dir / "bbs", dir / "root", dir / "own", dir / "bbs/own"}) {
      ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    }
    for (const std::string& owned : {dir / "bbs", dir / "own", dir / "bbs/own"}) {
      ASSERT_EQ(chown(owned.c_str(), user.uid, user.gid), 0);
    }
    const std::string target = dir / c.target;
    if (c.targetExists) {
      writeFile(target, "secret", 0644);
      if (c.targetOwnedByUser) {
        ASSERT_EQ(chown(target.c_str(), user.uid, user.gid), 0);
      }
    }
    const auto makeLinks = [&](const auto& links, bool byUser) {
      for (const auto& [name, to] : links) {
        const std::string text = to[0] == '@' ? dir.path() + to.substr(1) : to;
        ASSERT_EQ(symlink(text.c_str(), (bbs + "/" + name).c_str()), 0);
        if (byUser) {
          ASSERT_EQ(lchown((bbs + "/" + name).c_str(), user.uid, user.gid), 0);
        }
      }
    };
    makeLinks(c.userLinks, true);
    makeLinks(c.rootLinks, false);

    const auto fs = makePosixFileSystem();
    const Status code = replaceWith(*fs, bbs + "/" + c.control, "new");
    if (c.refusedLink.empty()) {
      EXPECT_TRUE(code.ok());
      EXPECT_EQ(readFile(target), "new");
    } else {
      EXPECT_EQ(code.kind, StatusKind::LinkNotFollowed);
      EXPECT_EQ(code.path, dir / c.refusedLink);
      EXPECT_EQ(code.text, "belongs to " + std::string(TestUserName) +
                               " and leads to a file of root's");
      EXPECT_EQ(readFile(target), c.targetExists ? "secret" : "<unreadable>");
    }
    for (const std::string& place : {dir / "bbs", dir / "root", dir / "own"}) {
      EXPECT_TRUE(temporaryFiles(place).empty()) << place;
    }
  }
}

TEST(PosixReplacement, RootKeepsOwnerAndGroup) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) GTEST_SKIP() << why;
  ScratchDir dir;
  writeFile(dir / "ctl", "old", 0640);
  ASSERT_EQ(chown((dir / "ctl").c_str(), user.uid, user.gid), 0);

  const ChildResult child =
      inChild([&] { return replaceWith(*makePosixFileSystem(), dir / "ctl", "new").ok() ? 0 : 1; });
  EXPECT_TRUE(child.exitedWith(0));
  EXPECT_EQ(child.errors, "");
  struct stat st {};
  ASSERT_EQ(stat((dir / "ctl").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user.uid);
  EXPECT_EQ(st.st_gid, user.gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(dir / "ctl"), "new");
}

// A user who replaces root's file becomes its owner, and says so. The old
// group is kept where the user belongs to it; where it cannot be kept (a
// set-group-ID directory gives the new file the directory's group), the new
// group gets no access at all, and the warning says that too.
TEST(PosixReplacement, GroupIsKeptOrGetsNoAccess) {
  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) GTEST_SKIP() << why;
  // A group that the user belongs to besides its own in the first case.
  const gid_t shared = user.gid + 1;
  const struct {
    const char* name;
    bool member;  // the user belongs to `shared`
    gid_t oldGroup;
    mode_t oldMode;
    mode_t dirMode;  // the directory's group is `shared`
    mode_t expectedMode;
    bool groupWarned;
  } cases[] = {
      {"member of the old group", true, shared, 0664, 0777, 0664, false},
      {"set-group-ID directory of another group", false, 0, 0666, 02777, 0606, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(chown(dir.path().c_str(), 0, shared), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), c.dirMode), 0);
    writeFile(dir / "ctl", "old", c.oldMode);
    ASSERT_EQ(chown((dir / "ctl").c_str(), 0, c.oldGroup), 0);

    const ChildResult child = inChild([&] {
      if (!(c.member ? becomeUser(user, shared) : becomeUser(user))) return 2;
      std::vector<std::string> warnings;
      if (!replaceWith(*makePosixFileSystem(), dir / "ctl", "new", &warnings).ok()) return 1;
      for (const std::string& warning : warnings) (void)std::fprintf(stderr, "%s\n", warning.c_str());
      return 0;
    });
    EXPECT_TRUE(child.exitedWith(0)) << "status " << child.status;
    struct stat st {};
    ASSERT_EQ(stat((dir / "ctl").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user.uid);
    EXPECT_EQ(st.st_gid, shared);
    EXPECT_EQ(st.st_mode & 07777, c.expectedMode);
    EXPECT_EQ(readFile(dir / "ctl"), "new");
    // One line that names the old owner and the new one.
    const auto lineEnd = child.errors.find('\n');
    EXPECT_EQ(lineEnd, child.errors.size() - 1) << child.errors;
    EXPECT_NE(child.errors.find("root:"), std::string::npos) << child.errors;
    EXPECT_NE(child.errors.find(std::string(TestUserName) + ":"), std::string::npos)
        << child.errors;
    EXPECT_EQ(child.errors.find("its group gets no access") != std::string::npos, c.groupWarned)
        << child.errors;
  }
}

#ifdef __linux__
// The file's POSIX access ACL as the raw attribute, or "" for none.
std::string aclOf(const std::string& path) {
  char value[1024];
  const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  return n > 0 ? std::string(value, static_cast<size_t>(n)) : "";
}

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(PosixReplacement, CarriesTheAclOverAndAddsNone) {
  if (!run("command -v setfacl")) GTEST_SKIP() << "setfacl (package acl) is not installed";
  ScratchDir dir;
  writeFile(dir / "with-acl.ctl", "old", 0640);
  writeFile(dir / "without-acl.ctl", "old", 0640);
  if (!run("setfacl -m u:65534:r-- " + (dir / "with-acl.ctl"))) {
    GTEST_SKIP() << "the file system under /tmp takes no ACL";
  }
  // A default ACL on the directory would give the temporary file an ACL
  // that the old file does not have.
  ASSERT_TRUE(run("setfacl -d -m u:65534:rw- " + dir.path()));
  const std::string withAcl = aclOf(dir / "with-acl.ctl");
  ASSERT_NE(withAcl, "");

  const auto fs = makePosixFileSystem();
  EXPECT_TRUE(replaceWith(*fs, dir / "with-acl.ctl", "new").ok());
  EXPECT_TRUE(replaceWith(*fs, dir / "without-acl.ctl", "new").ok());
  EXPECT_EQ(aclOf(dir / "with-acl.ctl"), withAcl);
  EXPECT_EQ(aclOf(dir / "without-acl.ctl"), "");
  EXPECT_EQ(modeOf(dir / "with-acl.ctl"), 0640u);
  EXPECT_EQ(modeOf(dir / "without-acl.ctl"), 0640u);
}
#endif

TEST(PosixReplacement, RefusesWhenTheControlFileHasBecomeTheConfiguration) {
  const struct {
    const char* name;
    // What happens to the control file path after createReplacement.
    void (*change)(const ScratchDir& dir);
    // True when ctl is a link to the configuration from the start.
    bool linkedFromStart;
    StatusKind expected;
  } cases[] = {
      {"renamed over",
       [](const ScratchDir& d) { rename((d / "cfg").c_str(), (d / "ctl").c_str()); }, false,
       StatusKind::IsConfiguration},
      {"hard link",
       [](const ScratchDir& d) {
         unlink((d / "ctl").c_str());
         link((d / "cfg").c_str(), (d / "ctl").c_str());
       },
       false, StatusKind::IsConfiguration},
      {"symbolic link", [](const ScratchDir&) {}, true, StatusKind::IsConfiguration},
      {"unrelated", [](const ScratchDir&) {}, false, StatusKind::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeFile(dir / "cfg", "configuration");
    if (c.linkedFromStart) {
      ASSERT_EQ(symlink("cfg", (dir / "ctl").c_str()), 0);
    } else {
      writeFile(dir / "ctl", "old");
    }
    const auto fs = makePosixFileSystem();
    std::unique_ptr<File> config;
    ASSERT_TRUE(fs->openForReading(dir / "cfg", config).ok());
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(fs->createReplacement(dir / "ctl", replacement).ok());
    ASSERT_TRUE(writeAll(replacement->file(), "control").ok());
    c.change(dir);

    const FileIdentity inputs[] = {config->identity()};
    EXPECT_EQ(replacement->commit(inputs).kind, c.expected);
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    if (c.expected != StatusKind::Ok) {
      EXPECT_EQ(readFile(dir / "ctl"), "configuration");
    } else {
      EXPECT_EQ(readFile(dir / "ctl"), "control");
    }
  }
}

// What is not a regular file is refused before anything is made, and never
// opened for writing: a FIFO whose reader holds it open without reading
// would hold the run up for ever.
TEST(PosixReplacement, RefusesWhatIsNotARegularFile) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "held").c_str(), 0600), 0);
  const int reader = open((dir / "held").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("held", (dir / "link").c_str()), 0);
  const std::string cases[] = {
      "/dev/null", dir / "fifo", dir / "held",  dir / "link",
      dir / "sub", dir / "sub/", dir / "sub/.", dir / "sub/..",
  };
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    const ChildResult child = inChild([&] {
      std::unique_ptr<Replacement> replacement;
      const Status status = makePosixFileSystem()->createReplacement(path, replacement);
      return status.kind == StatusKind::NotRegularFile ? 0 : 1;
    });
    EXPECT_TRUE(child.exitedWith(0)) << "status " << child.status;
  }
  close(reader);
  EXPECT_TRUE(temporaryFiles(dir.path()).empty());
  EXPECT_TRUE(temporaryFiles(dir / "sub").empty());
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The old file's first bytes are read through the descriptor held since the
// creation: a link swapped in afterwards to a file that only root may read
// is not read. An old file that the user may write but not read cannot be
// read for them.
TEST(PosixReplacement, OldStartComesFromTheHeldDescriptor) {
  ScratchDir dir;
  writeFile(dir / "ctl", "old\n");
  writeFile(dir / "secret", "root only\r\n", 0600);
  const auto fs = makePosixFileSystem();
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(fs->createReplacement(dir / "ctl", replacement).ok());
  ASSERT_EQ(unlink((dir / "ctl").c_str()), 0);
  ASSERT_EQ(symlink((dir / "secret").c_str(), (dir / "ctl").c_str()), 0);
  char buffer[64];
  size_t got = 0;
  EXPECT_TRUE(replacement->readOldStart(buffer, sizeof buffer, got).ok());
  EXPECT_EQ(std::string(buffer, got), "old\n");
  EXPECT_TRUE(replacement->readOldStart(buffer, 2, got).ok());
  EXPECT_EQ(std::string(buffer, got), "ol");
  replacement.reset();

  ASSERT_TRUE(fs->createReplacement(dir / "new", replacement).ok());
  got = 99;
  EXPECT_TRUE(replacement->readOldStart(buffer, sizeof buffer, got).ok());
  EXPECT_EQ(got, 0u);
  replacement.reset();

  TestUser user;
  std::string why;
  if (!findTestUser(user, why)) GTEST_SKIP() << "the write-only file was left out: " << why;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  writeFile(dir / "write-only", "old\n", 0200);
  ASSERT_EQ(chown((dir / "write-only").c_str(), user.uid, user.gid), 0);
  const ChildResult child = inChild([&] {
    if (!becomeUser(user)) return 2;
    std::unique_ptr<Replacement> mine;
    if (!makePosixFileSystem()->createReplacement(dir / "write-only", mine).ok()) return 3;
    size_t n = 99;
    return !mine->readOldStart(buffer, sizeof buffer, n).ok() && n == 0 ? 0 : 1;
  });
  EXPECT_TRUE(child.exitedWith(0)) << "status " << child.status;
  EXPECT_TRUE(temporaryFiles(dir.path()).empty());
}

// Temporary files that earlier runs left are named, never removed: the
// running user's regular files with a temporary file's name, last written
// before the file system was made.
TEST(PosixReplacement, FindsLeftoverTemporaryFiles) {
  ScratchDir dir;
  writeFile(dir / ".tarvolin-Ab12Cd", "left", 0600);
  writeFile(dir / ".tarvolin-Zz9", "another name", 0600);
  writeFile(dir / ".tarvolin-New123", "written after the start", 0600);
  ASSERT_EQ(mkdir((dir / ".tarvolin-Dir123").c_str(), 0700), 0);
  ASSERT_EQ(symlink(".tarvolin-Ab12Cd", (dir / ".tarvolin-Lnk123").c_str()), 0);
  TestUser user;
  std::string why;
  const bool haveUser = geteuid() == 0 && findTestUser(user, why);
  if (haveUser) {
    writeFile(dir / ".tarvolin-Oth123", "another user's", 0600);
    ASSERT_EQ(chown((dir / ".tarvolin-Oth123").c_str(), user.uid, user.gid), 0);
  }
  const auto fs = makePosixFileSystem();
  // A file last written after the run began is not left over.
  const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / ".tarvolin-New123").c_str(), later, 0), 0);

  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(fs->createReplacement(dir / "ctl", replacement).ok());
  std::vector<std::string> names;
  replacement->findLeftovers(names);
  EXPECT_EQ(names, std::vector<std::string>{".tarvolin-Ab12Cd"});
  ASSERT_TRUE(writeAll(replacement->file(), "new").ok());
  ASSERT_TRUE(replacement->commit({}).ok());
  EXPECT_EQ(readFile(dir / ".tarvolin-Ab12Cd"), "left");
  EXPECT_EQ(temporaryFiles(dir.path()).size(), haveUser ? 6u : 5u);
}

// The lock of a control file: its lock file is made 0600 beside it, and a
// second lock waits as long as it is told and fails with Locked, naming the
// lock file, while the first is held; it is taken once the first goes. The
// lock file stays.
TEST(PosixFileSystem, ControlFileLockIsHeldUntilItGoes) {
  using std::chrono::milliseconds;
  ScratchDir dir;
  const auto fs = makePosixFileSystem();
  std::unique_ptr<ControlFileLock> first, second;
  ASSERT_TRUE(fs->lockControlFile(dir / "msgarea.ctl", milliseconds(0), first).ok());
  ASSERT_NE(first, nullptr);
  struct stat st {};
  ASSERT_EQ(lstat((dir / ".msgarea.ctl.lock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());

  const auto before = std::chrono::steady_clock::now();
  const Status busy = fs->lockControlFile(dir / "msgarea.ctl", milliseconds(200), second);
  EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(200));
  EXPECT_EQ(busy.kind, StatusKind::Locked);
  EXPECT_EQ(busy.path, dir / ".msgarea.ctl.lock");
  EXPECT_EQ(second, nullptr);

  first.reset();
  EXPECT_TRUE(fs->lockControlFile(dir / "msgarea.ctl", milliseconds(0), second).ok());
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(readFile(dir / ".msgarea.ctl.lock"), "");
}

TEST(PosixFileSystem, OpensOnlyExistingRegularFilesForReading) {
  ScratchDir dir;
  writeFile(dir / "cfg", "abc");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto fs = makePosixFileSystem();

  std::unique_ptr<File> file;
  ASSERT_TRUE(fs->openForReading(dir / "cfg", file).ok());
  FileStamp stamp;
  EXPECT_TRUE(file->stamp(stamp).ok());
  EXPECT_EQ(stamp.size, 3u);
  char buffer[8];
  size_t got = 0;
  EXPECT_TRUE(file->read(buffer, sizeof buffer, got).ok());
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_TRUE(file->read(buffer, sizeof buffer, got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(file->close().ok());
  EXPECT_FALSE(file->read(buffer, sizeof buffer, got).ok());

  const struct {
    std::string path;
    StatusKind kind;
  } refused[] = {
      {dir / "missing", StatusKind::NotFound},
      {dir.path(), StatusKind::NotRegularFile},
      {dir / "fifo", StatusKind::NotRegularFile},
      {"/dev/null", StatusKind::NotRegularFile},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    const Status status = fs->openForReading(r.path, file);
    EXPECT_EQ(status.kind, r.kind);
    EXPECT_EQ(status.path, r.path);
    EXPECT_FALSE(status.text.empty());
    EXPECT_EQ(file, nullptr);
  }
}

// What is not a regular file is refused before anything opens it: a writer
// waiting on a FIFO stays waiting, as no reader ever came.
TEST(PosixFileSystem, AFifoIsRefusedWithoutBeingOpened) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::fflush(nullptr);
  const pid_t writer = fork();
  if (writer == 0) {
    alarm(10);
    _exit(open((dir / "fifo").c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1);
  }
  ASSERT_GT(writer, 0);
  std::unique_ptr<File> file;
  EXPECT_EQ(makePosixFileSystem()->openForReading(dir / "fifo", file).kind,
            StatusKind::NotRegularFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the FIFO was opened: its writer went on";
  kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
}

// An edit in place at the same size whose modification time is put back,
// as `touch -d` does, still changes the stamp: the change time moves.
TEST(PosixFileSystem, StampSeesAnEditWithItsTimePutBack) {
  ScratchDir dir;
  writeFile(dir / "cfg", "abc");
  struct stat original {};
  ASSERT_EQ(stat((dir / "cfg").c_str(), &original), 0);
  const auto fs = makePosixFileSystem();
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs->openForReading(dir / "cfg", file).ok());
  FileStamp before, after;
  ASSERT_TRUE(file->stamp(before).ok());
  // The kernel's clock for file times moves in ticks of a few milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int fd = open((dir / "cfg").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "xyz", 3, 0), 3);
  close(fd);
  const timespec times[2] = {original.st_atim, original.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "cfg").c_str(), times, 0), 0);
  ASSERT_TRUE(file->stamp(after).ok());
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.modified, before.modified);
  EXPECT_NE(after, before);
}

TEST(PosixFileSystem, TellsSameFiles) {
  ScratchDir dir;
  writeFile(dir / "file", "x");
  writeFile(dir / "other", "x");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(link((dir / "file").c_str(), (dir / "hard").c_str()), 0);
  const auto fs = makePosixFileSystem();

  const struct {
    std::string a, b;
    bool same;
  } pairs[] = {
      {dir / "file", dir / "link", true},        {dir / "file", dir / "hard", true},
      {dir / "file", dir / "./file", true},      {dir / "file", dir / "other", false},
      {dir / "missing", dir / "missing", false},
  };
  for (const auto& p : pairs) EXPECT_EQ(fs->sameFile(p.a, p.b), p.same) << p.a << " " << p.b;
}

// The blocks in which the tests read ahead.
constexpr size_t Block = 4096;

// Writes the file `name` in `dir`: `blocks` blocks and a short one after
// them, every byte telling its place, whose bytes `text` is set to; and
// opens it for reading.
std::unique_ptr<File> openNumberedFile(const ScratchDir& dir, size_t blocks, std::string& text) {
  text.assign(blocks * Block + Block / 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + i / 251);
  writeFile(dir / "file", text);
  std::unique_ptr<File> file;
  EXPECT_TRUE(makePosixFileSystem()->openForReading(dir / "file", file).ok());
  return file;
}

// Blocks read ahead are the blocks that reading would give, at their places,
// whatever call comes between: a read of another size, a rewind, the end of
// the file; and a close lets go of the block being read.
TEST(PosixFileSystem, BlocksReadAheadAreTheBlocksOfTheFile) {
  ScratchDir dir;
  std::string text;
  const std::unique_ptr<File> file = openNumberedFile(dir, 5, text);
  ASSERT_NE(file, nullptr);

  enum Step { WholeBlock, HalfBlock, SmallRead, Rewind };
  const Step steps[] = {WholeBlock, WholeBlock, SmallRead,  WholeBlock, HalfBlock,  WholeBlock,
                        Rewind,     WholeBlock, WholeBlock, WholeBlock, WholeBlock, WholeBlock,
                        WholeBlock, WholeBlock, Rewind,     SmallRead,  WholeBlock, WholeBlock};
  std::vector<char> block(Block);
  size_t at = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    size_t got = 0;
    size_t n = steps[i] == HalfBlock ? Block / 2 : steps[i] == SmallRead ? 10 : Block;
    if (steps[i] == Rewind) {
      ASSERT_TRUE(file->rewind().ok());
      at = 0;
      continue;
    }
    if (steps[i] == SmallRead) {
      char small[10];
      ASSERT_TRUE(file->read(small, n, got).ok());
      EXPECT_EQ(std::string(small, got), text.substr(at, n)) << "step " << i;
    } else {
      ASSERT_TRUE(file->readBlock(block, n, got).ok());
      ASSERT_EQ(block.size(), Block);
      EXPECT_EQ(std::string(block.data(), got), text.substr(at, n)) << "step " << i;
    }
    at += got;
  }
  ASSERT_TRUE(file->close().ok());
  size_t got = 1;
  EXPECT_FALSE(file->readBlock(block, Block, got).ok());
  EXPECT_EQ(got, 0u);
}

// A child process goes on reading a file of its parent's while the parent's
// thread was reading ahead: the child has no such thread, and is given the
// file's next blocks all the same, from a thread of its own.
TEST(PosixFileSystem, AForkedChildReadsOnWithoutItsParentsThread) {
  ScratchDir dir;
  std::string text;
  const std::unique_ptr<File> file = openNumberedFile(dir, 6, text);
  ASSERT_NE(file, nullptr);
  // The second block comes from the thread, which is then past its start:
  // a runtime may hold a lock of its own while a thread starts (the address
  // sanitizer's does), which a child made then would find held for good.
  std::vector<char> block(Block);
  size_t got = 0;
  ASSERT_TRUE(file->readBlock(block, Block, got).ok());
  ASSERT_TRUE(file->readBlock(block, Block, got).ok());
  const ChildResult child = inChild([&] {
    std::string rest;
    std::vector<char> childBlock(Block);
    size_t n = 0;
    do {
      if (!file->readBlock(childBlock, Block, n).ok()) return 2;
      rest.append(childBlock.data(), n);
    } while (n > 0);
    return rest == text.substr(2 * Block) ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
}

// A block that cannot be read ahead for want of memory is read as it
// comes, and the memory set aside for the report of a shortage stays set
// aside: under an address-space limit that leaves room for the thread and
// not for a second block of 64 MiB, in a child process.
TEST(PosixFileSystem, ReadingAheadNeverSpendsTheMemoryReserve) {
#if defined(TARVOLIN_ASAN)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
  constexpr size_t Large = size_t{64} << 20;
  ScratchDir dir;
  const int fd = open((dir / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 3 * Large), 0);
  close(fd);
  const ChildResult child = inChild([&] {
    const auto fs = makePosixFileSystem();
    std::unique_ptr<File> file;
    if (!fs->openForReading(dir / "file", file).ok()) return 2;
    std::vector<char> block(Large);
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages == 0) return 3;
    const rlim_t room = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{16} << 20);
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0 || !reserveMemoryForFailure()) return 4;
    size_t got = 0;
    for (int i = 0; i < 3; ++i) {
      if (!file->readBlock(block, Large, got).ok() || got != Large) return 5;
    }
    return std::get_new_handler() != nullptr ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
      << child.status << " " << child.errors;
}

#ifdef __linux__
// Every thread but the program's own holds back the signals that end the
// process, so that their handler runs on the program's thread only.
TEST(PosixFileSystem, TheThreadThatReadsAheadHoldsBackEverySignal) {
  ScratchDir dir;
  std::string text;
  const std::unique_ptr<File> file = openNumberedFile(dir, 3, text);
  ASSERT_NE(file, nullptr);
  std::vector<char> block(Block);
  size_t got = 0;
  ASSERT_TRUE(file->readBlock(block, block.size(), got).ok());
  size_t others = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(getpid())) continue;
    const std::string status = readFile(task.path() / "status");
    const size_t at = status.find("SigBlk:");
    ASSERT_NE(at, std::string::npos);
    const unsigned long long held = std::stoull(status.substr(at + 7), nullptr, 16);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM}) {
      EXPECT_TRUE(held >> (signal - 1) & 1) << task.path() << " takes signal " << signal;
    }
    ++others;
  }
  EXPECT_EQ(others, 1u);
}
#endif

TEST(ProcessSetUp, FatalSignalRemovesTheTemporaryFileAndEndsTheProcess) {
  std::vector<int> signals = {SIGHUP, SIGQUIT, SIGINT, SIGTERM, SIGUSR1, SIGALRM};
#ifdef SIGRTMIN
  signals.push_back(SIGRTMIN);
#endif
  for (const int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    writeFile(dir / "ctl", "old");
    const ChildResult child = inChild([&] {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      // As in a program started in the foreground, whatever the tests
      // were started with.
      ::signal(signal, SIG_DFL);
      std::unique_ptr<Replacement> replacement;
      if (!makeProcessFileSystem()->createReplacement(dir / "ctl", replacement).ok()) return 2;
      if (!writeAll(replacement->file(), "partial").ok()) return 3;
      if (temporaryFiles(dir.path()).size() != 1) return 4;
      raise(signal);
      return 1;
    });
    EXPECT_TRUE(child.killedBy(signal)) << "status " << child.status;
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    EXPECT_EQ(readFile(dir / "ctl"), "old");
  }
}

TEST(ProcessSetUp, IgnoredSignalsStayIgnored) {
  ScratchDir dir;
  writeFile(dir / "ctl", "old");
  const ChildResult child = inChild([&] {
    // A background job: the shell had SIGINT ignored.
    signal(SIGINT, SIG_IGN);
    std::unique_ptr<Replacement> replacement;
    if (!makeProcessFileSystem()->createReplacement(dir / "ctl", replacement).ok()) return 2;
    raise(SIGINT);
    raise(SIGPIPE);
    raise(SIGXFSZ);
    if (!writeAll(replacement->file(), "new").ok()) return 3;
    return replacement->commit({}).ok() ? 0 : 4;
  });
  EXPECT_TRUE(child.exitedWith(0)) << "status " << child.status;
  EXPECT_EQ(readFile(dir / "ctl"), "new");
}

TEST(ProcessSetUp, ClosedStandardDescriptorsTakeNoFile) {
  ScratchDir dir;
  writeFile(dir / "cfg", "configuration");
  const ChildResult child = inChild([&] {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    const auto fs = makeProcessFileSystem();
    std::unique_ptr<File> config;
    if (!fs->openForReading(dir / "cfg", config).ok()) return 2;
    std::unique_ptr<Replacement> replacement;
    if (!fs->createReplacement(dir / "ctl", replacement).ok()) return 3;
    // Console text, as the progress dots, must not reach the control file.
    if (write(STDOUT_FILENO, ".....", 5) != 5) return 6;
    if (!writeAll(replacement->file(), "new").ok()) return 4;
    const FileIdentity inputs[] = {config->identity()};
    return replacement->commit(inputs).ok() ? 0 : 5;
  });
  EXPECT_TRUE(child.exitedWith(0)) << "status " << child.status;
  EXPECT_EQ(readFile(dir / "ctl"), "new");
  EXPECT_EQ(readFile(dir / "cfg"), "configuration");
}

}  // namespace
}  // namespace tarvolin
