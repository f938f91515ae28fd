// The built tarvolin.exe run as a user runs it on Windows (under Wine here):
// started with CreateProcessW in a directory of its own, standard output and
// standard error redirected to files, standard input at its end. What it
// shows, its exit status and the files it leaves, byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture_cases.h"
#include "support/test_files.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

/// The directory of the test cases in its Windows form (a drive and
/// backslashes), which the program reads from any current directory.
const std::string Cases = toUtf8(fs::absolute(fromUtf8(TARVOLIN_CASES)));
const std::string Example = Cases + "\\worked_example\\input.cfg";
const std::string ExampleControl = Cases + "\\worked_example\\expected.ctl";

struct Result {
  DWORD status = 0;
  std::string out;
  std::string err;
};

/// `argument` quoted for the C runtime's parsing of a command line:
/// backslashes count only before a double quote.
std::wstring quoted(const std::string& argument) {
  const std::wstring text = fromUtf8(argument).wstring();
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');
  return q + L"\"";
}

/// tarvolin.exe, which the build puts beside this program.
std::wstring programPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"";
  return (fs::path(std::wstring(self, length)).parent_path() / TARVOLIN_PROGRAM).wstring();
}

/// A file handle the child inherits, closed at the end of scope.
struct Inherited {
  Inherited(const fs::path& path, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~Inherited() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;
  HANDLE handle;
};

/// Runs tarvolin.exe with `args` in the directory `dir` and waits for it.
Result run(const std::vector<std::string>& args, const std::string& dir) {
  Result r;
  const std::wstring program = programPath();
  std::wstring commandLine = L"\"" + program + L"\"";
  for (const std::string& a : args) commandLine += L" " + quoted(a);

  const ScratchDir streams;
  const fs::path outPath = fromUtf8(streams / "out"), errPath = fromUtf8(streams / "err");
  {
    const Inherited in(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const Inherited out(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const Inherited err(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    if (in.handle == INVALID_HANDLE_VALUE || out.handle == INVALID_HANDLE_VALUE ||
        err.handle == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "cannot open the child's standard streams: " << GetLastError();
      return r;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.handle;
    startup.hStdOutput = out.handle;
    startup.hStdError = err.handle;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       fromUtf8(dir).c_str(), &startup, &process) == 0) {
      ADD_FAILURE() << "cannot start tarvolin.exe: " << GetLastError();
      return r;
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "tarvolin.exe did not end within a minute";
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &r.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  r.out = readFile(toUtf8(outPath));
  r.err = readFile(toUtf8(errPath));
  return r;
}

TEST(WindowsEndToEnd, WrongNumberOfParametersShowsTheUsageText) {
  ScratchDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"only-one.cfg"}}) {
    SCOPED_TRACE(args.size());
    const Result r = run(args, dir.path);
    EXPECT_EQ(r.status, 2u);
    EXPECT_EQ(r.out, usageText());
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{});
}

// The worked example: the transcript on standard output, the findings on
// standard error, and the control file, all with CR LF as written (not
// CR CR LF), whether the control file is new or replaces an old one, named
// relative to the current directory or in full.
TEST(WindowsEndToEnd, WorkedExampleGivesItsTranscriptAndControlFile) {
  const struct {
    const char* name;
    bool oldExists;
    bool fullPath;
  } cases[] = {
      {"a new control file", false, false},
      {"over an old control file", true, false},
      {"over an old control file named in full", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.oldExists) writeFile(dir / "msgarea.ctl", previousControl("\r\n"));
    const std::string control = c.fullPath ? dir.path + "\\msgarea.ctl" : "msgarea.ctl";
    const Result r = run({Example, control}, dir.path);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, successTranscript(Example, control));
    EXPECT_TRUE(r.err.starts_with(Example + ":2: warning: division text 'Hobbies'")) << r.err;
    EXPECT_NE(r.err.find(Example +
                         ":11: warning: area 'OLDNEWS' is left out: no ;Group line defines its "
                         "group 'X' [undefined-group]\r\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.err.ends_with(Example + ": note: 4 areas written in 2 divisions; 1 left out\r\n"))
        << r.err;
    EXPECT_EQ(r.err.find("\r\r"), std::string::npos);
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), readFile(ExampleControl));
    EXPECT_EQ(listDir(dir.path),
              (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
  }
}

// Every fixture case, run in a directory of its own, gives its control file.
class WindowsFixtureCase : public testing::TestWithParam<std::string> {};

TEST_P(WindowsFixtureCase, GivesItsControlFile) {
  checkFixtureCase(GetParam(), [](const std::vector<std::string>& args, const std::string& dir) {
    return static_cast<int>(run(args, dir).status);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsFixtureCase, testing::ValuesIn(fixtureCases()),
                         fixtureCaseTestName);

// A configuration that is missing, a directory or a device is not found;
// the old control file stays as it was.
TEST(WindowsEndToEnd, ConfigurationThatIsNoDiskFileIsNotFound) {
  ScratchDir dir;
  writeFile(dir / "msgarea.ctl", previousControl("\r\n"));
  ASSERT_NE(CreateDirectoryW(fromUtf8(dir / "folder").c_str(), nullptr), 0);
  for (const std::string in : {"none.cfg", "folder", "NUL"}) {
    SCOPED_TRACE(in);
    const Result r = run({in, "msgarea.ctl"}, dir.path);
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.out, notFoundTranscript(in));
    // The system's reason follows on standard error, in one line.
    EXPECT_TRUE(r.err.starts_with("tarvolin: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\r\n")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(readFile(dir / "msgarea.ctl"), previousControl("\r\n"));
  }
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"folder", "msgarea.ctl"}));
}

// A control file in a missing directory, or one with the read-only
// attribute, cannot be written; nothing is left behind but the lock file
// beside the read-only one.
TEST(WindowsEndToEnd, ControlFileThatCannotBeWrittenIsReported) {
  ScratchDir dir;
  writeFile(dir / "readonly.ctl", "kept");
  ASSERT_NE(SetFileAttributesW(fromUtf8(dir / "readonly.ctl").c_str(), FILE_ATTRIBUTE_READONLY), 0);
  const struct {
    std::string control;
    std::vector<std::string> left;
  } rows[] = {
      {"missing\\msgarea.ctl", {"readonly.ctl"}},
      {"readonly.ctl", {lockFileOf("readonly.ctl"), "readonly.ctl"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.control);
    const Result r = run({Example, row.control}, dir.path);
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.out, cannotBeWrittenTranscript(Example, row.control));
    EXPECT_TRUE(r.err.starts_with("tarvolin: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\r\n")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(readFile(dir / "readonly.ctl"), "kept");
    EXPECT_EQ(listDir(dir.path), row.left);
  }
}

// The configuration named again in another spelling as the control file is
// refused, and kept.
TEST(WindowsEndToEnd, ConfigurationAsControlFileIsRefused) {
  ScratchDir dir;
  writeFile(dir / "squish.cfg", readFile(Example));
  const Result r = run({"squish.cfg", ".\\SQUISH.CFG"}, dir.path);
  EXPECT_EQ(r.status, 2u);
  EXPECT_EQ(r.out,
            crlf({banner(), "", "Reading squish.cfg", "",
                  ".\\SQUISH.CFG is the configuration itself; it would be lost. Aborting..."}));
  EXPECT_EQ(readFile(dir / "squish.cfg"), readFile(Example));
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"squish.cfg"});
}

}  // namespace
