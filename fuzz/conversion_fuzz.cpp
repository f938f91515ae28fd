// Fuzz target: the whole conversion, configuration bytes in, control file
// bytes out, with the checks that hold for every configuration: the lines
// and their order, the blocks and their fixed prefixes, the divisions, the
// number of passes over the configuration and the size of the output; and
// the findings: their form, their number, the same ones under --check, and
// the totals of their summary, which count the blocks and divisions
// written.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/area_definitions.h"
#include "conversion/finding_kinds.h"
#include "conversion/configuration_line.h"
#include "conversion/group_definitions.h"
#include "conversion/host_syntax.h"
#include "conversion/run_sequence.h"
#include "conversion/version.h"
#include "platform/files_faults.h"
#include "platform/files_memory.h"
#include "support/recording_console.h"
#include "support/finding_line.h"
#include "support/in_process_run.h"
#include "support/reference_reader.h"

namespace {

using tarvolin::ExitFailure;
using tarvolin::ExitSuccess;

void check(bool ok) {
  if (!ok) std::abort();
}

const std::string InputName = "in.cfg";
const std::string OutputName = "msgarea.ctl";

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view Header = tarvolin::HeaderComment;
constexpr std::string_view DivisionBegin = tarvolin::DivisionBeginWord;
constexpr std::string_view DivisionEnd = tarvolin::DivisionEndLine;
constexpr std::string_view AreaHead = tarvolin::AreaBeginWord;
constexpr std::string_view AreaEnd = tarvolin::AreaEndLine;
// The Style lines of a Squish base, for an echo area and for a local one.
const std::string EchoStyle = std::string(tarvolin::StylePrefix) +
                              std::string(tarvolin::SquishBase) +
                              std::string(tarvolin::EchoStyleWords);
const std::string LocalStyle = std::string(tarvolin::StylePrefix) +
                               std::string(tarvolin::SquishBase) +
                               std::string(tarvolin::LocalStyleWords);

// The attribute lines of a block after its head: prefix and the most
// characters its value can have.
constexpr struct {
  std::string_view prefix;
  size_t most;
} Attributes[] = {
    {tarvolin::AcsPrefix, tarvolin::AccessClassCapacity},
    {tarvolin::DescPrefix, tarvolin::DescriptionCapacity},
    {tarvolin::PathPrefix, tarvolin::PathCapacity},
    {tarvolin::OriginPrefix, tarvolin::LineCapacity},
    {tarvolin::TagPrefix, tarvolin::TagCapacity},
};

// The findings of a run or of --check, cut into their parts.
struct FindingLines {
  std::string_view findings;  // the finding lines, each ending in LF
  size_t count = 0;
  size_t noteCount = 0;    // of them, the notes
  std::string_view notes;  // the summary's lines after them
  // The totals that the last of them gives.
  std::optional<SummaryTotals> totals;
};

// Checks findings against the form `config:line: warning: text [kind]`
// (note: for a kind of that severity), in line order, for lines that exist,
// with a kind that exists, each line ending in LF; then the summary's note
// lines, the last of which gives the totals. A run without findings writes
// no summary.
FindingLines checkFindings(std::string_view text, size_t lines) {
  const std::string note = InputName + ": note: ";
  FindingLines f;
  uint64_t previous = 1;
  size_t at = 0;
  while (at < text.size() && !startsWith(text.substr(at), note)) {
    const size_t end = text.find('\n', at);
    check(end != std::string_view::npos);
    const std::optional<FindingLine> found = parseFindingLine(text.substr(at, end - at), {InputName});
    check(found.has_value());
    const uint64_t number = found->line;
    check(number >= previous && number <= std::max<size_t>(lines, 1));
    previous = number;
    ++f.count;
    f.noteCount += found->note;
    at = end + 1;
  }
  f.findings = text.substr(0, at);
  f.notes = text.substr(at);
  if (f.notes.empty()) {
    check(f.count == 0);
    return f;
  }
  check(f.notes.ends_with("\n"));
  std::string_view lastNote;
  for (size_t n = 0; n < f.notes.size();) {
    const size_t end = f.notes.find('\n', n);
    lastNote = f.notes.substr(n, end - n);
    check(startsWith(lastNote, note));
    n = end + 1;
  }
  f.totals = parseSummaryTotals(lastNote, InputName);
  check(f.totals.has_value());
  return f;
}

// The longest area block: its head with the longest name, every value at
// its capacity after its prefix, the longest Style line, the end line, and
// nine line ends.
constexpr size_t MostBlockBytes =
    (AreaHead.size() + 5) + std::size(Attributes) * (sizeof tarvolin::AcsPrefix - 1) +
    tarvolin::AccessClassCapacity + tarvolin::DescriptionCapacity + tarvolin::PathCapacity +
    tarvolin::LineCapacity + tarvolin::TagCapacity + (sizeof tarvolin::StylePrefix - 1 + tarvolin::SquishBase.size() +
     tarvolin::LocalStyleWords.size() + 1 + tarvolin::ReadOnlyWord.size()) + AreaEnd.size() +
    9 * 2;

// The files in memory, and the wrapper through which the runs reach them,
// with the openings of the configuration counted, and the passes over it
// after the first: each starts it again at its first byte. The log of calls
// stays off, since it keeps every temporary file's name.
struct CountingFiles {
  tarvolin::MemoryFileSystem memory;
  tarvolin::FaultInjectingFileSystem seam{memory};
  size_t configOpens = 0;
  size_t configRewinds = 0;

  CountingFiles() {
    seam.setLogging(false);
    seam.onCall([this](std::string_view operation, std::string_view path) {
      if (path != InputName) return;
      configOpens += operation == "openForReading";
      configRewinds += operation == "rewind";
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file system for all inputs; each run leaves in it only the two
  // files, which the next input replaces.
  static CountingFiles& files = *new CountingFiles;
  files.memory.setFile(InputName, std::string(reinterpret_cast<const char*>(data), size));
  // A control file of an earlier run with no area: nothing of it is kept
  // beside the new one, and it gives no names.
  const std::string previous = ";  Created by Tarvolin 0.1, the previous control file\r\n";
  files.memory.setFile(OutputName, previous);
  files.configOpens = 0;
  files.configRewinds = 0;
  RecordingConsole console;
  const int status = runInProcess(files.seam, console, {InputName, OutputName});
  // A run leaves no temporary file beside the control file.
  check(files.memory.paths().size() == 2);
  const size_t configOpens = files.configOpens;
  const size_t configRewinds = files.configRewinds;

  // The groups and the lines that may be area lines, from the reference
  // reader: the configuration as the converter sees it, its lines of at
  // most LineCapacity characters up to its end or its end mark. A group's letter is
  // the ninth character of its line.
  std::vector<std::string> letters;
  size_t areaLines = 0;
  ReferenceReader reader{data, size};
  char value[tarvolin::LineCapacity];
  size_t configLines = 0;
  while (!referenceAtEnd(reader)) {
    ++configLines;
    const std::string_view line(value, referenceReadLine(reader, sizeof value, value));
    if (startsWith(line, ";Group")) letters.emplace_back(line.size() >= 9 ? line.substr(8, 1) : "");
    areaLines += line.find("Echoarea") != std::string_view::npos;
  }
  const size_t groups = letters.size();
  const std::string out = files.memory.fileContents(OutputName).value_or("");
  const std::string& dialogue = console.text;
  // A successful run keeps the old file's CR LF, and says so first.
  const std::string keptCrLf = OutputName + std::string(tarvolin::KeptCrLfNote) + "\n";
  const std::string errors = status == ExitSuccess && console.errors.starts_with(keptCrLf)
                                 ? console.errors.substr(keptCrLf.size())
                                 : console.errors;

  // --check reads the same configuration twice, once for the groups and
  // the findings' survey and once for the findings (without a group, once
  // more for EchoArea statements, to point to --native), lists every
  // finding and then a summary, and never touches the control file.
  files.configOpens = 0;
  files.configRewinds = 0;
  RecordingConsole checkConsole;
  const int checkStatus = runInProcess(files.seam, checkConsole, {"--check", InputName});
  check(files.configOpens == 1 && files.configRewinds == (groups == 0 ? 2u : 1u));
  check(files.memory.fileContents(OutputName) == out);
  // The line with the number of findings ends what --check writes.
  const std::string_view checkText = checkConsole.text;
  check(checkText.ends_with("\n"));
  const size_t totalAt = checkText.rfind('\n', checkText.size() - 2) + 1;
  const FindingLines listed = checkFindings(checkText.substr(0, totalAt), configLines);
  const size_t listedCount = listed.count;
  // Warnings and notes are counted apart; only warnings fail --check.
  const size_t warnings = listedCount - listed.noteCount;
  std::string counts = listedCount == 0
                           ? "No warnings"
                           : std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (listed.noteCount > 0) {
    counts +=
        ", " + std::to_string(listed.noteCount) + (listed.noteCount == 1 ? " note" : " notes");
  }
  check(checkText.substr(totalAt) == counts + " in " + InputName + "\n");
  check(checkStatus == (warnings == 0 ? ExitSuccess : ExitFailure));

  // --check always ends its findings with their summary.
  check(listed.totals && listed.totals->wouldBe);

  // A run that stops keeps the old control file, and the summary of --check
  // counts nothing written.
  if (groups == 0 || groups > tarvolin::MaxGroups) {
    check(status == ExitFailure);
    check(out == previous);
    check(errors.empty() && listedCount > 0);
    check(listed.totals->areas == 0 && listed.totals->divisions == 0);
    return 0;
  }
  check(status == ExitSuccess);
  check(dialogue.ends_with("Finished!\r\n"));
  check(console.errors.starts_with(keptCrLf));
  // The configuration is opened once: one pass for the groups and the
  // findings' survey, then one per group (at most 21 in all), and one for
  // the findings, each from its first byte.
  check(configOpens == 1 && configRewinds == groups + 1);
  // The run shows the first of the findings that --check lists, at most
  // MaxShownFindings, and says so when there are more; a clean run writes
  // nothing on standard error.
  const FindingLines shown = checkFindings(errors, configLines);
  check(shown.count == std::min<size_t>(listedCount, tarvolin::MaxShownFindings));
  check(listed.findings.substr(0, shown.findings.size()) == shown.findings);
  check(listedCount > 0 || errors.empty());
  check((listedCount > tarvolin::MaxShownFindings) ==
        (shown.notes.find(" are not shown; tarvolin --check ") != std::string_view::npos));

  // Every line ends in CR LF, and no line holds a CR or LF of its own.
  const std::string_view text = out;
  size_t at = 0;
  auto next = [&]() -> std::string_view {
    const size_t end = text.find("\r\n", at);
    check(end != std::string_view::npos);
    const std::string_view line = text.substr(at, end - at);
    check(line.find_first_of("\r\n") == std::string_view::npos);
    at = end + 2;
    return line;
  };
  auto following = [&]() { return text.substr(at); };
  check(next() == Header);
  check(next().empty());
  check(startsWith(next(), DivisionBegin));
  check(next().empty());
  size_t divisions = 1;
  size_t blocks = 0;
  for (size_t pass = 0; pass < groups; ++pass) {
    // The blocks of the pass, numbered from 1 after the group's letter.
    for (int number = 1; startsWith(following(), AreaHead); ++number) {
      const std::string name = (letters[pass] + std::to_string(number)).substr(0, 5);
      const std::string_view head = next();
      check(head.substr(AreaHead.size()) == name);
      for (const auto& a : Attributes) {
        // An origin that says nothing gives no Origin line; one that is
        // written says something.
        const bool origin = a.prefix == std::string_view(tarvolin::OriginPrefix);
        if (origin && !startsWith(following(), a.prefix)) continue;
        const std::string_view line = next();
        check(startsWith(line, a.prefix) && line.size() - a.prefix.size() <= a.most);
        check(!origin || !tarvolin::originSaysNothing(line.substr(a.prefix.size())));
      }
      // Local and read-only each at most once, local first.
      const std::string_view style = next();
      const std::string readOnly(tarvolin::ReadOnlyWord);
      check(style == EchoStyle || style == EchoStyle + readOnly || style == LocalStyle ||
            style == LocalStyle + " " + readOnly);
      check(next() == AreaEnd);
      check(next().empty());
      ++blocks;
    }
    check(next() == DivisionEnd);
    check(next().empty());
    // The next division opens when the next slot is filled and has a letter.
    if (pass + 1 < groups && !letters[pass + 1].empty()) {
      check(startsWith(next(), DivisionBegin));
      check(next().empty());
      ++divisions;
    }
  }
  check(at == text.size());
  // The summary counts the blocks and the divisions written: under --check
  // and, when there are findings, after the run.
  check(listed.totals->divisions == divisions);
  check(listed.totals->areas == blocks);
  if (shown.count > 0) {
    check(shown.totals && !shown.totals->wouldBe && shown.totals->areas == listed.totals->areas &&
          shown.totals->divisions == divisions && shown.totals->leftOut == listed.totals->leftOut);
  }
  // Each area line is written at most once per pass.
  check(blocks <= areaLines * groups);
  check(out.size() <= 200 + (tarvolin::MaxGroups + 1) * 120 + blocks * MostBlockBytes);
  return 0;
}
