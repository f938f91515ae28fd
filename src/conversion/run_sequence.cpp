// The run sequence and its console dialogue.
#include "conversion/run_sequence.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "conversion/area_definitions.h"
#include "conversion/command_line.h"
#include "conversion/console.h"
#include "conversion/control_file_output.h"
#include "conversion/findings.h"
#include "conversion/group_definitions.h"
#include "conversion/line_end_choice.h"
#include "conversion/native_conversion.h"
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
  line("  --native         read the areas from the mail tool's own statements");
  line("                   (EchoArea, LocalArea, Include), their groups and");
  line("                   descriptions from -$g and -$n, or from ;Group and");
  line("                   ;EchoSpec lines where they exist");
  line("  --default-group=LETTER");
  line("                   with --native, the group of areas that name none (A)");
  line("  --help           show this text");
  line("  --version        show the version");
  line("  --               end the options: the words after it are paths");
  line();
  line("The manual page tells more: man tarvolin");
}

void refuseOption(std::string_view option) {
  if (option.starts_with("--line-end=")) {
    line("Unknown line end in ", std::string(option) + ": give --line-end=lf or --line-end=crlf");
  } else if (option.starts_with(DefaultGroupOption)) {
    line("Unknown group in ", std::string(option) + ": give one letter A-Z");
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
// configuration is closed, with the included files of a native run.
void showFindings(LineReader& config, const GroupTable& groups, std::string_view path,
                  NativeRun* native) {
  const std::string name(path);
  uint64_t count = 0;
  try {
    if (native != nullptr) {
      findNativeProblems(*native, [&](std::string_view file, uint64_t lineNumber, std::string_view,
                                      std::string_view finding) {
        count += 1;
        if (count <= MaxShownFindings) consoleWriteError(findingLine(file, lineNumber, finding));
      });
      closeNativeFiles(*native->reader);
    } else {
      findProblems(config, groups, [&](uint64_t lineNumber, std::string_view finding) {
        count += 1;
        if (count <= MaxShownFindings) consoleWriteError(findingLine(name, lineNumber, finding));
      });
      close(config);
    }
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
    // The options that give the same findings.
    std::string options;
    if (native != nullptr) {
      options = "--native ";
      const char group = native->reader->defaultGroup;
      if (group != 'A') options += std::string(DefaultGroupOption) + group + " ";
    }
    consoleWriteError(name + ": note: " + std::to_string(count - MaxShownFindings) +
                      " more warnings are not shown; tarvolin --check " + options + name +
                      " lists them all\r\n");
  }
}

// Where an Include line stands whose file cannot be opened: "FILE:LINE".
std::string includePlace(const IncludeFailure& failure) {
  return failure.file + ":" + std::to_string(failure.line);
}

// --check: the findings of the configuration on standard output, then one
// summary line. Nothing but the configuration is opened, and with --native
// the files it includes.
int checkConfiguration(std::string_view path, FileSystem& files, const CommandLine& params) {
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
    if (params.native) {
      const std::unique_ptr<NativeRun> native =
          startNativeRun(reader, config, files, params.defaultGroup);
      if (!discoverNativeDivisions(*native)) {
        const IncludeFailure& failure = native->reader->failure;
        line(includePlace(failure), ": error: included file " + failure.path +
                                        " cannot be opened: it is missing, is no regular file, "
                                        "or may not be read");
        return ExitFailure;
      }
      findNativeProblems(*native, [&](std::string_view file, uint64_t lineNumber, std::string_view,
                                      std::string_view finding) {
        count += 1;
        consoleWrite(findingLine(file, lineNumber, finding));
      });
    } else {
      const GroupTable groups = readGroups(reader);
      findProblems(reader, groups, [&](uint64_t lineNumber, std::string_view finding) {
        count += 1;
        consoleWrite(findingLine(config, lineNumber, finding));
      });
    }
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

// convert for --native: the divisions come from the mail tool's own
// statements. An included file that cannot be opened stops the run before
// anything is written.
int convertNative(NativeRun& native, LineReader& config, Replacement& replacement,
                  LineEnd lineEnd) {
  LineWriter control;
  startWriting(control, replacement.file(), lineEnd);
  if (!discoverNativeDivisions(native)) {
    const IncludeFailure& failure = native.reader->failure;
    soundAlarm(20);
    line(includePlace(failure),
         ": included file " + failure.path + " cannot be opened; nothing was written. Aborting...");
    return ExitFailure;
  }
  writeNativeControlFile(native, control);
  // The last pass, too, read every file as it was opened.
  checkNativeUnchanged(*native.reader);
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
  if (params.check) return checkConfiguration(params.first, files, params);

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
  if (files.createReplacement(outputPath, replacement) != 0) return cannotBeWritten(outputPath);
  // The line end of the old control file, unless an option gives it.
  const LineEnd lineEnd =
      params.lineEndGiven ? params.lineEnd : lineEndOfOldFile(files, outputPath);
  showProgress();

  GroupTable groups;
  // With --native, the run of the mail tool's own statements.
  const std::unique_ptr<NativeRun> native =
      params.native ? startNativeRun(config, inputPath, files, params.defaultGroup) : nullptr;
  int status;
  try {
    status = native ? convertNative(*native, config, *replacement, lineEnd)
                    : convert(config, *replacement, lineEnd, groups);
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
  if (status == ExitSuccess) showFindings(config, groups, inputPath, native.get());
  return status;
}

}  // namespace

int run(int argc, const char* const* argv, FileSystem& files) {
  try {
    return runToTheEnd(argc, argv, files);
  } catch (const std::bad_alloc&) {
    // On the way here every file of the run was closed, and the temporary
    // file removed; after "Finished!" the findings catch their own. The
    // text needs no memory.
    line("Not enough memory; nothing was written. Aborting...");
    return ExitFailure;
  }
}

}  // namespace tarvolin
