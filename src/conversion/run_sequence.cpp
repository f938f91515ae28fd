// The run sequence and its console dialogue.
#include "conversion/run_sequence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "conversion/command_line.h"
#include "conversion/configuration_reader.h"
#include "conversion/echo_lists.h"
#include "conversion/finding_report.h"
#include "conversion/group_definitions.h"
#include "conversion/line_end_choice.h"
#include "conversion/old_control_file.h"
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

// How a run speaks to the user. Without --quiet: the console dialogue on
// standard output, its messages among it. With --quiet, for cron and
// scripts: no banner, dialogue line, dot, tone or clearing of the screen,
// and no wait of any kind; only the messages that tell why a run stops, on
// standard error, each line ending in the system's line end like every
// other line there.
struct Dialogue {
  Console& console;
  bool quiet = false;
};

// A line of the dialogue; nothing under --quiet.
void say(const Dialogue& d, std::string_view a = {}, std::string_view b = {}) {
  if (!d.quiet) showLine(d.console, a, b);
}

// A message, `a` then `b`: in the dialogue, or under --quiet on standard
// error. Writes the pieces as they are, so that it needs no memory.
void tell(const Dialogue& d, std::string_view a, std::string_view b = {}) {
  if (!d.quiet) {
    showLine(d.console, a, b);
    return;
  }
  (void)d.console.writeError(a);
  (void)d.console.writeError(b);
  (void)d.console.writeError(d.console.textLineEnd());
}

// After a message of a file that cannot be opened or made: what the system
// said of it, on standard error, as "tarvolin: PATH: REASON", with the
// path, or the part of it, that failed (else `path`).
void tellReason(const Dialogue& d, const Status& status, std::string_view path) {
  (void)d.console.writeError("tarvolin: " + visibleText(status.path.empty() ? path : status.path) +
                             ": " + visibleText(status.text) +
                             std::string(d.console.textLineEnd()));
}

// Five dots, one every 50 ms, then the end of the line and an empty line.
void showProgress(const Dialogue& d) {
  if (d.quiet) return;
  for (int i = 0; i < 5; ++i) {
    d.console.pause(50);
    (void)d.console.writeOut(".");
  }
  showLine(d.console);
  showLine(d.console);
}

// Three tones of `hz` for 10 ms each.
void soundAlarm(const Dialogue& d, int hz) {
  if (d.quiet) return;
  for (int i = 0; i < 3; ++i) d.console.tone(hz, 10);
}

// Writes the two-line report of a failed file operation and returns the
// exit status of the run.
int reportFailure(const Dialogue& d, const IoFailure& failure) {
  char place[9];
  // Eight digits and the terminating zero always fit.
  (void)std::snprintf(place, sizeof place, "%08X", static_cast<unsigned>(failure.place));
  tell(d, "Exception occured: " + std::string(failure.message) + " at ", std::string("$") + place);
  tell(d, "Program is terminated.");
  return ExitFailure;
}

void showUsage(const Dialogue& d) {
  say(d, Banner);
  say(d);
  tell(d, "Error reading command line parameters! Correct syntax is:");
  say(d);
  tell(d, "TARVOLIN c:\\squish\\squish.cfg c:\\max\\msgarea.ctl");
  say(d);
  tell(d, "Any legal path or file name can be used.");
  say(d);
}

void showHelp(Console& console) {
  showLine(console, Banner);
  showLine(console);
  showLine(console, "Correct syntax is:");
  showLine(console);
  showLine(console, "TARVOLIN [options] c:\\squish\\squish.cfg c:\\max\\msgarea.ctl");
  showLine(console, "TARVOLIN --check c:\\squish\\squish.cfg [c:\\max\\msgarea.ctl]");
  showLine(console);
  showLine(console, "Any legal path or file name can be used.");
  showLine(console);
  showLine(console, "Options:");
  showLine(console, "  --check          list what a run would leave out or cut and what the host");
  showLine(console, "                   would misread, and with a control file what a run would");
  showLine(console, "                   change in it; write nothing");
  showLine(console, "  --strict         replace the control file only when there are no warnings");
  showLine(console, "  --quiet          no banner, dialogue, dots, tones or waits, for cron: only");
  showLine(console, "                   errors, warnings and notes, all on standard error");
  showLine(console, "  --no-warn=KIND[,KIND...]");
  showLine(console, "                   leave out findings of these kinds (man tarvolin lists them)");
  showLine(console, "  --native         read the areas from the mail tool's own statements");
  showLine(console, "                   (EchoArea, LocalArea, Include), their groups and");
  showLine(console, "                   descriptions from -$g and -$n, or from ;Group and");
  showLine(console, "                   ;EchoSpec lines where they exist");
  showLine(console, "  --default-group=LETTER");
  showLine(console, "                   with --native, the group of areas that name none and");
  showLine(console, "                   that no --group pattern takes (A)");
  showLine(console, "  --group=PATTERN=LETTER");
  showLine(console, "                   with --native, put the areas that name no group and");
  showLine(console, "                   whose tags match PATTERN ('*' any run, '?' any one");
  showLine(console, "                   character, capitals ignored) into group LETTER; may be");
  showLine(console, "                   given again, and the first pattern that matches counts");
  showLine(console, "  --descriptions=FILE");
  showLine(console, "                   with --native, describe the areas without a description");
  showLine(console, "                   of their own (-$n or ;EchoSpec) as the echo list FILE");
  showLine(console, "                   does (a tag and its description a line); may be given");
  showLine(console, "                   again, and the first list that names a tag counts");
  showLine(console, "  --renumber       name every area by its place, not as the old control file");
  showLine(console, "  --line-end=lf    end the control file's lines with LF");
  showLine(console, "  --line-end=crlf  end them with CR LF; without either, the line ends follow");
  showLine(console, "                   the control file replaced; a new one gets the system's,");
  showLine(console, "                   LF (CR LF on Windows), since a Unix host misreads CR LF");
  showLine(console, "  --help           show this text");
  showLine(console, "  --version        show the version");
  showLine(console, "  --               end the options: the words after it are paths");
  showLine(console);
  showLine(console, "Exit status: 0 done (warnings or not, unless --strict), --check found no");
  showLine(console, "warning; 1 failed, --strict stopped by warnings, or --check found some;");
  showLine(console, "2 the command line cannot be used. Notes fail nothing.");
  showLine(console);
  showLine(console, "The manual page tells more: man tarvolin");
}

void refuseOption(const Dialogue& d, std::string_view option) {
  if (option.starts_with("--line-end=")) {
    tell(d, "Unknown line end in ",
         visibleText(option) + ": give --line-end=lf or --line-end=crlf");
  } else if (option.starts_with("--no-warn=")) {
    tell(d, "Unknown kind of finding in ", visibleText(option) + ": man tarvolin lists the kinds");
  } else if (option.starts_with(DefaultGroupOption)) {
    tell(d, "Unknown group in ", visibleText(option) + ": give one letter A-Z");
  } else if (option.starts_with(GroupPatternOption)) {
    tell(d, "Unknown group pattern in ",
         visibleText(option) + ": give --group=PATTERN=LETTER, a pattern and one letter A-Z");
  } else if (option.starts_with(DescriptionsOption)) {
    tell(d, "Unknown echo list in ",
         visibleText(option) + ": give --descriptions=FILE, a path of at most " +
             std::to_string(MaxParameterLength) + " characters");
  } else {
    tell(d, "Unknown option: ", visibleText(option));
  }
  showUsage(d);
}

// One warning on standard error for each word after the two paths that is
// ignored: "WORD: a third path is ignored", then "a further path".
void warnOfIgnoredWords(Console& console, const CommandLine& params) {
  for (size_t i = 0; i < params.ignored.size(); ++i) {
    (void)console.writeError(
        visibleText(params.ignored[i]) +
        (i == 0 ? ": a third path is ignored" : ": a further path is ignored") +
        std::string(console.textLineEnd()));
  }
}

// Whether the parameter numbered `number` cannot be taken as a path; if so,
// says why. A longer path would have to be cut, and would name another file;
// a redirection sign is refused, since an older rule of this program took
// it for a redirection.
bool refuseParameter(const Dialogue& d, std::string_view number, std::string_view param) {
  if (param.size() > MaxParameterLength) {
    tell(d, "Parameter ",
         std::string(number) + " is longer than " + std::to_string(MaxParameterLength) +
             " characters. Aborting...");
    return true;
  }
  if (holdsRedirectionSign(param)) {
    tell(d, "Parameter ",
         std::string(number) + " (" + dialogueText(param) +
             ") holds \"|\", \"<\" or \">\", which no path may hold. Aborting...");
    return true;
  }
  return false;
}

// The reading that the command line chooses, of the open `config`, with the
// echo lists read for it. With `controlPath`, the control file that the run
// replaces.
std::unique_ptr<ConfigurationReader> chooseReading(const CommandLine& params, LineReader& config,
                                                   FileSystem& files, EchoLists lists,
                                                   std::string_view controlPath = {}) {
  if (params.native) {
    NativeOptions options;
    options.defaultGroup = params.defaultGroup;
    options.groupPatterns = params.groupPatterns;
    options.echoLists = std::move(lists);
    return makeNativeReading(config, params.first, files, std::move(options), controlPath);
  }
  return makeAnnotatedReading(config, params.first);
}

// Reads the echo lists that the command line names, in its order, into
// `lists`: each once, before anything is written. On a failure gives its
// status, and in `failed` the path of the list.
Status readEchoLists(const CommandLine& params, FileSystem& files, EchoLists& lists,
                     std::string_view& failed) {
  lists.lists.resize(params.echoLists.size());
  for (size_t i = 0; i < params.echoLists.size(); ++i) {
    if (Status status = readEchoList(files, params.echoLists[i], lists.lists[i]); !status.ok()) {
      failed = params.echoLists[i];
      return status;
    }
  }
  return {};
}

// "16 MiB": the most an echo list may hold.
std::string largestEchoList() { return std::to_string(MaxEchoListSize >> 20) + " MiB"; }

// A new report of findings for the configuration at `path`, with the
// kinds that the command line silences.
FindingReport reportFor(const Console& console, std::string_view path, const CommandLine& params) {
  FindingReport report;
  report.config = std::string(path);
  report.lineEnd = console.textLineEnd();
  report.silenced = params.silenced;
  if (params.native) {
    report.checkOptions = "--native ";
    if (params.defaultGroup != DefaultNativeGroup) {
      report.checkOptions += std::string(DefaultGroupOption) + params.defaultGroup + " ";
    }
    for (const GroupPattern& pattern : params.groupPatterns) {
      report.checkOptions += visibleText(pattern.option) + " ";
    }
    for (const std::string_view list : params.echoLists) {
      report.checkOptions += std::string(DescriptionsOption) + visibleText(list) + " ";
    }
  }
  return report;
}

// How many warnings (after --no-warn) the configuration gives; nothing is
// shown. A failing read throws.
uint64_t countWarnings(const Console& console, ConfigurationReader& reading,
                       const CommandLine& params) {
  FindingReport report = reportFor(console, params.first, params);
  report.shownAtMost = 0;
  (void)reading.findProblems([&](const Finding& finding) { (void)takeFinding(report, finding); });
  return report.warnings;
}

// Before the replacement, with --strict and warnings: the findings and their
// summary on standard error, at most MaxShownFindings of them. A failing
// read throws, and nothing is replaced.
void showFindingsBeforeCommit(Console& console, ConfigurationReader& reading,
                              const CommandLine& params) {
  FindingReport report = reportFor(console, params.first, params);
  report.shownAtMost = MaxShownFindings;
  const ConversionTotals totals = reading.findProblems([&](const Finding& finding) {
    (void)console.writeError(takeFinding(report, finding));
  });
  if (findingsCounted(report) > 0) (void)console.writeError(summaryOf(report, totals, true));
}

// After "Finished!": the findings on standard error, at most
// MaxShownFindings of them, and their summary. Then the configuration, and
// the files it includes, are closed. A failure here cuts only the findings
// short: the control file is in place.
void showFindingsAfterRun(Console& console, ConfigurationReader& reading,
                          const CommandLine& params) {
  FindingReport report = reportFor(console, params.first, params);
  report.shownAtMost = MaxShownFindings;
  const std::string name = visibleText(params.first);
  const std::string end(console.textLineEnd());
  try {
    const ConversionTotals totals = reading.findProblems([&](const Finding& finding) {
      (void)console.writeError(takeFinding(report, finding));
    });
    reading.close();
    if (findingsCounted(report) > 0) (void)console.writeError(summaryOf(report, totals, false));
  } catch (const IoFailure& failure) {
    (void)console.writeError(name);
    (void)console.writeError(failure.kind == StatusKind::Changed
                                 ? ": warning: the configuration changed after it was converted; "
                                   "its findings are not shown"
                                 : ": warning: the configuration could not be read again for its "
                                   "findings; they are not complete");
    (void)console.writeError(end);
  } catch (const std::bad_alloc&) {
    // The text is written in pieces, which need no memory.
    (void)console.writeError(name);
    (void)console.writeError(": warning: not enough memory for the findings; they are not complete");
    (void)console.writeError(end);
  }
}

// Where an Include line stands whose file cannot be opened, and that file:
// "FILE:LINE: included file PATH".
std::string includeFailureText(const IncludeFailure& failure) {
  return visibleText(failure.file) + ":" + std::to_string(failure.line) + ": included file " +
         visibleText(failure.path);
}

// "1 GiB": the most a file, and the files of a configuration together, may
// hold.
std::string largestFile() { return std::to_string(MaxFileSize >> 30) + " GiB"; }

// Why an included file is not read, after its place (for a file the
// configuration's owner may not read, only the place: whether the file
// exists is not told); `check` for --check, whose text for a file that
// cannot be opened says more.
std::string refusedIncludeText(const IncludeFailure& failure, bool check) {
  const std::string place = visibleText(failure.file) + ":" + std::to_string(failure.line);
  switch (failure.reason) {
    case IncludeRefusal::CannotBeOpened:
      return includeFailureText(failure) +
             (check ? " cannot be opened: it is missing, is no regular file, or may not be read"
                    : " cannot be opened");
    case IncludeRefusal::NotRegularFile:
      return includeFailureText(failure) + " is not a regular file";
    case IncludeRefusal::NotReadableByOwner:
      return place + ": the included file is not one that the configuration's owner may read";
    case IncludeRefusal::TooLarge:
      return includeFailureText(failure) + " is larger than " + largestFile();
    case IncludeRefusal::TooLargeTogether:
      return includeFailureText(failure) + " makes the configuration's files larger than " +
             largestFile() + " together";
    case IncludeRefusal::TooMany:
      return includeFailureText(failure) + " is one more than the " +
             std::to_string(MaxIncludedFiles) + " files that a configuration may include";
    case IncludeRefusal::IsControlFile:
      return includeFailureText(failure) + " is the control file";
  }
  return includeFailureText(failure);
}

// An error of --check, on standard error.
void showCheckError(Console& console, std::string_view text) {
  (void)console.writeError(text);
  (void)console.writeError(console.textLineEnd());
}

// A file read from its start on, read at an offset: the old control file
// of a preview, which only --check opens.
ReadAt fileReadAt(File& file) {
  return [&file](uint64_t offset, char* buffer, size_t n, size_t& got) {
    if (offset == 0) {
      if (Status status = file.rewind(); !status.ok()) return status;
    }
    return file.read(buffer, n, got);
  };
}

// A file that takes every byte and keeps none: a preview writes its
// control file there.
class DiscardingFile final : public File {
 public:
  Status read(char* /*buffer*/, size_t /*n*/, size_t& got) override {
    got = 0;
    return {};
  }
  Status write(const char* /*buffer*/, size_t n, size_t& put) override {
    put = n;
    return {};
  }
  Status rewind() override { return {}; }
  Status stamp(FileStamp& /*stamp*/) override { return {}; }
  Status sync() override { return {}; }
  Status close() override { return {}; }
  FileIdentity identity() const override { return {}; }
};

// --check: the findings of the configuration on standard output, their
// summary and one line with their number; its errors on standard error.
// Nothing but the configuration is opened, and with --native the files it
// includes.
int checkConfiguration(Console& console, const CommandLine& params, FileSystem& files) {
  warnOfIgnoredWords(console, params);
  const std::string_view path = params.first;
  if (path.empty()) {
    showCheckError(console, "--check needs the path of the configuration; tarvolin --help tells more");
    return ExitUsage;
  }
  const std::string config = visibleText(path);
  if (path.size() > MaxParameterLength || holdsRedirectionSign(path)) {
    showCheckError(console, config + ": error: no path may be longer than " +
                                std::to_string(MaxParameterLength) +
                                " characters or hold \"|\", \"<\" or \">\"");
    return ExitUsage;
  }
  LineReader reader;
  if (const Status status = openForReading(reader, files, path); !status.ok()) {
    showCheckError(console, config + (status.kind == StatusKind::TooLarge
                                          ? ": error: it is larger than " + largestFile() +
                                                ", the most a configuration may be"
                                          : ": error: cannot be opened: it is missing, is no "
                                            "regular file, or may not be read"));
    return ExitFailure;
  }
  EchoLists lists;
  std::string_view failedList;
  if (const Status status = readEchoLists(params, files, lists, failedList); !status.ok()) {
    showCheckError(console, visibleText(failedList) +
                                (status.kind == StatusKind::TooLarge
                                     ? ": error: it is larger than " + largestEchoList() +
                                           ", the most an echo list may be"
                                     : ": error: the echo list cannot be read: " +
                                           visibleText(status.text)));
    return ExitFailure;
  }
  // With a control file: a preview of the changes a run would make to it.
  // A control file that does not exist yet has none to show.
  OldControlFile old;
  const std::string_view controlPath = params.second;
  const std::string control = visibleText(controlPath);
  if (!controlPath.empty()) {
    if (controlPath.size() > MaxParameterLength || holdsRedirectionSign(controlPath)) {
      showCheckError(console, control + ": error: no path may be longer than " +
                                  std::to_string(MaxParameterLength) +
                                  " characters or hold \"|\", \"<\" or \">\"");
      return ExitUsage;
    }
    std::unique_ptr<File> oldFile;
    const Status status = files.openForReading(controlPath, oldFile);
    if (!status.ok() && status.kind != StatusKind::NotFound) {
      showCheckError(console, control + ": error: cannot be read: it is no regular file, or may "
                                        "not be read");
      return ExitFailure;
    }
    try {
      if (status.ok()) readOldControlFile(fileReadAt(*oldFile), old);
    } catch (const IoFailure&) {
      showCheckError(console, control + ": error: reading it failed");
      return ExitFailure;
    }
  }
  AreaNaming naming;
  naming.old = &old;
  naming.renumber = params.renumber;
  FindingReport report = reportFor(console, path, params);
  // The findings are what --check gives: standard output that does not
  // take them all is a failure.
  bool listed = true;
  try {
    const std::unique_ptr<ConfigurationReader> reading =
        chooseReading(params, reader, files, std::move(lists));
    const Discovery found = reading->discoverDivisions();
    if (found.outcome == Discovery::Outcome::IncludeRefused) {
      showCheckError(console, refusedIncludeText(found.include, true));
      return ExitFailure;
    }
    if (!old.areas.empty() && found.outcome == Discovery::Outcome::Ready) {
      DiscardingFile nowhere;
      LineWriter preview;
      startWriting(preview, nowhere, LineEnd::Lf);
      reading->writeControlFile(preview, naming);
    }
    const ConversionTotals totals = reading->findProblems([&](const Finding& finding) {
      listed = console.writeOut(takeFinding(report, finding)) && listed;
    });
    listed = console.writeOut(summaryOf(report, totals, true)) && listed;
  } catch (const IoFailure& failure) {
    showCheckError(console, config + (failure.kind == StatusKind::Changed
                                          ? ": error: it changed while it was read"
                                          : ": error: reading it failed"));
    return ExitFailure;
  }
  listed = console.writeOut(countLineOf(report)) && listed;
  listed = console.writeOut(reportText(naming.report, report.lineEnd)) && listed;
  if (!listed) {
    showCheckError(console, config + ": error: the findings could not be written");
    return ExitFailure;
  }
  // Notes fail nothing.
  return report.warnings == 0 ? ExitSuccess : ExitFailure;
}

// The most leftover temporary files that the warning names one by one.
constexpr size_t MaxNamedLeftovers = 10;

// One warning line on standard error that names the temporary files that
// earlier runs left beside the control file; they are never removed.
void warnOfLeftovers(Console& console, std::string_view outputPath,
                     const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string warning = "Warning: temporary files left by an earlier run beside ";
  warning += visibleText(outputPath);
  warning += ':';
  for (size_t i = 0; i < names.size() && i < MaxNamedLeftovers; ++i) {
    warning += ' ';
    warning += visibleText(names[i]);
  }
  if (names.size() > MaxNamedLeftovers) {
    warning += " and " + std::to_string(names.size() - MaxNamedLeftovers) + " more";
  }
  warning += console.textLineEnd();
  (void)console.writeError(warning);
}

// The control file cannot be made, for the reason that `status` tells: the
// message, the system's reason, and on a terminal a wait for Enter (none
// under --quiet).
int cannotBeWritten(const Dialogue& d, std::string_view outputPath, const Status& status) {
  soundAlarm(d, 30);
  tell(d, dialogueText(outputPath), " cannot be written. Aborting...");
  tellReason(d, status, outputPath);
  if (!d.quiet) d.console.readLine();
  return ExitFailure;
}

// The old control file that `replacement` holds open, read at an offset.
ReadAt oldFileOf(Replacement& replacement) {
  return [&replacement](uint64_t offset, char* buffer, size_t n, size_t& got) {
    return replacement.readOldAt(offset, buffer, n, got);
  };
}

// The blocks of the old control file that no area took: how many, and the
// names of the first MaxNamedChanges.
Changes untakenAreas(const OldControlFile& old) {
  Changes untaken;
  for (const OldArea& area : old.areas) {
    if (area.taken) continue;
    untaken.count += 1;
    if (untaken.named.size() < MaxNamedChanges) untaken.named.push_back(visibleText(area.name));
  }
  return untaken;
}

// The side file beside the control file that keeps what the new control
// file does not hold of the old one.
std::string droppedPathOf(std::string_view controlPath) {
  return std::string(controlPath) + ".dropped";
}

// "2026-12-18 16:05 UTC": the time the side file's comment line gives.
std::string timeNow() {
  const auto now = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(now - day);
  char written[32];
  (void)std::snprintf(written, sizeof written, "%04d-%02u-%02u %02d:%02d UTC",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()));
  return written;
}

// Appends the blocks of the old control file that no area took, and its
// lines outside blocks that this program does not write, to the side file
// beside the control file, after a comment line with the time. The side
// file is replaced as the control file is: a failure leaves it as it was,
// and throws IoFailure.
void keepDropped(FileSystem& files, std::string_view controlPath, Replacement& control,
                 const OldControlFile& old, LineEnd lineEnd) {
  const std::string path = droppedPathOf(controlPath);
  const ReadAt readOld = oldFileOf(control);
  std::unique_ptr<Replacement> side;
  if (const Status status = files.createReplacement(path, side); !status.ok()) {
    throwIoFailure(InOutError, status, Where::current());
  }
  // A new side file gets the control file's owner and mode.
  side->makeLike(control);
  LineWriter kept;
  startWriting(kept, side->file(), lineEnd);
  // What the side file held already stays first.
  std::vector<char> block(65536);
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    if (const Status status = side->readOldAt(offset, block.data(), block.size(), got);
        !status.ok()) {
      throwIoFailure(InOutError, status, Where::current());
    }
    if (got == 0) break;
    writeText(kept, std::string_view(block.data(), got));
    offset += got;
  }
  writeText(kept, "; Dropped from " + std::string(controlPath) + " on " + timeNow());
  writeLineEnd(kept);
  eachDroppedLine(readOld, old, [&](std::string_view line) {
    writeText(kept, line);
    writeLineEnd(kept);
  });
  commitControlFile(kept, *side, {});
}

// The one warning that names what the side file now keeps.
void warnOfDropped(Console& console, std::string_view controlPath, const OldControlFile& old) {
  const Changes areas = untakenAreas(old);
  const std::string side = visibleText(droppedPathOf(controlPath));
  std::string warning = "Warning: ";
  if (areas.count > 0) {
    warning += areas.count == 1 ? "the old control file's area " : "the old control file's areas ";
    for (size_t i = 0; i < areas.named.size(); ++i) {
      warning += (i == 0 ? "" : ", ") + areas.named[i];
    }
    if (areas.count > areas.named.size()) {
      warning += " and " + std::to_string(areas.count - areas.named.size()) + " more";
    }
    warning += areas.count == 1 ? " is not in the configuration: it is kept in "
                                : " are not in the configuration: they are kept in ";
    warning += side;
    if (old.outsideLines > 0) {
      warning += ", with " + std::to_string(old.outsideLines) +
                 (old.outsideLines == 1 ? " line" : " lines") + " outside its areas";
    }
  } else {
    const bool one = old.outsideLines == 1;
    warning += std::to_string(old.outsideLines) + (one ? " line" : " lines") +
               " of the old control file outside its areas, which this program does not write, " +
               (one ? "is" : "are") + " kept in " + side;
  }
  warning += "; keep hand-written areas in a file of their own that the host's main control "
             "file includes beside this one";
  (void)console.writeError(warning + std::string(console.textLineEnd()));
}

// Says why the control file at `outputPath` cannot be replaced, as
// `status` tells, and gives the exit status of the run.
int refuseControlFile(const Dialogue& d, std::string_view outputPath, const Status& status) {
  const std::string shownOutput = dialogueText(outputPath);
  if (status.kind == StatusKind::NotRegularFile) {
    tell(d, shownOutput, " is not a regular file. Aborting...");
    return ExitFailure;
  }
  if (status.kind == StatusKind::LinkNotFollowed) {
    // The status names the link, and says whose it is and where it leads.
    tell(d, shownOutput + ": the link " + visibleText(status.path) + " " +
                visibleText(status.text) + ": not followed. Aborting...");
    return ExitFailure;
  }
  return cannotBeWritten(d, outputPath, status);
}

// How long `wait` is, in words: "60 seconds", "1 second", "250 ms".
std::string durationText(std::chrono::milliseconds wait) {
  const auto ms = wait.count();
  if (ms % 1000 != 0) return std::to_string(ms) + " ms";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

// Takes the lock of the control file at `outputPath` into `lock`, for the
// rest of the run; while another run holds it, says so and waits up to
// `wait`. ExitSuccess when the run goes on: with the lock, or without it
// when the lock file is not one that the run may use (another user's), which
// one warning line says. Otherwise says why the run stops, and gives its
// exit status.
int takeControlFileLock(const Dialogue& d, FileSystem& files, std::string_view outputPath,
                        std::chrono::milliseconds wait, std::unique_ptr<ControlFileLock>& lock) {
  Console& console = d.console;
  const std::string shownOutput = dialogueText(outputPath);
  Status status = files.lockControlFile(outputPath, std::chrono::milliseconds::zero(), lock);
  if (status.kind == StatusKind::Locked && wait > std::chrono::milliseconds::zero()) {
    say(d, "Another run holds ", shownOutput + "; waiting for it to end...");
    status = files.lockControlFile(outputPath, wait, lock);
  }
  switch (status.kind) {
    case StatusKind::Ok:
      return ExitSuccess;
    case StatusKind::Locked:
      tell(d, shownOutput,
           " is still held by another run after " + durationText(wait) +
               "; nothing was written. Aborting...");
      return ExitFailure;
    case StatusKind::LockFileNotUsable:
      (void)console.writeError(
          "Warning: the lock file " + visibleText(status.path) + " " + visibleText(status.text) +
          "; the run goes on without the lock, and another run may replace " +
          visibleText(outputPath) + " at the same time" + std::string(console.textLineEnd()));
      return ExitSuccess;
    default:
      return refuseControlFile(d, outputPath, status);
  }
}

// With --strict: whether the conversion has no warnings (after --no-warn)
// and may replace the control file; if it has, shows the findings and says
// how many warnings stopped it. Notes stop nothing: they follow "Finished!"
// as in any run.
bool passStrictly(const Dialogue& d, ConfigurationReader& reading, const CommandLine& params) {
  const uint64_t found = countWarnings(d.console, reading, params);
  if (found == 0) return true;
  showFindingsBeforeCommit(d.console, reading, params);
  tell(d, std::to_string(found) + (found == 1 ? " warning" : " warnings") +
              " and --strict: nothing was written. Aborting...");
  return false;
}

// Puts the new control file in place of the old one, tells what the new
// file does not share with the old one, and ends the dialogue.
int commitAndFinish(const Dialogue& d, LineWriter& control, Replacement& replacement,
                    const ConfigurationReader& reading, const CommandLine& params,
                    FileSystem& files, const OldControlFile& old, const AreaNaming& naming) {
  Console& console = d.console;
  // What the new control file does not hold of the old one is kept beside
  // it first: a failure then leaves the old control file in place.
  const bool drops = old.outsideLines > 0 ||
                     std::any_of(old.areas.begin(), old.areas.end(),
                                 [](const OldArea& area) { return !area.taken; });
  if (drops) keepDropped(files, params.second, replacement, old, control.lineEnd);
  // The commit looks once more whether the control file has become the
  // configuration, or a file it includes, since they were compared by name.
  commitControlFile(control, replacement, reading.inputs());
  if (drops) warnOfDropped(console, params.second, old);
  (void)console.writeError(reportText(naming.report, console.textLineEnd()));
  for (const std::string& warning : replacement.warnings()) {
    (void)console.writeError(visibleText(warning) + std::string(console.textLineEnd()));
  }
  // On a system whose host build reads LF only, CR LF kept from the old
  // control file is misread: the user is told how to convert it.
  if (!params.lineEndGiven && control.lineEnd == LineEnd::CrLf &&
      systemLineEnd(console.textLineEnd()) == LineEnd::Lf) {
    (void)console.writeError(visibleText(params.second) + std::string(KeptCrLfNote) +
                             std::string(console.textLineEnd()));
  }
  say(d, "Finished!");
  return ExitSuccess;
}

// Says why the divisions that `found` tells of cannot be written, and gives
// the exit status; ExitSuccess when they can.
int refuseDivisions(const Dialogue& d, const Discovery& found, std::string_view shownInput,
                    std::string_view shownOutput) {
  switch (found.outcome) {
    case Discovery::Outcome::Ready:
      return ExitSuccess;
    case Discovery::Outcome::NoGroup:
      tell(d, shownInput,
           found.echoAreaStatements
               ? " defines no group; its EchoArea statements are read with --native; nothing was "
                 "written. Aborting..."
               : " defines no group: nothing was written. Aborting...");
      return ExitFailure;
    case Discovery::Outcome::TooManyGroups: {
      const std::string most = std::to_string(MaxGroups);
      tell(d, "The configuration defines more than " + most + " groups; a control file holds ",
           most + ". Aborting...");
      return ExitFailure;
    }
    case Discovery::Outcome::NoArea:
      tell(d, shownInput, " gives no area to write: nothing was written. Aborting...");
      return ExitFailure;
    case Discovery::Outcome::IncludeRefused:
      if (found.include.reason == IncludeRefusal::IsControlFile) {
        tell(d, shownOutput,
             " is included by the configuration (" + includeFailureText(found.include) +
                 "); it would be lost. Aborting...");
        return ExitUsage;
      }
      soundAlarm(d, 20);
      tell(d, refusedIncludeText(found.include, false), "; nothing was written. Aborting...");
      return ExitFailure;
  }
  return ExitFailure;
}

// Everything after both files are open: the passes and the replacement of
// the old control file, which with --strict only a conversion without
// warnings gets. The configuration stays open for the findings.
int convert(const Dialogue& d, ConfigurationReader& reading, const CommandLine& params,
            std::string_view shownInput, std::string_view shownOutput, Replacement& replacement,
            LineEnd lineEnd, FileSystem& files, OldControlFile& old) {
  LineWriter control;
  startWriting(control, replacement.file(), lineEnd);
  const Discovery found = reading.discoverDivisions();
  if (const int status = refuseDivisions(d, found, shownInput, shownOutput);
      status != ExitSuccess) {
    return status;
  }
  AreaNaming naming;
  naming.old = &old;
  naming.renumber = params.renumber;
  reading.writeControlFile(control, naming);
  // The last pass, too, read every file as it was opened.
  reading.checkUnchanged();
  if (params.strict && !passStrictly(d, reading, params)) return ExitFailure;
  return commitAndFinish(d, control, replacement, reading, params, files, old, naming);
}

// The run from the command line to the findings.
int runToTheEnd(const CommandLine& params, FileSystem& files, Console& console,
                std::chrono::milliseconds lockWait) {
  const Dialogue d{console, params.quiet};
  if (!params.badOption.empty()) {
    refuseOption(d, params.badOption);
    return ExitUsage;
  }
  if (!params.nativeOnlyOption.empty() && !params.native) {
    tell(d, visibleText(params.nativeOnlyOption), " works with --native only");
    showUsage(d);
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
  if (params.check) return checkConfiguration(console, params, files);

  if (!d.quiet) {
    if (params.signAfterPaths) console.tone(1000, 1000);
    console.clear();
  }
  if (params.first.empty() || params.second.empty()) {
    showUsage(d);
    return ExitUsage;
  }
  say(d, Banner);
  say(d);
  warnOfIgnoredWords(console, params);
  if (refuseParameter(d, "1", params.first) || refuseParameter(d, "2", params.second))
    return ExitUsage;
  const std::string_view inputPath = params.first;
  const std::string_view outputPath = params.second;
  // The paths as they are shown: a path may hold what a terminal acts on.
  const std::string shownInput = dialogueText(inputPath);
  const std::string shownOutput = dialogueText(outputPath);

  say(d, "Reading ", shownInput);
  say(d);
  if (files.sameFile(inputPath, outputPath)) {
    tell(d, shownOutput, " is the configuration itself; it would be lost. Aborting...");
    return ExitUsage;
  }

  LineReader config;
  if (const Status status = openForReading(config, files, inputPath); !status.ok()) {
    soundAlarm(d, 20);
    if (status.kind == StatusKind::TooLarge) {
      tell(d, shownInput,
           " is larger than " + largestFile() + ", the most a configuration may be. Aborting...");
      return ExitFailure;
    }
    tell(d, shownInput, " not found. Aborting...");
    tellReason(d, status, inputPath);
    return ExitFailure;
  }
  // The echo lists are read whole now: one that cannot be read stops the
  // run before anything is written.
  EchoLists lists;
  std::string_view failedList;
  if (const Status status = readEchoLists(params, files, lists, failedList); !status.ok()) {
    soundAlarm(d, 20);
    if (status.kind == StatusKind::TooLarge) {
      tell(d, "Echo list ", dialogueText(failedList) + " is larger than " + largestEchoList() +
                                ", the most an echo list may be. Aborting...");
      return ExitFailure;
    }
    tell(d, "Echo list ", dialogueText(failedList) + " cannot be read. Aborting...");
    tellReason(d, status, failedList);
    return ExitFailure;
  }
  showProgress(d);

  say(d, "Writing ", shownOutput);
  say(d);
  // One run at a time reads and replaces the control file: the lock is held
  // until the run ends, after the commit; the replacement, made after it,
  // goes before it.
  std::unique_ptr<ControlFileLock> lock;
  if (const int status = takeControlFileLock(d, files, outputPath, lockWait, lock);
      status != ExitSuccess) {
    return status;
  }
  std::unique_ptr<Replacement> replacement;
  if (const Status status = files.createReplacement(outputPath, replacement); !status.ok()) {
    return refuseControlFile(d, outputPath, status);
  }
  // With the lock held, no other run on this control file is writing
  // beside it: a run that waited for the lock finds no temporary file of
  // the run before it.
  std::vector<std::string> leftovers;
  replacement->findLeftovers(leftovers);
  warnOfLeftovers(console, outputPath, leftovers);
  // The line end of the old control file, unless an option gives it; the
  // system's for a first control file.
  LineEnd lineEnd = params.lineEnd;
  if (!params.lineEndGiven &&
      !lineEndOfOldFile(*replacement, systemLineEnd(console.textLineEnd()), lineEnd)) {
    tell(d, shownOutput,
         " cannot be read for its line ends; give --line-end=lf or --line-end=crlf. "
         "Aborting...");
    return ExitFailure;
  }
  // The old control file's blocks: their names are kept, and their
  // statements added by hand.
  OldControlFile old;
  try {
    readOldControlFile(oldFileOf(*replacement), old);
  } catch (const IoFailure& failure) {
    tell(d, shownOutput,
         failure.kind == StatusKind::TooLarge
             ? " is larger than " + largestFile() + ", the most a control file may be. Aborting..."
             : std::string(" cannot be read for its areas; nothing was written. Aborting..."));
    return ExitFailure;
  }
  showProgress(d);

  const std::unique_ptr<ConfigurationReader> reading =
      chooseReading(params, config, files, std::move(lists), outputPath);
  int status;
  try {
    status = convert(d, *reading, params, shownInput, shownOutput, *replacement, lineEnd, files,
                     old);
  } catch (const IoFailure& failure) {
    if (failure.kind == StatusKind::Changed) {
      tell(d, shownInput, " changed during the conversion; nothing was written. Aborting...");
      return ExitFailure;
    }
    if (failure.kind == StatusKind::IsConfiguration) {
      tell(d, shownOutput, " is the configuration itself; it would be lost. Aborting...");
      return ExitUsage;
    }
    return reportFailure(d, failure);
  }
  // With --strict, a run that gets here has no warnings; its notes follow
  // "Finished!" as in any run.
  if (status == ExitSuccess) showFindingsAfterRun(console, *reading, params);
  return status;
}

}  // namespace

int reportNotEnoughMemory(Console& console, bool quiet) {
  tell(Dialogue{console, quiet}, "Not enough memory; nothing was written. Aborting...");
  return ExitFailure;
}

int run(int argc, const char* const* argv, FileSystem& files, Console& console,
        std::chrono::milliseconds lockWait) {
  bool quiet = false;
  try {
    const CommandLine params = readCommandLine(argc, argv);
    quiet = params.quiet;
    return runToTheEnd(params, files, console, lockWait);
  } catch (const std::bad_alloc&) {
    // On the way here every file of the run was closed, and the temporary
    // file removed; after "Finished!" the findings catch their own.
    return reportNotEnoughMemory(console, quiet);
  }
}

}  // namespace tarvolin
