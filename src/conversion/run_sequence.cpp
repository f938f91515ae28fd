// The run sequence and its console dialogue.
#include "conversion/run_sequence.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "conversion/area_definitions.h"
#include "conversion/command_line.h"
#include "conversion/console.h"
#include "conversion/control_file_output.h"
#include "conversion/findings.h"
#include "conversion/group_definitions.h"
#include "conversion/line_end_choice.h"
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

// Whether the parameter numbered `number` cannot be taken as a path; if so,
// says why. A longer path would have to be cut, and would name another file;
// a redirection sign is refused, since an older rule of this program took
// it for a redirection.
bool refuseParameter(std::string_view number, std::string_view param) {
  if (param.size() > MaxCapacity) {
    line("Parameter ", std::string(number) + " is longer than 255 characters. Aborting...");
    return true;
  }
  if (holdsRedirectionSign(param)) {
    line("Parameter ", std::string(number) + " (" + std::string(param) +
                           ") holds \"|\", \"<\" or \">\", which no path may hold. Aborting...");
    return true;
  }
  return false;
}

// After "Finished!": the findings on standard error, at most
// MaxShownFindings of them, and then how many more there are. Then the
// configuration is closed.
void showFindings(LineReader& config, const GroupTable& groups, std::string_view path) {
  const std::string name(path);
  uint64_t count = 0;
  try {
    findProblems(config, groups, [&](uint64_t lineNumber, std::string_view finding) {
      count += 1;
      if (count <= MaxShownFindings) consoleWriteError(findingLine(name, lineNumber, finding));
    });
    close(config);
  } catch (const IoFailure& failure) {
    consoleWriteError(name);
    consoleWriteError(failure.code == ConfigurationChanged
                          ? ": warning: the configuration changed after it was converted; its "
                            "findings are not shown\r\n"
                          : ": warning: the configuration could not be read again for its "
                            "findings; they are not complete\r\n");
    return;
  } catch (const std::bad_alloc&) {
    // The control file is in place; only the findings are cut short. The
    // text is written in pieces, which need no memory.
    consoleWriteError(name);
    consoleWriteError(": warning: not enough memory for the findings; they are not complete\r\n");
    return;
  }
  if (count > MaxShownFindings) {
    consoleWriteError(name + ": note: " + std::to_string(count - MaxShownFindings) +
                      " more warnings are not shown; tarvolin --check " + name +
                      " lists them all\r\n");
  }
}

// --check: the findings of the configuration on standard output, then one
// summary line. Nothing but the configuration is opened.
int checkConfiguration(std::string_view path, FileSystem& files) {
  if (path.empty()) {
    line("--check needs the path of the configuration.");
    showUsage();
    return ExitUsage;
  }
  if (refuseParameter("1", path)) return ExitUsage;
  const std::string config(path);
  LineReader reader;
  if (openForReading(reader, files, config).code != 0) {
    line(config, ": error: cannot be opened: it is missing, is no regular file, or may not be read");
    return ExitFailure;
  }
  uint64_t count = 0;
  try {
    const GroupTable groups = readGroups(reader);
    findProblems(reader, groups, [&](uint64_t lineNumber, std::string_view finding) {
      count += 1;
      consoleWrite(findingLine(config, lineNumber, finding));
    });
  } catch (const IoFailure& failure) {
    line(config, failure.code == ConfigurationChanged ? ": error: it changed while it was read"
                                                      : ": error: reading it failed");
    return ExitFailure;
  }
  if (count == 0) {
    line("No warnings in ", config);
    return ExitSuccess;
  }
  line(std::to_string(count) + (count == 1 ? " warning in " : " warnings in "), config);
  return ExitFailure;
}

// The most leftover temporary files that the warning names one by one.
constexpr size_t MaxNamedLeftovers = 10;

// One warning line on standard error that names the temporary files that
// earlier runs left beside the control file; they are never removed.
void warnOfLeftovers(std::string_view outputPath, const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string text =
      "Warning: temporary files left by an earlier run beside " + std::string(outputPath) + ":";
  for (size_t i = 0; i < names.size() && i < MaxNamedLeftovers; ++i) text += " " + names[i];
  if (names.size() > MaxNamedLeftovers) {
    text += " and " + std::to_string(names.size() - MaxNamedLeftovers) + " more";
  }
  consoleWriteError(text + "\r\n");
}

int cannotBeWritten(std::string_view outputPath) {
  soundAlarm(30);
  line(outputPath, " cannot be written. Aborting...");
  consoleReadLine();
  return ExitFailure;
}

// Everything after both files are open: the passes and the replacement of
// the old control file. Fills `groups` for the findings; the configuration
// stays open for them.
int convert(LineReader& config, Replacement& replacement, LineEnd lineEnd, GroupTable& groups) {
  LineWriter control;
  startWriting(control, replacement.file(), lineEnd);
  groups = readGroups(config);
  if (groups.tooMany) {
    line("The configuration defines more than 20 groups; a control file holds 20. Aborting...");
    return ExitFailure;
  }
  AreaState state;
  writeControlFile(config, control, groups, state);
  // The last pass, too, read the file as it was opened.
  checkUnchanged(config);
  // The commit looks once more whether the control file has become the
  // configuration since the two were compared by name.
  commit(control, replacement, config.file.get());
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

int reportNotEnoughMemory() {
  line("Not enough memory; nothing was written. Aborting...");
  return ExitFailure;
}

namespace {

// The run from the command line to the findings.
int runToTheEnd(int argc, const char* const* argv, FileSystem& files) {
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
  if (params.check) return checkConfiguration(params.first, files);

  if (params.signAfterPaths) consoleTone(1000, 1000);
  consoleClear();
  if (params.first.empty() || params.second.empty()) {
    showUsage();
    return ExitUsage;
  }
  line(Banner);
  line();
  if (refuseParameter("1", params.first) || refuseParameter("2", params.second)) return ExitUsage;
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
  if (const ErrorCode code = files.createReplacement(outputPath, replacement); code != 0) {
    if (code == NotRegularFile) {
      line(outputPath, " is not a regular file. Aborting...");
      return ExitFailure;
    }
    return cannotBeWritten(outputPath);
  }
  std::vector<std::string> leftovers;
  replacement->findLeftovers(leftovers);
  warnOfLeftovers(outputPath, leftovers);
  // The line end of the old control file, unless an option gives it.
  LineEnd lineEnd = params.lineEnd;
  if (!params.lineEndGiven && !lineEndOfOldFile(*replacement, lineEnd)) {
    line(outputPath,
         " cannot be read for its line ends; give --line-end=lf or --line-end=crlf. Aborting...");
    return ExitFailure;
  }
  showProgress();

  GroupTable groups;
  int status;
  try {
    status = convert(config, *replacement, lineEnd, groups);
  } catch (const IoFailure& failure) {
    if (failure.code == ConfigurationChanged) {
      line(inputPath, " changed during the conversion; nothing was written. Aborting...");
      return ExitFailure;
    }
    if (failure.code == WouldReplaceConfiguration) {
      line(outputPath, " is the configuration itself; it would be lost. Aborting...");
      return ExitUsage;
    }
    return reportFailure(failure);
  }
  if (status == ExitSuccess) showFindings(config, groups, inputPath);
  return status;
}

}  // namespace

int run(int argc, const char* const* argv, FileSystem& files) {
  try {
    return runToTheEnd(argc, argv, files);
  } catch (const std::bad_alloc&) {
    // On the way here every file of the run was closed, and the temporary
    // file removed; after "Finished!" the findings catch their own.
    return reportNotEnoughMemory();
  }
}

}  // namespace tarvolin
