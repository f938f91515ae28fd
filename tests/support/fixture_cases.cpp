// The fixture cases, run alike on every platform. The case's paths are
// made with std::filesystem, so that on Windows they have a drive and
// backslashes, as a user there names files.
#include "support/fixture_cases.h"

#include <algorithm>
#include <filesystem>

#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

/// The folder of the case `name`, in full and in the system's own form.
fs::path caseDirectory(const std::string& name) {
  return fs::absolute(fromUtf8(TARVOLIN_CASES)) / fromUtf8(name);
}

}  // namespace

std::vector<std::string> fixtureCases() { return listDir(TARVOLIN_CASES); }

std::string fixtureCaseTestName(const testing::TestParamInfo<std::string>& param) {
  return param.param;
}

void checkFixtureCase(const std::string& name, ProgramInDirectory run) {
  const fs::path caseDir = caseDirectory(name);
  ScratchDir dir;
  std::vector<std::string> args = caseOptions(toUtf8(caseDir));
  args.push_back(toUtf8(caseDir / "input.cfg"));
  args.push_back("msgarea.ctl");
  EXPECT_EQ(run(args, dir.path), 0);
  // The cases hold CR LF line ends; a first control file gets the system's.
  std::string expected = readFile(toUtf8(caseDir / "expected.ctl"));
#ifndef _WIN32
  expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
#endif
  EXPECT_EQ(readFile(dir / "msgarea.ctl"), expected);
  EXPECT_EQ(listDir(dir.path),
            (std::vector<std::string>{lockFileOf("msgarea.ctl"), "msgarea.ctl"}));
}
