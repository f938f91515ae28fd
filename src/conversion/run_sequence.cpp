// The run sequence and its console dialogue.
#include "conversion/run_sequence.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "conversion/area_definitions.h"
#include "conversion/command_line.h"
#include "conversion/control_file_output.h"
#include "conversion/findings.h"
#include "conversion/group_definitions.h"
#include "conversion/line_end_choice.h"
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

void showHelp() {
  line(Banner);
  line();
  line("Correct syntax is:");
  line();
  line("TARVOLIN [options] c:\\squish\\squish.cfg c:\\max\\msgarea.ctl");
  line("TARVOLIN --check c:\\squish\\squish.cfg");
  line();
  line("Any legal path or file name can be used.");
  line();
  line("Options:");
  line("  --check          list what a run would leave out or cut and what the host");
  line("                   would misread; write nothing");
  line("  --line-end=lf    end the control file's lines with LF");
  line("  --line-end=crlf  end them with CR LF; without either, the line ends follow");
  line("                   the control file replaced (CR LF for a new one)");
  line("  --help           show this text");
  line("  --version        show the version");
  line("  --               end the options: the words after it are paths");
  line();
  line("The manual page tells more: man tarvolin");
}

void refuseOption(std::string_view option) {
  if (option.starts_with("--line-end=")) {
    line("Unknown line end in ", std::string(option) + ": give --line-end=lf or --line-end=crlf");
  } else {
    line("Unknown option: ", option);
  }
  showUsage();
}

// One finding as a compiler writes a warning: the configuration's path as
// given, the line number, and the text.
std::string findingLine(std::string_view config, uint64_t lineNumber, std::string_view text) {
  return std::string(config) + ":" + std::to_string(lineNumber) + ": warning: " +
         std::string(text) + "\r\n";
}

// Closes a file left open by a failure; a failure of the close changes
// nothing.
void closeAfterFailure(LineFile& f) {
  if (f.state != FileState::Reading) return;
  ioChecking = false;
  close(f);
  ioChecking = true;
}

// After "Finished!": the findings on standard error, at most
// MaxShownFindings of them, and then how many more there are.
void showFindings() {
  const std::string config(text(InputPath));
  uint64_t count = 0;
  try {
    findProblems(ConfigFile, Groups, [&](uint64_t lineNumber, std::string_view finding) {
      count += 1;
      if (count <= MaxShownFindings) consoleWriteError(findingLine(config, lineNumber, finding));
    });
  } catch (const IoFailure&) {
    closeAfterFailure(ConfigFile);
    consoleWriteError(config +
                      ": warning: the configuration could not be read again for its findings; "
                      "they are not complete\r\n");
    return;
  }
  if (count > MaxShownFindings) {
    consoleWriteError(config + ": note: " + std::to_string(count - MaxShownFindings) +
                      " more warnings are not shown; tarvolin --check " + config +
                      " lists them all\r\n");
  }
}

// --check: the findings of the configuration on standard output, then one
// summary line. Nothing but the configuration is opened.
int checkConfiguration(std::string_view path) {
  if (path.empty()) {
    line("--check needs the path of the configuration.");
    showUsage();
    return ExitUsage;
  }
  if (path.size() > MaxCapacity) {
    line("Parameter 1 is longer than 255 characters. Aborting...");
    return ExitUsage;
  }
  assign(InputPath, path);
  const std::string config(path);
  bind(ConfigFile, config);
  ioChecking = false;
  openForReading(ConfigFile);
  ioChecking = true;
  if (ioResult != 0) {
    line(config, ": error: cannot be opened: it is missing, is no regular file, or may not be read");
    return ExitFailure;
  }
  uint64_t count = 0;
  try {
    readGroups(ConfigFile);
    findProblems(ConfigFile, Groups, [&](uint64_t lineNumber, std::string_view finding) {
      count += 1;
      consoleWrite(findingLine(config, lineNumber, finding));
    });
  } catch (const IoFailure&) {
    closeAfterFailure(ConfigFile);
    line(config, ": error: reading it failed");
    return ExitFailure;
  }
  if (count == 0) {
    line("No warnings in ", config);
    return ExitSuccess;
  }
  line(std::to_string(count) + (count == 1 ? " warning in " : " warnings in "), config);
  return ExitFailure;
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

  const CommandLine params = readCommandLine(argc, argv);
  if (!params.badOption.empty()) {
    refuseOption(params.badOption);
    return ExitUsage;
  }
  if (params.help) {
    showHelp();
    return ExitSuccess;
  }
  if (params.version) {
    line(Banner);
    return ExitSuccess;
  }
  if (params.check) return checkConfiguration(params.first);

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
  // The line end of the old control file, unless an option gives it; a
  // device or a FIFO, written straight into, is never read from.
  if (params.lineEndGiven) {
    ControlFile.lineEnd = params.lineEnd;
  } else if (!target.direct) {
    ControlFile.lineEnd = lineEndOfOldFile(target.finalPath.c_str());
  }
  showProgress();

  int status;
  try {
    status = convert(target);
  } catch (const IoFailure& failure) {
    discardReplace(target);
    return reportFailure(failure);
  }
  if (status == ExitSuccess) showFindings();
  return status;
}
