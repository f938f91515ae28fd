// The run sequence and its console dialogue.
#include "conversion/run_sequence.h"

#include <cstdio>
#include <memory>
#include <string>

#include "conversion/area_definitions.h"
#include "conversion/console.h"
#include "conversion/control_file_output.h"
#include "conversion/group_definitions.h"
#include "conversion/version.h"
#include "text/bounded_string.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace tarvolin {

namespace {

void line(std::string_view a = {}, std::string_view b = {}) {
  consoleWrite(a);
  consoleWrite(b);
  consoleLineEnd();
}

// The two parameters. The arguments come already cut into words; an argument
// that holds "|", "<" or ">" is cut before the sign (with the blanks right
// before it), and the arguments after it are dropped.
struct Parameters {
  std::string_view first;
  std::string_view second;
  bool redirected = false;
};

Parameters takeParameters(int argc, const char* const* argv) {
  Parameters p;
  std::string_view words[2];
  int found = 0;
  for (int i = 1; i < argc && !p.redirected; ++i) {
    std::string_view word = argv[i];
    const size_t sign = word.find_first_of("|<>");
    if (sign != std::string_view::npos) {
      p.redirected = true;
      word = word.substr(0, sign);
      while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    }
    if (!word.empty() && found < 2) words[found++] = word;
  }
  p.first = words[0];
  p.second = words[1];
  return p;
}

void showUsage() {
  line(Banner);
  line();
  line("Error reading command line parameters! Correct syntax is:");
  line();
  line("TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl");
  line();
  line("Any legal path or file name can be used.");
  line();
}

int cannotBeWritten(std::string_view outputPath) {
  soundAlarm(30);
  line(outputPath, " cannot be written. Aborting...");
  consoleReadLine();
  return ExitFailure;
}

// Everything after both files are open: the passes, the closes and the
// replacement of the old control file.
int convert(LineReader& config, Replacement& replacement) {
  LineWriter control;
  startWriting(control, replacement.file());
  const GroupTable groups = readGroups(config);
  if (groups.tooMany) {
    line("The configuration defines more than 20 groups; a control file holds 20. Aborting...");
    return ExitFailure;
  }
  AreaState state;
  writeControlFile(config, control, groups, state);
  if (isOpen(config)) close(config);
  commit(control, replacement, nullptr);
  line("Finished!");
  return ExitSuccess;
}

}  // namespace

void showProgress() {
  for (int i = 0; i < 5; ++i) {
    consolePause(50);
    consoleWrite(".");
  }
  line();
  line();
}

void soundAlarm(int hz) {
  for (int i = 0; i < 3; ++i) consoleTone(hz, 10);
}

int reportFailure(const IoFailure& failure) {
  char place[9];
  // Eight digits and the terminating zero always fit.
  (void)std::snprintf(place, sizeof place, "%08X", static_cast<unsigned>(failure.place));
  consoleWrite("Exception occured: ");
  consoleWrite(failure.message);
  consoleWrite(" at ");
  line("$", place);
  line("Program is terminated.");
  return ExitFailure;
}

int run(int argc, const char* const* argv, FileSystem& files) {
  const Parameters params = takeParameters(argc, argv);
  if (params.redirected) consoleTone(1000, 1000);
  consoleClear();
  if (params.first.empty() || params.second.empty()) {
    showUsage();
    return ExitUsage;
  }
  line(Banner);
  line();
  // A longer path would have to be cut, and would name another file.
  for (const auto& [number, param] : {std::pair{"1", params.first}, {"2", params.second}}) {
    if (param.size() > MaxCapacity) {
      line("Parameter ", number + std::string(" is longer than 255 characters. Aborting..."));
      return ExitUsage;
    }
  }
  const std::string_view inputPath = params.first;
  const std::string_view outputPath = params.second;

  line("Reading ", inputPath);
  line();
  if (files.sameFile(inputPath, outputPath)) {
    line(outputPath, " is the configuration itself; it would be lost. Aborting...");
    return ExitUsage;
  }

  LineReader config;
  if (openForReading(config, files, inputPath).code != 0) {
    soundAlarm(20);
    line(inputPath, " not found. Aborting...");
    return ExitFailure;
  }
  showProgress();

  line("Writing ", outputPath);
  line();
  std::unique_ptr<Replacement> replacement;
  if (files.createReplacement(outputPath, replacement) != 0) return cannotBeWritten(outputPath);
  showProgress();

  try {
    return convert(config, *replacement);
  } catch (const IoFailure& failure) {
    return reportFailure(failure);
  }
}

}  // namespace tarvolin
