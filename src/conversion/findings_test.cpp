// The checks both readings share: one table of mistakes, each checked with
// --check and with --check --native, which must give the same kinds at the
// same lines wherever the value comes from the same line in both.
#include "conversion/findings.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/area_definitions.h"
#include "conversion/configuration_syntax.h"
#include "conversion/finding_text.h"
#include "conversion/group_definitions.h"
#include "platform/files_memory.h"
#include "support/finding_line.h"
#include "support/in_process_run.h"
#include "support/transcript.h"

namespace tarvolin {
namespace {

using Found = std::set<std::string>;

// The findings of `--check` (with `mode` before it, if any) as "LINE kind".
Found findingsOf(const std::vector<std::string>& lines, const std::string& mode) {
  MemoryFileSystem files;
  files.setFile("in.cfg", crlf(lines));
  std::vector<std::string> args = {"--check"};
  if (!mode.empty()) args.push_back(mode);
  args.push_back("in.cfg");
  const InProcessRun run = runInProcess(files, args);
  Found found;
  size_t start = 0;
  const std::string& out = run.console.text;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    start = end == std::string::npos ? out.size() : end + 1;
    if (!parseFindingLine(line, {"in.cfg"})) continue;
    const size_t open = line.rfind(" [");
    found.insert(line.substr(7, line.find(':', 7) - 7) + " " +
                 line.substr(open + 2, line.size() - open - 3));
  }
  return found;
}

const std::string Group = ";Group \"A Normal . Hobbies\" . . The Hobby Board";
const std::string EchoSpec = ";EchoSpec BOOKS A \"Books and reading\" -n";
const std::string Area = "Echoarea BOOKS c:\\msg\\books -$";
const std::string Nul(1, '\0');

TEST(Findings, BothReadingsAgreeOnGroupLinesAndValues) {
  // One past a division's capacity, which leaves no room in the line for
  // the origin's addresses; one past a path's, after a tag of one letter.
  const std::string longDivision = "Normal . " + std::string(DivisionCapacity - 8, 'd');
  const std::string longPath = "c:\\" + std::string(PathCapacity - 2, 'p');
  const std::string longTag(TagCapacity + 1, 'T');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    Found expected;
    // Where the native reading takes the value from another line.
    std::optional<Found> native = std::nullopt;
  } cases[] = {
      {"clean", {Group, EchoSpec, Area}, {}},
      {"division of one word", {";Group \"A Hobbies\" . . Board", EchoSpec, Area},
       {"1 division-text"}},
      {"division without an access class",
       {";Group \"A Members . Hobbies\" . . Board", EchoSpec, Area}, {"1 division-text"}},
      {"division cut", {";Group \"A " + longDivision + "\" . . Board", EchoSpec, Area},
       {"1 cut", "1 long-line", "1 origin-address"}},
      {"division with a NUL", {";Group \"A Normal . Ho" + Nul + "bbies\" . . Board", EchoSpec, Area},
       {"1 cut-sign"}},
      {"origin without addresses", {";Group \"A Normal . Hobbies\" The Hobby Board", EchoSpec, Area},
       {"1 origin-address"}},
      // An origin that says nothing (none, or '. .' alone) gives no Origin
      // line; addresses without a text give one with an empty text.
      {"origin empty", {";Group \"A Normal . Hobbies\"", EchoSpec, Area}, {}},
      {"origin of two dots alone", {";Group \"A Normal . Hobbies\" . .", EchoSpec, Area}, {}},
      {"origin of two dots and a text", {";Group \"A Normal . Hobbies\" . . Board", EchoSpec, Area},
       {}},
      {"origin of addresses without a text",
       {";Group \"A Normal . Hobbies\" 2:5020/828 .", EchoSpec, Area}, {"1 origin-text"}},
      {"origin address too large",
       {";Group \"A Normal . Hobbies\" 2:99999/1 . Board", EchoSpec, Area}, {"1 origin-address"}},
      {"origin with a cut sign", {";Group \"A Normal . Hobbies\" . . 50% off", EchoSpec, Area},
       {"1 cut-sign"}},
      {"path with a cut sign", {Group, EchoSpec, "Echoarea BOOKS c:\\msg\\bo%oks -$"},
       {"3 cut-sign"}},
      {"path with a NUL", {Group, EchoSpec, "Echoarea BOOKS c:\\msg\\bo" + Nul + "oks -$"},
       {"3 cut-sign"}},
      {"path cut", {Group, ";EchoSpec T A \"Books\" -n", "Echoarea T " + longPath + " -$"},
       {"3 cut"}},
      {"description with a cut sign", {Group, ";EchoSpec BOOKS A \"Books; more\" -n", Area},
       {"2 cut-sign"}},
      // The annotated reading takes the tag from the ;EchoSpec line, the
      // mail tool from its statement.
      {"tag with a cut sign",
       {Group, ";EchoSpec BO%OKS A \"Books\" -n", "Echoarea BO%OKS c:\\msg\\books -$"},
       {"2 cut-sign"},
       Found{"3 cut-sign"}},
      {"tag with a NUL",
       {Group, ";EchoSpec BO" + Nul + "OKS A \"Books\" -n", "Echoarea BO" + Nul + "OKS c:\\b -$"},
       {"2 cut-sign"},
       Found{"3 cut-sign"}},
      {"tag cut",
       {Group, ";EchoSpec " + longTag + " A \"Books\" -n", "Echoarea " + longTag + " c:\\b -$"},
       {"2 cut"},
       Found{"3 cut"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findingsOf(c.lines, ""), c.expected);
    EXPECT_EQ(findingsOf(c.lines, "--native"), c.native.value_or(c.expected));
  }
}

// The 10,000th area of a division is named as the 1,000th is ("A1000"):
// both readings say so at its line, once.
TEST(Findings, TheTenThousandthAreaOfADivisionRepeatsAName) {
  std::vector<std::string> lines = {Group};
  for (int i = 1; i <= 10001; ++i) {
    const std::string tag = "T" + std::to_string(i);
    lines.push_back(";EchoSpec " + tag + " A \"Area\" -n");
    lines.push_back("Echoarea " + tag + " c:\\msg\\" + tag + " -$");
  }
  const Found expected = {"20001 repeated-name"};
  EXPECT_EQ(findingsOf(lines, ""), expected);
  EXPECT_EQ(findingsOf(lines, "--native"), expected);
}

// A sign at which the host cuts a value is found wherever it stands, in
// long values and short ones, as the first of the signs.
TEST(Findings, ACutSignIsFoundAnywhereInAValue) {
  std::vector<std::string> texts;
  const FindingSink sink = [&](const Finding& f) { texts.emplace_back(f.text); };
  for (const size_t length :
       {size_t{5}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{40}}) {
    for (size_t at = 0; at < length; ++at) {
      for (const char sign : {'%', ';', '\0'}) {
        std::string value(length, 'v');
        value[at] = sign;
        if (at + 3 < length) value[at + 3] = '%';
        texts.clear();
        checkHostCut(FindingsAt{sink, "in.cfg", 1}, value, "path");
        ASSERT_EQ(texts.size(), 1u) << length << " " << at;
        EXPECT_EQ(texts[0], "path holds " + tarvolin::quoted(std::string(1, sign)) +
                                ": the host cuts it there and keeps " +
                                tarvolin::quoted(std::string(at, 'v')));
      }
    }
    texts.clear();
    checkHostCut(FindingsAt{sink, "in.cfg", 1}, std::string(length, 'v'), "path");
    EXPECT_TRUE(texts.empty());
  }
}

}  // namespace
}  // namespace tarvolin
