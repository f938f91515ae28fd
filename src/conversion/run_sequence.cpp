// The run sequence and its console dialogue.
#include "conversion/run_sequence.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "conversion/area_definitions.h"
#include "conversion/command_line.h"
#include "conversion/control_file_output.h"
#include "conversion/findings.h"
#include "conversion/group_definitions.h"
#include "conversion/line_end_choice.h"
#include "conversion/version.h"
#include "text/bounded_string.h"
#include "text/io_failure.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/visible_text.h"
#include "seams/console.h"

namespace tarvolin {

namespace {

// Writes `a` and `b` on standard output and ends the line with CR LF. False
// when standard output did not take it all. The dialogue goes on either way:
// the run's result is the control file and the exit status.
bool showLine(Console& console, std::string_view a = {}, std::string_view b = {}) {
  const bool first = console.writeOut(a);
  const bool second = console.writeOut(b);
  return console.writeOut("\r\n") && first && second;
}

// Five dots, one every 50 ms, then the end of the line and an empty line.
void showProgress(Console& console) {
  for (int i = 0; i < 5; ++i) {
    console.pause(50);
    (void)console.writeOut(".");
  }
  showLine(console);
  showLine(console);
}

// Three tones of `hz` for 10 ms each.
void soundAlarm(Console& console, int hz) {
  for (int i = 0; i < 3; ++i) console.tone(hz, 10);
}

// Writes the two-line report of a failed file operation and returns the
// exit status of the run.
int reportFailure(Console& console, const IoFailure& failure) {
  char place[9];
  // Eight digits and the terminating zero always fit.
  (void)std::snprintf(place, sizeof place, "%08X", static_cast<unsigned>(failure.place));
  (void)console.writeOut("Exception occured: ");
  (void)console.writeOut(failure.message);
  (void)console.writeOut(" at ");
  showLine(console, "$", place);
  showLine(console, "Program is terminated.");
  return ExitFailure;
}

void showUsage(Console& console) {
  showLine(console, Banner);
  showLine(console);
  showLine(console, "Error reading command line parameters! Correct syntax is:");
  showLine(console);
  showLine(console, "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl");
  showLine(console);
  showLine(console, "Any legal path or file name can be used.");
  showLine(console);
}

void showHelp(Console& console) {
  showLine(console, Banner);
  showLine(console);
  showLine(console, "Correct syntax is:");
  showLine(console);
  showLine(console, "TARVOLIN [options] c:\\squish\\squish.cfg c:\\max\\msgarea.ctl");
  showLine(console, "TARVOLIN --check c:\\squish\\squish.cfg");
  showLine(console);
  showLine(console, "Any legal path or file name can be used.");
  showLine(console);
  showLine(console, "Options:");
  showLine(console, "  --check          list what a run would leave out or cut and what the host");
  showLine(console, "                   would misread; write nothing");
  showLine(console, "  --line-end=lf    end the control file's lines with LF");
  showLine(console, "  --line-end=crlf  end them with CR LF; without either, the line ends follow");
  showLine(console, "                   the control file replaced (CR LF for a new one)");
  showLine(console, "  --help           show this text");
  showLine(console, "  --version        show the version");
  showLine(console, "  --               end the options: the words after it are paths");
  showLine(console);
  showLine(console, "The manual page tells more: man tarvolin");
}

void refuseOption(Console& console, std::string_view option) {
  if (option.starts_with("--line-end=")) {
    showLine(console, "Unknown line end in ", visibleText(option) + ": give --line-end=lf or --line-end=crlf");
  } else {
    showLine(console, "Unknown option: ", visibleText(option));
  }
  showUsage(console);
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
bool refuseParameter(Console& console, std::string_view number, std::string_view param) {
  if (param.size() > MaxParameterLength) {
    showLine(console, "Parameter ",
             std::string(number) + " is longer than " + std::to_string(MaxParameterLength) +
                 " characters. Aborting...");
    return true;
  }
  if (holdsRedirectionSign(param)) {
    showLine(console, "Parameter ", std::string(number) + " (" + visibleText(param) +
                           ") holds \"|\", \"<\" or \">\", which no path may hold. Aborting...");
    return true;
  }
  return false;
}

// After "Finished!": the findings on standard error, at most
// MaxShownFindings of them, and then how many more there are. Then the
// configuration is closed.
void showFindings(Console& console, LineReader& config, const GroupTable& groups,
                  std::string_view path) {
  const std::string name = visibleText(path);
  uint64_t count = 0;
  try {
    findProblems(config, path, groups, [&](const Finding& finding) {
      count += 1;
      if (count <= MaxShownFindings) {
        (void)console.writeError(findingLine(name, finding.line, finding.text));
      }
    });
    closeReader(config);
  } catch (const IoFailure& failure) {
    (void)console.writeError(name);
    (void)console.writeError(failure.code == ConfigurationChanged
                          ? ": warning: the configuration changed after it was converted; its "
                            "findings are not shown\r\n"
                          : ": warning: the configuration could not be read again for its "
                            "findings; they are not complete\r\n");
    return;
  } catch (const std::bad_alloc&) {
    // The control file is in place; only the findings are cut short. The
    // text is written in pieces, which need no memory.
    (void)console.writeError(name);
    (void)console.writeError(": warning: not enough memory for the findings; they are not complete\r\n");
    return;
  }
  if (count > MaxShownFindings) {
    (void)console.writeError(name + ": note: " + std::to_string(count - MaxShownFindings) +
                      " more warnings are not shown; tarvolin --check " + name +
                      " lists them all\r\n");
  }
}

// --check: the findings of the configuration on standard output, then one
// summary line. Nothing but the configuration is opened.
int checkConfiguration(Console& console, std::string_view path, FileSystem& files) {
  if (path.empty()) {
    showLine(console, "--check needs the path of the configuration.");
    showUsage(console);
    return ExitUsage;
  }
  if (refuseParameter(console, "1", path)) return ExitUsage;
  const std::string config = visibleText(path);
  LineReader reader;
  if (openForReading(reader, files, path) != 0) {
    showLine(console, config, ": error: cannot be opened: it is missing, is no regular file, or may not be read");
    return ExitFailure;
  }
  uint64_t count = 0;
  // The findings are what --check gives: standard output that does not
  // take them all is a failure.
  bool listed = true;
  try {
    const GroupTable groups = readGroups(reader);
    findProblems(reader, path, groups, [&](const Finding& finding) {
      count += 1;
      listed = console.writeOut(findingLine(config, finding.line, finding.text)) && listed;
    });
  } catch (const IoFailure& failure) {
    showLine(console, config, failure.code == ConfigurationChanged ? ": error: it changed while it was read"
                                                      : ": error: reading it failed");
    return ExitFailure;
  }
  listed = (count == 0 ? showLine(console, "No warnings in ", config)
                        : showLine(console,
                                   std::to_string(count) +
                                       (count == 1 ? " warning in " : " warnings in "),
                                   config)) &&
           listed;
  if (!listed) {
    (void)console.writeError(config + ": error: the findings could not be written\r\n");
    return ExitFailure;
  }
  return count == 0 ? ExitSuccess : ExitFailure;
}

int cannotBeWritten(Console& console, std::string_view outputPath) {
  soundAlarm(console, 30);
  showLine(console, visibleText(outputPath), " cannot be written. Aborting...");
  console.readLine();
  return ExitFailure;
}

// Everything after both files are open: the passes and the replacement of
// the old control file. Fills `groups` for the findings; the configuration
// stays open for them.
int convert(Console& console, LineReader& config, std::string_view shownInput,
            Replacement& replacement, LineEnd lineEnd, GroupTable& groups) {
  LineWriter control;
  startWriting(control, replacement.file(), lineEnd);
  groups = readGroups(config);
  // A control file without a division would replace a good one with
  // nothing the host can use.
  if (groups.count == 0) {
    showLine(console, shownInput, " defines no group: nothing was written. Aborting...");
    return ExitFailure;
  }
  if (groups.tooMany) {
    const std::string most = std::to_string(MaxGroups);
    showLine(console, "The configuration defines more than " + most + " groups; a control file holds ",
             most + ". Aborting...");
    return ExitFailure;
  }
  AreaState state;
  writeControlFile(config, control, groups, state);
  // The last pass, too, read the file as it was opened.
  checkUnchanged(config);
  // The commit looks once more whether the control file has become the
  // configuration since the two were compared by name.
  commitControlFile(control, replacement, config.file.get());
  showLine(console, "Finished!");
  return ExitSuccess;
}

// The run from the command line to the findings.
int runToTheEnd(int argc, const char* const* argv, FileSystem& files, Console& console) {
  const CommandLine params = readCommandLine(argc, argv);
  if (!params.badOption.empty()) {
    refuseOption(console, params.badOption);
    return ExitUsage;
  }
  if (params.help) {
    showHelp(console);
    return ExitSuccess;
  }
  if (params.version) {
    showLine(console, Banner);
    return ExitSuccess;
  }
  if (params.check) return checkConfiguration(console, params.first, files);

  if (params.signAfterPaths) console.tone(1000, 1000);
  console.clear();
  if (params.first.empty() || params.second.empty()) {
    showUsage(console);
    return ExitUsage;
  }
  showLine(console, Banner);
  showLine(console);
  if (refuseParameter(console, "1", params.first) || refuseParameter(console, "2", params.second)) return ExitUsage;
  const std::string_view inputPath = params.first;
  const std::string_view outputPath = params.second;
  // The paths as they are shown: a path may hold what a terminal acts on.
  const std::string shownInput = visibleText(inputPath);
  const std::string shownOutput = visibleText(outputPath);

  showLine(console, "Reading ", shownInput);
  showLine(console);
  if (files.sameFile(inputPath, outputPath)) {
    showLine(console, shownOutput, " is the configuration itself; it would be lost. Aborting...");
    return ExitUsage;
  }

  LineReader config;
  if (openForReading(config, files, inputPath) != 0) {
    soundAlarm(console, 20);
    showLine(console, shownInput, " not found. Aborting...");
    return ExitFailure;
  }
  showProgress(console);

  showLine(console, "Writing ", shownOutput);
  showLine(console);
  std::unique_ptr<Replacement> replacement;
  if (files.createReplacement(outputPath, replacement) != 0) return cannotBeWritten(console, outputPath);
  // The line end of the old control file, unless an option gives it.
  const LineEnd lineEnd =
      params.lineEndGiven ? params.lineEnd : lineEndOfOldFile(files, outputPath);
  showProgress(console);

  GroupTable groups;
  int status;
  try {
    status = convert(console, config, shownInput, *replacement, lineEnd, groups);
  } catch (const IoFailure& failure) {
    if (failure.code == ConfigurationChanged) {
      showLine(console, shownInput, " changed during the conversion; nothing was written. Aborting...");
      return ExitFailure;
    }
    if (failure.code == WouldReplaceConfiguration) {
      showLine(console, shownOutput, " is the configuration itself; it would be lost. Aborting...");
      return ExitUsage;
    }
    return reportFailure(console, failure);
  }
  if (status == ExitSuccess) showFindings(console, config, groups, inputPath);
  return status;
}

}  // namespace

int run(int argc, const char* const* argv, FileSystem& files, Console& console) {
  try {
    return runToTheEnd(argc, argv, files, console);
  } catch (const std::bad_alloc&) {
    // On the way here every file of the run was closed, and the temporary
    // file removed; after "Finished!" the findings catch their own. The
    // text needs no memory.
    showLine(console, "Not enough memory; nothing was written. Aborting...");
    return ExitFailure;
  }
}

}  // namespace tarvolin
