// The Windows platform layer, run under Wine: replacing the control file and
// what is left when that fails, what counts as one file, what opens for
// reading, the console's output when it is redirected, and the console
// control handler. Where a case needs a process of its own (redirected
// output, a handler that ends the process), this program starts itself again
// with one of the child flags handled in main.
#include "platform/files_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_win32.h"

namespace tarvolin {
namespace {

namespace fs = std::filesystem;

constexpr char ConsoleChildFlag[] = "--console-child";
constexpr char InterruptChildFlag[] = "--interrupt-child";

fs::path fromUtf8(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

/// A new empty directory, removed with everything in it at the end of scope.
struct ScratchDir {
  ScratchDir() {
    const fs::path base = fs::temp_directory_path();
    for (unsigned i = 0;; ++i) {
      path = base /
             ("tarvolin-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i));
      if (CreateDirectoryW(path.c_str(), nullptr) != 0) break;
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    // Files made read-only by a test must be writable to be removed.
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      (void)SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The UTF-8 path of `name` inside the directory.
  std::string operator/(std::string_view name) const { return toUtf8(path / fromUtf8(name)); }

  fs::path path;
};

/// Makes `dir` the current directory for the scope.
struct InDirectory {
  explicit InDirectory(const fs::path& dir) : previous(fs::current_path()) {
    fs::current_path(dir);
  }
  ~InDirectory() { fs::current_path(previous); }
  fs::path previous;
};

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(fromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(fromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The names in `dir`, sorted.
std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(toUtf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Writes all of `text` to `file`, or gives the first failure.
Status writeAll(File& file, std::string_view text) {
  while (!text.empty()) {
    size_t put = 0;
    if (Status status = file.write(text.data(), text.size(), put); !status.ok()) return status;
    text.remove_prefix(put);
  }
  return {};
}

/// A file opened by a test that must not be closed by the file system.
struct OpenFile {
  explicit OpenFile(HANDLE opened) : handle(opened) {}
  ~OpenFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  HANDLE handle;
};

/// Runs this program again with `flag`, in `dir`, its standard output and
/// error going to `out` and `err` in that directory; returns its exit code.
DWORD runChild(const char* flag, const fs::path& dir, const wchar_t* out, const wchar_t* err) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_GT(length, 0u);
  EXPECT_LT(length, static_cast<DWORD>(MAX_PATH));
  std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\" " + fromUtf8(flag).wstring();

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const auto create = [&](const wchar_t* name) {
    return CreateFileW((dir / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  OpenFile stdoutFile(create(out)), stderrFile(create(err));
  EXPECT_NE(stdoutFile.handle, INVALID_HANDLE_VALUE);
  EXPECT_NE(stderrFile.handle, INVALID_HANDLE_VALUE);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = stdoutFile.handle;
  startup.hStdError = stderrFile.handle;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                     &startup, &process) == 0) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return 0;
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_NE(GetExitCodeProcess(process.hProcess, &code), 0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(WindowsFiles, CommitPutsTheNewTextInPlace) {
  const struct {
    const char* name;
    bool oldExists;
    bool closedFirst;  // the caller closes the file before the commit
  } cases[] = {
      {"over an old control file", true, false},
      {"where there was none", false, false},
      {"over an old control file, closed first", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string target = dir / "msgarea.ctl";
    if (c.oldExists) writeFile(target, std::string(5000, 'o'));
    auto files = makeWindowsFileSystem();
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(files->createReplacement(target, replacement).ok());
    ASSERT_TRUE(writeAll(replacement->file(), "new\r\ntext\r\n").ok());
    if (c.closedFirst) {
      ASSERT_TRUE(replacement->file().close().ok());
    }
    EXPECT_TRUE(replacement->commit({}).ok());
    replacement.reset();
    EXPECT_EQ(readFile(target), "new\r\ntext\r\n");
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"msgarea.ctl"});
  }
}

TEST(WindowsFiles, FailedReplacementKeepsTheOldBytesAndLeavesNoTemporaryFile) {
  const std::string oldBytes = "old\r\ncontrol file\r\n";
  // Each fault runs between the creation of the replacement and its end;
  // `configuration` is a file with the old bytes that a fault may open.
  using Fault = std::function<void(FileSystem&, Replacement&, const std::string& target,
                                   const std::string& configuration)>;
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {
      {"a write fails",
       [](FileSystem&, Replacement& replacement, const std::string&, const std::string&) {
         // Memory that no one may read makes WriteFile itself fail.
         void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
         ASSERT_NE(page, nullptr);
         size_t put = 0;
         EXPECT_FALSE(replacement.file().write(static_cast<const char*>(page), 100, put).ok());
         VirtualFree(page, 0, MEM_RELEASE);
       }},
      {"the run ends without a commit",
       [](FileSystem&, Replacement& replacement, const std::string&, const std::string&) {
         EXPECT_TRUE(writeAll(replacement.file(), "half a control").ok());
       }},
      {"the old control file became read-only",
       [](FileSystem&, Replacement& replacement, const std::string& target, const std::string&) {
         EXPECT_TRUE(writeAll(replacement.file(), "new\r\n").ok());
         ASSERT_NE(SetFileAttributesW(fromUtf8(target).c_str(), FILE_ATTRIBUTE_READONLY), 0);
         EXPECT_FALSE(replacement.commit({}).ok());
       }},
      {"the old control file became the configuration",
       [](FileSystem& files, Replacement& replacement, const std::string& target,
          const std::string& configuration) {
         std::unique_ptr<File> open;
         ASSERT_TRUE(files.openForReading(configuration, open).ok());
         ASSERT_NE(DeleteFileW(fromUtf8(target).c_str()), 0);
         ASSERT_NE(
             CreateHardLinkW(fromUtf8(target).c_str(), fromUtf8(configuration).c_str(), nullptr),
             0);
         EXPECT_TRUE(writeAll(replacement.file(), "new\r\n").ok());
         const FileIdentity inputs[] = {open->identity()};
         EXPECT_EQ(replacement.commit(inputs).kind, StatusKind::IsConfiguration);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string target = dir / "msgarea.ctl", configuration = dir / "squish.cfg";
    writeFile(target, oldBytes);
    writeFile(configuration, oldBytes);
    auto files = makeWindowsFileSystem();
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(files->createReplacement(target, replacement).ok());
    ASSERT_EQ(listDir(dir.path).size(), 3u) << "the temporary file is beside the target";
    c.fault(*files, *replacement, target, configuration);
    replacement.reset();
    EXPECT_EQ(readFile(target), oldBytes);
    EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"msgarea.ctl", "squish.cfg"}));
  }
}

TEST(WindowsFiles, ControlFileThatCannotBeWrittenIsRefused) {
  const struct {
    const char* name;
    const char* target;
  } cases[] = {
      {"read-only", "readonly.ctl"},
      {"a directory", "folder"},
      {"in a missing directory", "missing\\msgarea.ctl"},
      {"not UTF-8", "bad\xff.ctl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeFile(dir / "readonly.ctl", "kept");
    ASSERT_NE(SetFileAttributesW(fromUtf8(dir / "readonly.ctl").c_str(), FILE_ATTRIBUTE_READONLY),
              0);
    ASSERT_NE(CreateDirectoryW(fromUtf8(dir / "folder").c_str(), nullptr), 0);
    auto files = makeWindowsFileSystem();
    std::unique_ptr<Replacement> replacement;
    // Joined as text: the path that is not UTF-8 has no std::filesystem form.
    EXPECT_FALSE(files->createReplacement(toUtf8(dir.path) + "\\" + c.target, replacement).ok());
    EXPECT_EQ(replacement, nullptr);
    EXPECT_EQ(readFile(dir / "readonly.ctl"), "kept");
    EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"folder", "readonly.ctl"}));
  }
}

// A device or a folder as the control file is refused as no regular file,
// before anything is made beside it.
TEST(WindowsFiles, DeviceOrFolderAsControlFileIsRefused) {
  ScratchDir dir;
  const InDirectory inside(dir.path);
  ASSERT_NE(CreateDirectoryW(L"folder", nullptr), 0);
  auto files = makeWindowsFileSystem();
  for (const std::string path : {"NUL", "folder"}) {
    SCOPED_TRACE(path);
    std::unique_ptr<Replacement> replacement;
    EXPECT_EQ(files->createReplacement(path, replacement).kind, StatusKind::NotRegularFile);
    EXPECT_EQ(replacement, nullptr);
  }
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"folder"});
}

// The old control file's first bytes come from the handle held since the
// creation, whatever the name leads to afterwards; leftover temporary files
// beside it are named and kept.
TEST(WindowsFiles, OldStartAndLeftoversComeFromTheReplacement) {
  ScratchDir dir;
  const InDirectory inside(dir.path);
  writeFile("msgarea.ctl", "old\n");
  writeFile(".tarvolin-abcd1234.tmp", "left");
  auto files = makeWindowsFileSystem();
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(files->createReplacement("msgarea.ctl", replacement).ok());
  ASSERT_NE(MoveFileExW(L"msgarea.ctl", L"moved.ctl", 0), 0);
  writeFile("msgarea.ctl", "swapped\r\n");
  char buffer[64];
  size_t got = 0;
  EXPECT_TRUE(replacement->readOldStart(buffer, sizeof buffer, got).ok());
  EXPECT_EQ(std::string(buffer, got), "old\n");
  std::vector<std::string> names;
  replacement->findLeftovers(names);
  EXPECT_EQ(names, std::vector<std::string>{".tarvolin-abcd1234.tmp"});
  replacement.reset();
  EXPECT_EQ(readFile(".tarvolin-abcd1234.tmp"), "left");
}

TEST(WindowsFiles, SameFileSeesThroughOtherSpellings) {
  ScratchDir dir;
  const InDirectory inside(dir.path);
  writeFile("x.ctl", "x");
  writeFile("y.ctl", "x");
  ASSERT_NE(CreateDirectoryW(L"sub", nullptr), 0);
  ASSERT_NE(CreateHardLinkW(L"link.ctl", L"x.ctl", nullptr), 0);
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"x.ctl", ".\\x.ctl", true},
      {"x.ctl", "X.CTL", true},
      {"x.ctl", "sub\\..\\x.ctl", true},
      {"x.ctl", "./sub/../X.ctl", true},
      {"x.ctl", dir / "x.ctl", true},
      {"x.ctl", "link.ctl", true},
      {"x.ctl", "y.ctl", false},
      {"x.ctl", "missing.ctl", false},
      {"missing.ctl", "missing.ctl", false},
      {"sub", "SUB\\.", true},
  };
  auto files = makeWindowsFileSystem();
  for (const auto& c : cases) {
    EXPECT_EQ(files->sameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
  }
}

TEST(WindowsFiles, OnlyFilesOnADiskOpenForReading) {
  ScratchDir dir;
  const std::string unicodeName =
      "squish-gr\xc3\xbc\xc3\x9f"
      "e-\xce\xa9-\xe6\x97\xa5.cfg";
  writeFile(dir / "squish.cfg", "Echoarea A\r\n");
  writeFile(dir / unicodeName, "Echoarea B\r\n");
  ASSERT_NE(CreateDirectoryW(fromUtf8(dir / "folder").c_str(), nullptr), 0);
  const struct {
    std::string path;
    // How the opening ends; nothing for a failure of any kind (Windows and
    // Wine refuse a folder each in their own way).
    std::optional<StatusKind> opening;
    std::string text;  // what reading gives; empty when it must not open
  } cases[] = {
      {dir / "squish.cfg", StatusKind::Ok, "Echoarea A\r\n"},
      {dir / unicodeName, StatusKind::Ok, "Echoarea B\r\n"},
      {dir / "folder", std::nullopt, ""},
      {dir / "missing.cfg", StatusKind::NotFound, ""},
      {"NUL", StatusKind::NotRegularFile, ""},
      {"nul", StatusKind::NotRegularFile, ""},
      {dir / "NUL", StatusKind::NotRegularFile, ""},
  };
  auto files = makeWindowsFileSystem();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<File> file;
    const Status code = files->openForReading(c.path, file);
    if (c.opening) {
      EXPECT_EQ(code.kind, *c.opening) << code.text;
    }
    if (c.text.empty()) {
      EXPECT_FALSE(code.ok());
      EXPECT_FALSE(code.text.empty());
      EXPECT_EQ(file, nullptr);
      continue;
    }
    ASSERT_TRUE(code.ok());
    FileStamp stamp;
    EXPECT_TRUE(file->stamp(stamp).ok());
    EXPECT_EQ(stamp.size, c.text.size());
    char buffer[64];
    size_t got = 0;
    EXPECT_TRUE(file->read(buffer, sizeof buffer, got).ok());
    EXPECT_EQ(std::string(buffer, got), c.text);
    EXPECT_TRUE(file->close().ok());
    EXPECT_FALSE(file->read(buffer, sizeof buffer, got).ok()) << "a closed file reads nothing";
  }
}

// The lock of a control file: its lock file is made beside it, and a
// second lock waits as long as it is told and fails with Locked, naming the
// lock file, while the first is held; it is taken once the first goes. The
// lock file stays.
TEST(WindowsFiles, ControlFileLockIsHeldUntilItGoes) {
  using std::chrono::milliseconds;
  ScratchDir dir;
  auto files = makeWindowsFileSystem();
  std::unique_ptr<ControlFileLock> first, second;
  ASSERT_TRUE(files->lockControlFile(dir / "msgarea.ctl", milliseconds(0), first).ok());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{".msgarea.ctl.lock"});

  const auto before = std::chrono::steady_clock::now();
  const Status busy = files->lockControlFile(dir / "msgarea.ctl", milliseconds(200), second);
  EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(200));
  EXPECT_EQ(busy.kind, StatusKind::Locked);
  EXPECT_EQ(fs::path(fromUtf8(busy.path)).filename(), fs::path(L".msgarea.ctl.lock"));
  EXPECT_EQ(second, nullptr);

  first.reset();
  EXPECT_TRUE(files->lockControlFile(dir / "msgarea.ctl", milliseconds(0), second).ok());
  EXPECT_NE(second, nullptr);
  second.reset();
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{".msgarea.ctl.lock"});
}

TEST(WindowsFiles, UnicodeControlFileNameReachesTheDisk) {
  ScratchDir dir;
  const std::string name = "\xce\xbc\xce\xad\xcf\x81\xce\xbf\xcf\x82-\xe2\x82\xac.ctl";
  auto files = makeWindowsFileSystem();
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(files->createReplacement(dir / name, replacement).ok());
  ASSERT_TRUE(writeAll(replacement->file(), "text").ok());
  ASSERT_TRUE(replacement->commit({}).ok());
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{name});
  EXPECT_TRUE(fs::exists(dir.path / L"\u03bc\u03ad\u03c1\u03bf\u03c2-\u20ac.ctl"));
  EXPECT_TRUE(
      files->sameFile(dir / name, toUtf8(dir.path / L"\u03bc\u03ad\u03c1\u03bf\u03c2-\u20ac.CTL")));
}

// A real Ctrl-C cannot be sent under Wine (there is no console to send it
// to), so the child calls the handler as the system would.
int interruptChild() {
  auto files = makeWindowsFileSystem();
  std::unique_ptr<Replacement> replacement;
  if (!files->createReplacement("msgarea.ctl", replacement).ok()) return 10;
  if (!writeAll(replacement->file(), "half a control").ok()) return 11;
  // Other events are not the handler's: it leaves them to the next one.
  if (handleConsoleControl(CTRL_LOGOFF_EVENT) != FALSE) return 12;
  (void)handleConsoleControl(CTRL_C_EVENT);
  return 13;
}

TEST(WindowsFiles, InterruptRemovesTheTemporaryFileAndEndsTheProcess) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", "old");
  EXPECT_EQ(runChild(InterruptChildFlag, dir.path, L"out.txt", L"err.txt"), InterruptedExit);
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), "old");
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"err.txt", "msgarea.ctl", "out.txt"}));
}

// What the run sequence shows on a screen: a clear, a line, a tone, a line,
// and a report on standard error.
int consoleChild() {
  WindowsConsole console;
  console.clear();
  (void)console.writeOut("Tarvolin\r\n");
  console.tone(440, 10);
  (void)console.writeOut("done\r\n");
  (void)console.writeError("report\r\n");
  return 0;
}

TEST(WindowsConsole, RedirectedOutputIsTheBytesWrittenAndNothingElse) {
  ScratchDir dir;
  ASSERT_EQ(runChild(ConsoleChildFlag, dir.path, L"out.txt", L"err.txt"), 0u);
  // No clear (it would be an escape sequence or nothing), no bell, and no CR
  // added before LF by the C runtime's text mode.
  EXPECT_EQ(readFile(dir / "out.txt"), "Tarvolin\r\ndone\r\n");
  EXPECT_EQ(readFile(dir / "err.txt"), "report\r\n");
}

TEST(WindowsConsole, TonesAndPausesLastTheirDuration) {
  WindowsConsole console;
  const struct {
    const char* name;
    std::function<void()> wait;
  } cases[] = {
      {"tone", [&] { console.tone(440, 150); }},
      {"tone below the lowest frequency", [&] { console.tone(10, 150); }},
      {"pause", [&] { console.pause(150); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    c.wait();
    // A little below 150 ms for the granularity of the system's clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  }
}

}  // namespace
}  // namespace tarvolin

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], tarvolin::ConsoleChildFlag) == 0) {
    return tarvolin::consoleChild();
  }
  if (argc == 2 && std::strcmp(argv[1], tarvolin::InterruptChildFlag) == 0) {
    return tarvolin::interruptChild();
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
