// Fuzz target: the whole conversion, configuration bytes in, control file
// bytes out, with the checks that hold for every configuration: the lines
// and their order, the blocks and their fixed prefixes, the divisions, the
// number of passes over the configuration and the size of the output.
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "conversion/version.h"
#include "platform/files_memory.h"
#include "support/console_fake.h"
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

const std::string Header(tarvolin::HeaderComment);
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

// The longest area block: every value at its capacity, the line ends, and
// the extra style words, which never pass 16 characters.
constexpr size_t MostBlockBytes = (8 + 5) + 5 * 24 + 10 + 80 + 80 + 95 + 30 + (40 + 16) +
                                  11 + 9 * 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file system for all inputs; each run leaves in it only the two
  // files, which the next input replaces.
  static tarvolin::MemoryFileSystem& files = *new tarvolin::MemoryFileSystem;
  files.setFile(InputName, std::string(reinterpret_cast<const char*>(data), size));
  const std::string previous = "previous control file\r\n";
  files.setFile(OutputName, previous);
  files.clearCalls();
  const int status = runInProcess(files, {InputName, OutputName});
  // A run leaves no temporary file beside the control file.
  check(files.paths().size() == 2);
  size_t configOpens = 0;
  for (const tarvolin::MemoryCall& call : files.calls()) {
    configOpens += call.operation == "openForReading" && call.path == InputName;
  }

  // The groups and the lines that may be area lines, from the reference
  // reader. A group's letter is the ninth character of its line.
  std::vector<std::string> letters;
  size_t areaLines = 0;
  for (const std::string& line : linesOf(data, size)) {
    if (startsWith(line, ";Group")) letters.push_back(line.size() >= 9 ? line.substr(8, 1) : "");
    areaLines += line.find("Echoarea") != std::string::npos;
  }
  const size_t groups = letters.size();
  const std::string out = files.fileContents(OutputName).value_or("");
  if (groups > 20) {
    check(status == ExitFailure);
    check(out == previous);
    return 0;
  }
  check(status == ExitSuccess);
  check(ConsoleText.size() >= 11 && ConsoleText.substr(ConsoleText.size() - 11) == "Finished!\r\n");
  // One pass for the groups and one per group: at most 21.
  check(configOpens == groups + 1);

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
