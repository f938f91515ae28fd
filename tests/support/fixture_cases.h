// The fixture cases in tests/cases/<case>/: a configuration (input.cfg), the
// control file it gives (expected.ctl) and, where a case needs them, the
// options it is converted with (options). Each platform's end-to-end tests
// run every case through the built program with the check here.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Runs the built program with `args` (without the command name) in the
/// directory `dir`, standard input at its end, and gives its exit status.
using ProgramInDirectory = int (*)(const std::vector<std::string>& args, const std::string& dir);

/// The names of the cases, sorted.
std::vector<std::string> fixtureCases();

/// A case's name as the name of its test.
std::string fixtureCaseTestName(const testing::TestParamInfo<std::string>& param);

/// Converts the case `name` with `run` in a scratch directory of its own:
/// the case's options, its configuration named in full, and the control
/// file "msgarea.ctl". The run must succeed, give the case's control file
/// byte for byte and leave nothing else behind.
void checkFixtureCase(const std::string& name, ProgramInDirectory run);
