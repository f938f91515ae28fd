// The run sequence and its console dialogue.
#include "conversion/run_sequence.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "conversion/area_definitions.h"
#include "conversion/control_file_output.h"
#include "conversion/group_definitions.h"
#include "platform/console.h"
#include "platform/replace_file.h"

BoundedString InputPath = boundedString(255);
BoundedString OutputPath = boundedString(255);
LineFile ConfigFile;
LineFile ControlFile;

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

// Whether both paths name one existing file, however they are spelled.
bool sameFile(std::string_view a, std::string_view b) {
  struct stat sa, sb;
  return stat(std::string(a).c_str(), &sa) == 0 && stat(std::string(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int cannotBeWritten() {
  soundAlarm(30);
  line(text(OutputPath), " cannot be written. Aborting...");
  consoleReadLine();
  return ExitFailure;
}

// Everything after both files are open: the passes, the closes and the
// replacement of the old control file.
int convert(ReplaceTarget& target) {
  readGroups(ConfigFile);
  if (Groups.tooMany) {
    discardReplace(target);
    line("The configuration defines more than 20 groups; a control file holds 20. Aborting...");
    return ExitFailure;
  }
  writeControlFile();
  if (ConfigFile.state == FileState::Reading) close(ConfigFile);
  if (!target.direct) flushToDisk(ControlFile);
  close(ControlFile);
  if (const int code = commitReplace(target); code != 0) {
    throw IoFailure{InOutError, static_cast<uint32_t>(code), placeOf(Where::current())};
  }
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
  (void)std::snprintf(place, sizeof place, "%08X", failure.place);
  consoleWrite("Exception occured: ");
  consoleWrite(failure.message);
  consoleWrite(" at ");
  line("$", place);
  line("Program is terminated.");
  return ExitFailure;
}

int RunSequence(int argc, const char* const* argv) {
  resetGroupDefinitions();
  resetAreaDefinitions();
  resetControlFileOutput();
  ioChecking = true;
  ioResult = 0;
  ConfigFile = LineFile{};
  ControlFile = LineFile{};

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
  assign(InputPath, params.first);
  assign(OutputPath, params.second);

  line("Reading ", text(InputPath));
  line();
  if (sameFile(text(InputPath), text(OutputPath))) {
    line(text(OutputPath), " is the configuration itself; it would be lost. Aborting...");
    return ExitUsage;
  }

  bind(ConfigFile, text(InputPath));
  ioChecking = false;
  openForReading(ConfigFile);
  ioChecking = true;
  if (ioResult != 0) {
    soundAlarm(20);
    line(text(InputPath), " not found. Aborting...");
    return ExitFailure;
  }
  showProgress();

  line("Writing ", text(OutputPath));
  line();
  ReplaceTarget target;
  if (!prepareReplace(text(OutputPath), target)) return cannotBeWritten();
  bind(ControlFile, target.writePath);
  ioChecking = false;
  create(ControlFile);
  ioChecking = true;
  if (ioResult != 0) {
    discardReplace(target);
    return cannotBeWritten();
  }
  showProgress();

  try {
    return convert(target);
  } catch (const IoFailure& failure) {
    discardReplace(target);
    return reportFailure(failure);
  }
}
