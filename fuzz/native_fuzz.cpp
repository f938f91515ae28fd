// Fuzz target: the native conversion (--native) on files in memory. The
// input holds up to three files, parted by the two bytes 0 and 255: the
// configuration in.cfg, then a.cfg and sub/b.cfg, which it may include. The
// checks hold for every configuration: the control file's lines, blocks and
// divisions; each tag written once; every file opened once and read from its
// start once per pass; the findings' form and places, the same findings
// under --check, and the totals of their summary, which count the blocks
// and divisions written; and a run that stops at an Include keeps the old
// control file and leaves nothing behind.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/native_areas.h"
#include "conversion/run_sequence.h"
#include "conversion/version.h"
#include "platform/files_faults.h"
#include "platform/files_memory.h"
#include "conversion/area_definitions.h"
#include "conversion/configuration_line.h"
#include "conversion/finding_kinds.h"
#include "conversion/host_syntax.h"
#include "support/recording_console.h"
#include "support/finding_line.h"
#include "support/in_process_run.h"

namespace {

using tarvolin::ExitFailure;
using tarvolin::ExitSuccess;
using tarvolin::ExitUsage;

void check(bool ok) {
  if (!ok) std::abort();
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view Separator{"\x00\xff", 2};
const std::string Names[] = {"in.cfg", "a.cfg", "sub/b.cfg"};
const std::string OutputName = "msgarea.ctl";

constexpr std::string_view Header = tarvolin::HeaderComment;
constexpr std::string_view DivisionBegin = tarvolin::DivisionBeginWord;
constexpr std::string_view AreaHead = tarvolin::AreaBeginWord;
constexpr std::string_view StylePrefix = tarvolin::StylePrefix;
constexpr std::string_view TagPrefix = tarvolin::TagPrefix;

// The attribute lines of a block after its head, up to its Style line:
// prefix and the most characters its value can have.
constexpr struct {
  std::string_view prefix;
  size_t most;
} Attributes[] = {
    {tarvolin::AcsPrefix, tarvolin::AccessClassCapacity},
    {tarvolin::DescPrefix, tarvolin::DescriptionCapacity},
    {tarvolin::PathPrefix, tarvolin::PathCapacity},
    // An address of the area's own, a blank, and the division's origin
    // after its first word.
    {tarvolin::OriginPrefix, tarvolin::AddressCapacity + 1 + tarvolin::LineCapacity},
    {TagPrefix, tarvolin::TagCapacity},
};

// The Style lines a native run writes: the base's kind, Pub, Echo for an
// echo area, ReadOnly for a read-only one.
bool isNativeStyle(std::string_view value) {
  const std::string readOnly(tarvolin::ReadOnlyWord);
  for (const std::string_view base : {tarvolin::SquishBase, tarvolin::MsgBase}) {
    const std::string echo = std::string(base) + std::string(tarvolin::EchoStyleWords);
    const std::string local = std::string(base) + std::string(tarvolin::LocalStyleWords);
    if (value == echo || value == echo + readOnly || value == local ||
        value == local + " " + readOnly) {
      return true;
    }
  }
  return false;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string loweredText(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = lowered(c);
  return l;
}

// The number of lines of a file, as the line reader counts them: line ends
// are CR LF, CR or LF, and a Ctrl-Z ends the text. An upper bound is enough.
size_t linesOf(std::string_view bytes) {
  size_t lines = 1;
  for (const char c : bytes) lines += c == '\r' || c == '\n';
  return lines;
}

// The files in memory, and the wrapper through which the runs reach them,
// with the openings and the rewinds of each file counted. The log of calls
// stays off, since it keeps every temporary file's name.
struct CountingFiles {
  tarvolin::MemoryFileSystem memory;
  tarvolin::FaultInjectingFileSystem seam{memory};
  size_t opens[3] = {};
  size_t rewinds[3] = {};

  CountingFiles() {
    seam.setLogging(false);
    seam.onCall([this](std::string_view operation, std::string_view path) {
      for (size_t i = 0; i < 3; ++i) {
        if (path != Names[i]) continue;
        opens[i] += operation == "openForReading";
        rewinds[i] += operation == "rewind";
      }
    });
  }
  void clearCounts() {
    for (size_t i = 0; i < 3; ++i) opens[i] = rewinds[i] = 0;
  }
};

// The finding lines at the start of a text: how many, and their bytes; and
// the totals that the summary after them gives.
struct FindingLines {
  size_t count = 0;
  size_t notes = 0;  // of them, the notes
  size_t bytes = 0;
  std::optional<SummaryTotals> totals;
};

// Checks each finding line `file:line: warning: text [kind]` (note: for a
// kind of that severity; ended by LF)
// at the start of `text`: a file of the input, a line that the file has, a
// kind that exists. The summary's note lines may follow, every one of them;
// the last gives the totals.
FindingLines checkFindings(std::string_view text, const std::vector<std::string>& files) {
  const std::string note = Names[0] + ": note: ";
  FindingLines found;
  size_t at = 0;
  while (at < text.size() && !startsWith(text.substr(at), note)) {
    const size_t end = text.find('\n', at);
    check(end != std::string_view::npos);
    const std::optional<FindingLine> line = parseFindingLine(text.substr(at, end - at), {std::begin(Names), std::end(Names)});
    check(line.has_value());
    at = end + 1;
    size_t file = 0;
    while (file < files.size() && Names[file] != line->file) ++file;
    check(file < files.size() && line->line <= linesOf(files[file]));
    found.count += 1;
    found.notes += line->note;
    found.bytes = at;
  }
  std::string_view lastNote;
  for (size_t n = at; n < text.size();) {
    check(startsWith(text.substr(n), note));
    const size_t end = text.find('\n', n);
    check(end != std::string_view::npos);
    lastNote = text.substr(n, end - n);
    n = end + 1;
  }
  if (!lastNote.empty()) {
    found.totals = parseSummaryTotals(lastNote, Names[0]);
    check(found.totals.has_value());
  }
  return found;
}

}  // namespace

// Every pass finds each line's kind of statement with less work than the
// whole cutting of the line: both must agree.
void checkKindsOfLines(std::string_view file) {
  while (!file.empty()) {
    const size_t end = std::min(file.find_first_of("\r\n"), file.size());
    const std::string_view line = file.substr(0, end);
    check(tarvolin::statementKindOf(line) == tarvolin::parseStatement(line).kind);
    file.remove_prefix(std::min(end + 1, file.size()));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CountingFiles& fs = *new CountingFiles;
  // The files of the input; each run leaves only them and the control file.
  std::vector<std::string> files;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i < 3; ++i) {
    const size_t cut = i < 2 ? input.find(Separator) : std::string_view::npos;
    files.emplace_back(input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + Separator.size());
  }
  for (size_t i = 0; i < 3; ++i) {
    if (i < files.size()) {
      fs.memory.setFile(Names[i], files[i]);
    } else {
      fs.memory.removeFile(Names[i]);
    }
  }
  for (const std::string& file : files) checkKindsOfLines(file);
  // A control file of an earlier run with no area: nothing of it is kept
  // beside the new one, and it gives no names.
  const std::string previous = ";  Created by Tarvolin 0.1, the previous control file\r\n";
  fs.memory.setFile(OutputName, previous);
  const std::vector<std::string> paths = fs.memory.paths();

  fs.clearCounts();
  RecordingConsole runConsole;
  const int status = runInProcess(fs.seam, runConsole, {"--native", Names[0], OutputName});
  const std::string out = fs.memory.fileContents(OutputName).value_or("");
  const std::string& console = runConsole.text;
  // A successful run keeps the old file's CR LF, and says so first.
  const std::string keptCrLf = OutputName + std::string(tarvolin::KeptCrLfNote) + "\n";
  const std::string errors = status == ExitSuccess && runConsole.errors.starts_with(keptCrLf)
                                 ? runConsole.errors.substr(keptCrLf.size())
                                 : runConsole.errors;
  // Nothing is left beside the control file, and every file is opened once
  // at most.
  check(fs.memory.paths() == paths);
  for (size_t i = 0; i < 3; ++i) check(fs.opens[i] <= 1);
  check(fs.opens[0] == 1);
  size_t rewinds[3];
  for (size_t i = 0; i < 3; ++i) rewinds[i] = fs.rewinds[i];

  // --check lists what the run shows, and more when the run stops at 100;
  // it never touches the control file.
  RecordingConsole checkConsole;
  const int checkStatus = runInProcess(fs.seam, checkConsole, {"--check", "--native", Names[0]});
  check(fs.memory.fileContents(OutputName) == out);

  if (status == ExitUsage) {
    // An Include of the control file itself is refused before anything is
    // written: the old control file stays.
    check(startsWith(console.substr(console.rfind("\r\n", console.size() - 3) + 2),
                     OutputName + " is included by the configuration ("));
    check(console.ends_with("); it would be lost. Aborting...\r\n"));
    check(out == previous && errors.empty());
    return 0;
  }
  if (status == ExitFailure) {
    // Only an Include, or nothing to write, can stop a native run: the old
    // control file stays.
    check(console.ends_with(" nothing was written. Aborting...\r\n"));
    check(out == previous && errors.empty());
    if (console.find(": included file ") != std::string::npos) {
      check(checkStatus == ExitFailure &&
            checkConsole.errors.find(": included file ") != std::string::npos);
    }
    return 0;
  }
  check(status == ExitSuccess);
  check(console.ends_with("Finished!\r\n"));
  check(runConsole.errors.starts_with(keptCrLf));
  // The run shows the first findings that --check lists, then its summary;
  // --check ends with the line that counts them.
  const std::string_view checked = checkConsole.text;
  check(checked.ends_with("\n"));
  const size_t totalAt = checked.rfind('\n', checked.size() - 2) + 1;
  const FindingLines shown = checkFindings(errors, files);
  const FindingLines all = checkFindings(checked.substr(0, totalAt), files);
  check(checked.substr(0, shown.bytes) == std::string_view(errors).substr(0, shown.bytes));
  check(shown.count == std::min<size_t>(all.count, tarvolin::MaxShownFindings));
  check(all.count > 0 || errors.empty());
  // Warnings and notes are counted apart; only warnings fail --check.
  const size_t warnings = all.count - all.notes;
  std::string counts = all.count == 0
                           ? "No warnings"
                           : std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  if (all.notes > 0) {
    counts += ", " + std::to_string(all.notes) + (all.notes == 1 ? " note" : " notes");
  }
  check(checked.substr(totalAt) == counts + " in " + Names[0] + "\n");
  check(checkStatus == (warnings == 0 ? ExitSuccess : ExitFailure));

  // The control file: the header, then whole divisions of whole blocks.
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
  check(next() == Header);
  check(next().empty());
  std::set<char> letters;
  std::set<std::string> tags;
  size_t divisions = 0;
  size_t blocks = 0;
  while (at < text.size()) {
    const std::string_view begin = next();
    check(startsWith(begin, DivisionBegin) && begin.size() > DivisionBegin.size());
    const char letter = begin[DivisionBegin.size()];
    check(letters.insert(lowered(letter)).second);
    check(lowered(letter) >= 'a' && lowered(letter) <= 'z');
    ++divisions;
    check(next().empty());
    for (int number = 1; startsWith(text.substr(at), AreaHead); ++number) {
      const std::string name = (std::string(1, letter) + std::to_string(number)).substr(0, 5);
      check(next().substr(AreaHead.size()) == name);
      for (const auto& a : Attributes) {
        // An origin that says nothing gives no Origin line; one that is
        // written says something.
        const bool origin = a.prefix == std::string_view(tarvolin::OriginPrefix);
        if (origin && !startsWith(text.substr(at), a.prefix)) continue;
        const std::string_view line = next();
        check(startsWith(line, a.prefix) && line.size() - a.prefix.size() <= a.most);
        check(!origin || !tarvolin::originSaysNothing(line.substr(a.prefix.size())));
        // A tag shorter than its capacity is whole: each is written once.
        const std::string_view value = line.substr(a.prefix.size());
        if (a.prefix == TagPrefix && value.size() < a.most) {
          check(!value.empty() && tags.insert(loweredText(value)).second);
        }
      }
      const std::string_view style = next();
      check(startsWith(style, StylePrefix) && isNativeStyle(style.substr(StylePrefix.size())));
      check(next() == tarvolin::AreaEndLine);
      check(next().empty());
      ++blocks;
    }
    check(next() == tarvolin::DivisionEndLine);
    check(next().empty());
  }
  // The configuration is read from its start once for the divisions, once
  // per division and once for the findings; so is each included file, at
  // most.
  check(divisions <= 26);
  check(rewinds[0] == divisions + 2);
  for (size_t i = 1; i < 3; ++i) check(rewinds[i] <= divisions + 2);
  // The summary counts the blocks and the divisions written: under --check
  // always, after the run when there are findings, and both alike.
  check(all.totals && all.totals->wouldBe && all.totals->areas == blocks &&
        all.totals->divisions == divisions);
  check((shown.count > 0) == shown.totals.has_value());
  if (shown.totals) {
    check(!shown.totals->wouldBe && shown.totals->areas == blocks &&
          shown.totals->divisions == divisions && shown.totals->leftOut == all.totals->leftOut);
  }
  return 0;
}
