// Fuzz target: the whole conversion, configuration bytes in, control file
// bytes out, with the checks that hold for every configuration: the lines
// and their order, the blocks and their fixed prefixes, the divisions, the
// number of passes over the configuration and the size of the output; and
// the findings: their form, their number, and the same ones under --check.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "platform/file_services.h"
#include "support/reference_reader.h"
#include "support/console_fake.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string Directory;
std::string InputName;
std::string OutputName;
int ConfigOpens = 0;

// Counts the openings of the configuration: one per pass over it.
int countingOpen(const char* path, int flags, mode_t mode) {
  if (InputName == path) ++ConfigOpens;
  return SystemFiles.open(path, flags, mode);
}

// What reaches the disk is not what is checked here; skipping the wait
// keeps the runs fast.
int noFsync(int) { return 0; }

void setUp() {
  char pattern[] = "/tmp/tarvolin-fuzz-XXXXXX";
  check(mkdtemp(pattern) != nullptr);
  Directory = pattern;
  InputName = Directory + "/in.cfg";
  OutputName = Directory + "/msgarea.ctl";
  std::atexit([] { std::filesystem::remove_all(Directory); });
  Files.open = countingOpen;
  Files.fsync = noFsync;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  check(static_cast<bool>(out));
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t entriesInDirectory() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Directory)) ++n;
  return n;
}

// The configuration as the converter sees it: its lines of at most 95
// characters, up to its end or its end mark.
std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
  ReferenceReader r{data, size};
  std::vector<std::string> lines;
  char value[95];
  while (!referenceAtEnd(r)) lines.emplace_back(value, referenceReadLine(r, sizeof value, value));
  return lines;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

const std::string Header = ";  Created by Tarvolin 0.3";
const std::string DivisionBegin = "MsgDivisionBegin ";
const std::string DivisionEnd = "MsgDivisionEnd";
const std::string AreaHead = "MsgArea ";
const std::string AreaEnd = "End MsgArea";
const std::string EchoStyle = "        Style           Squish Pub Echo ";
const std::string LocalStyle = "        Style           Squish Pub ";

// The attribute lines of a block after its head: prefix and the most
// characters its value can have.
const struct {
  std::string prefix;
  size_t most;
} Attributes[] = {
    {"        ACS             ", 10}, {"        Desc            ", 80},
    {"        Path            ", 80}, {"        Origin          ", 95},
    {"        Tag             ", 30},
};

// Checks the findings that a run wrote on standard error against the form
// `config:line: warning: text`, in line order, for lines that exist, and at
// most MaxShownFindings of them before the line that says how many more.
// Gives the finding lines.
std::string checkFindings(const std::string& errors, size_t lines) {
  const std::string head = InputName + ":";
  uint64_t previous = 1;
  size_t count = 0;
  for (size_t at = 0; at < errors.size();) {
    const size_t end = errors.find("\r\n", at);
    check(end != std::string::npos);
    const std::string line = errors.substr(at, end - at);
    check(startsWith(line, head));
    if (startsWith(line.substr(head.size()), " note: ")) {
      check(count == MaxShownFindings && end + 2 == errors.size());
      return errors.substr(0, at);
    }
    char* after = nullptr;
    const uint64_t number = std::strtoull(line.c_str() + head.size(), &after, 10);
    check(number >= previous && number <= lines);
    check(std::string(after).rfind(": warning: ", 0) == 0);
    previous = number;
    ++count;
    at = end + 2;
  }
  check(count <= MaxShownFindings);
  return errors;
}

// The longest area block: every value at its capacity, the line ends, and
// the extra style words, which never pass 16 characters.
constexpr size_t MostBlockBytes = (8 + 5) + 5 * 24 + 10 + 80 + 80 + 95 + 30 + (40 + 16) +
                                  11 + 9 * 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;

  writeBytes(InputName, data, size);
  const std::string previous = "previous control file\r\n";
  writeBytes(OutputName, reinterpret_cast<const uint8_t*>(previous.data()), previous.size());
  ConfigOpens = 0;
  resetConsoleFake();
  const char* argv[] = {"tarvolin", InputName.c_str(), OutputName.c_str()};
  const int status = RunSequence(3, argv);
  // A run leaves no temporary file beside the control file.
  check(entriesInDirectory() == 2);

  // The groups and the lines that may be area lines, from the reference
  // reader. A group's letter is the ninth character of its line.
  std::vector<std::string> letters;
  size_t areaLines = 0;
  const std::vector<std::string> configLines = linesOf(data, size);
  for (const std::string& line : configLines) {
    if (startsWith(line, ";Group")) letters.push_back(line.size() >= 9 ? line.substr(8, 1) : "");
    areaLines += line.find("Echoarea") != std::string::npos;
  }
  const size_t groups = letters.size();
  const std::string out = readBytes(OutputName);
  const std::string console = ConsoleText;
  const std::string errors = ConsoleErrors;
  const int runOpens = ConfigOpens;

  // --check reads the same configuration twice, for the groups and for the
  // findings, lists every finding and then a summary, and never touches the
  // control file.
  resetConsoleFake();
  ConfigOpens = 0;
  const char* checkArgv[] = {"tarvolin", "--check", InputName.c_str()};
  const int checkStatus = RunSequence(3, checkArgv);
  check(ConfigOpens == 2);
  check(readBytes(OutputName) == out);
  size_t listedCount = 0;
  size_t summaryAt = 0;
  for (size_t at = ConsoleText.find("\r\n"); at != std::string::npos; at = ConsoleText.find("\r\n", at + 2)) {
    if (at + 2 == ConsoleText.size()) break;
    ++listedCount;
    summaryAt = at + 2;
  }
  const std::string listed = ConsoleText.substr(0, summaryAt);
  const std::string summary = ConsoleText.substr(summaryAt);
  check(summary == (listedCount == 0 ? "No warnings in " + InputName + "\r\n"
                                     : std::to_string(listedCount) +
                                           (listedCount == 1 ? " warning in " : " warnings in ") +
                                           InputName + "\r\n"));
  check(checkStatus == (listedCount == 0 ? ExitSuccess : ExitFailure));

  if (groups > 20) {
    check(status == ExitFailure);
    check(out == previous);
    check(errors.empty() && listedCount > 0);
    return 0;
  }
  check(status == ExitSuccess);
  check(console.size() >= 11 && console.substr(console.size() - 11) == "Finished!\r\n");
  // One pass for the groups, one per group (at most 21 in all), and one for
  // the findings.
  check(static_cast<size_t>(runOpens) == groups + 2);
  // The run shows the first of the findings that --check lists, and says so
  // when there are more.
  const std::string shown = checkFindings(errors, configLines.size());
  check(listed.compare(0, shown.size(), shown) == 0);
  check(shown.size() == listed.size() ? shown == errors : shown.size() < errors.size());

  // Every line ends in CR LF, and no line holds a CR or LF of its own.
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find("\r\n", at);
    check(end != std::string::npos);
    lines.push_back(out.substr(at, end - at));
    check(lines.back().find_first_of("\r\n") == std::string::npos);
    at = end + 2;
  }

  size_t i = 0;
  auto next = [&]() -> const std::string& {
    check(i < lines.size());
    return lines[i++];
  };
  check(next() == Header);
  check(next().empty());
  check(startsWith(next(), DivisionBegin));
  check(next().empty());
  size_t blocks = 0;
  for (size_t pass = 0; pass < groups; ++pass) {
    // The blocks of the pass, numbered from 1 after the group's letter.
    for (int number = 1; i < lines.size() && startsWith(lines[i], AreaHead); ++number) {
      const std::string name = (letters[pass] + std::to_string(number)).substr(0, 5);
      check(next() == AreaHead + name);
      for (const auto& a : Attributes) {
        const std::string& line = next();
        check(startsWith(line, a.prefix) && line.size() - a.prefix.size() <= a.most);
      }
      const std::string& style = next();
      check((startsWith(style, EchoStyle) && style.size() <= EchoStyle.size() + 16) ||
            (startsWith(style, LocalStyle) && style.size() <= LocalStyle.size() + 16));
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
    }
  }
  check(i == lines.size());
  // Each area line is written at most once per pass.
  check(blocks <= areaLines * groups);
  check(out.size() <= 200 + 21 * 120 + blocks * MostBlockBytes);
  return 0;
}
