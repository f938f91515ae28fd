// The native reading: statements cut into words as the mail tool cuts them,
// and small configurations read through their included files into the
// areas the mail tool keeps on this system, with the findings of each.
#include "conversion/native_areas.h"

#include <gtest/gtest.h>

#include <map>

#include <string>
#include <utility>
#include <vector>

#include "platform/files_memory.h"

namespace tarvolin {
namespace {

// A statement in one line: its kind, [tag] [path], and its marks.
std::string summary(const Statement& s) {
  static const char* const kinds[] = {"none", "echo",    "local",  "net",
                                      "bad",  "dupe",    "include", "address"};
  std::string r = kinds[static_cast<int>(s.kind)];
  if (s.kind == StatementKind::None) return r;
  r += " [" + std::string(s.tag) + "] [" + std::string(s.path) + "]";
  if (s.passThrough) r += " pass";
  if (s.squishBase) r += " squish";
  if (s.group != 0) r += std::string(" g=") + s.group;
  if (!s.badGroup.empty()) r += " bad=" + std::string(s.badGroup);
  if (s.hasDescription) r += " n=" + std::string(s.description);
  if (s.unclosedQuote) r += " unclosed";
  if (s.primaryAddress) r += " p=" + addressText(*s.primaryAddress);
  if (!s.badPrimary.empty()) r += " badp=" + std::string(s.badPrimary);
  return r;
}

TEST(NativeStatement, WordsAndOptionsTable) {
  const struct {
    std::string line;
    std::string expected;
  } cases[] = {
      {"EchoArea BOOKS c:\\msg\\books -$", "echo [BOOKS] [c:\\msg\\books] squish"},
      // Capitals, tabs, backspaces and blanks before the keyword.
      {"  ECHOAREA\tbooks\t\t/msg/books\b-$d7", "echo [books] [/msg/books] squish"},
      {"echoarea a b /$", "echo [a] [b] squish"},
      // The base's kind: the last of -$... and -f counts; other -$ options
      // make no base.
      {"EchoArea A p -$m100 -f", "echo [A] [p]"},
      {"EchoArea A p -F -$S10", "echo [A] [p] squish"},
      {"EchoArea A p -$b100 -$l5 -$@", "echo [A] [p]"},
      {"EchoArea A p -0 2:5020/828 -p2:5020/1", "echo [A] [p] pass p=2:5020/1"},
      // -p: the last address counts, its domain and a point of 0 dropped;
      // the first word that gives none is kept.
      {"EchoArea A p -p1:2/3 -P10:701/22.0@fidonet", "echo [A] [p] p=10:701/22"},
      {"EchoArea A p -p2:5030/177.10 -p -p1:2 -p1:2/3.x -p65536:1/1",
       "echo [A] [p] p=2:5030/177.10 badp=-p"},
      {"EchoArea A p -p0:0/0 -p65535:65535/65535.65535@a@b",
       "echo [A] [p] p=65535:65535/65535.65535"},
      {"EchoArea A p -00 0", "echo [A] [p]"},
      // Groups: the last good -$g counts; the first bad one is kept.
      {"EchoArea A p -$gc", "echo [A] [p] g=C"},
      {"EchoArea A p -$gA -$g5 -$gB -$gAB", "echo [A] [p] g=B bad=-$g5"},
      {"EchoArea A p -$g", "echo [A] [p] bad=-$g"},
      {"EchoArea -$gA -$gB -$gC x-$gD -$n\"-$gE\"-$gF", "echo [-$gA] [-$gB] g=C n=-$gE"},
      {"EchoArea A p -$gC -$n\"no end -$gD", "echo [A] [p] g=C n=no end -$gD unclosed"},
      // Descriptions: one word, or quoted with blanks, up to the first
      // quote after the opening one.
      {"EchoArea A p -$nWord -$", "echo [A] [p] squish n=Word"},
      {"EchoArea A p -$n\"GSS general echo\" -$gC -p2:5030/177 .1",
       "echo [A] [p] g=C n=GSS general echo p=2:5030/177"},
      {"EchoArea A p -$N\"a -0 b\"tail -$", "echo [A] [p] squish n=a -0 b"},
      {"EchoArea A p -$n\"\"", "echo [A] [p] n="},
      {"EchoArea A p -$n\"no end -0  ", "echo [A] [p] n=no end -0 unclosed"},
      // Everything from the first ';' is a comment, a quoted text too.
      {"EchoArea A p ; -0 -$", "echo [A] [p]"},
      {"EchoArea A p -$n\"x;y\" -0", "echo [A] [p] n=x unclosed"},
      {";EchoArea A p", "none"},
      // Missing words.
      {"EchoArea TAG", "echo [TAG] []"},
      {"EchoArea  \t", "echo [] []"},
      // The other statements.
      {"LocalArea L p -$", "local [L] [p] squish"},
      {"NetArea N p", "net [N] [p]"},
      {"badarea B p", "bad [B] [p]"},
      {"DUPEAREA D p", "dupe [D] [p]"},
      {"include\tsub/more.cfg rest", "include [sub/more.cfg] []"},
      {"EchoAreas A p", "none"},
      {"EchoArea;A p", "echo [] []"},
      {"Include", "include [] []"},
      {"LocalAre", "none"},
      {"Address 2:5020/828@fidonet -x", "address [2:5020/828@fidonet] []"},
      {"", "none"},
  };
  for (const auto& c : cases) {
    const Statement s = parseStatement(c.line);
    EXPECT_EQ(summary(s), c.expected) << c.line;
    EXPECT_EQ(statementKindOf(c.line), s.kind) << c.line;
  }
}

// Options where the line's separators fall at the ends of 64-character
// runs, and past the longest line the reading takes.
TEST(NativeStatement, OptionsStandAnywhereInALongLine) {
  std::string across = "EchoArea A p" + std::string(52, ' ') + "-$gQ x-0 ";
  across += std::string(127 - across.size(), 'x') + "\t-0";
  std::string longer = "EchoArea A p" + std::string(5000, ' ') + "-$gR x-0 -p1:2/3";
  const struct {
    std::string line;
    std::string expected;
  } cases[] = {
      {across, "echo [A] [p] pass g=Q"},
      {longer, "echo [A] [p] g=R p=1:2/3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(parseStatement(c.line)), c.expected) << c.line.size();
  }
}

TEST(NativeStatement, IncludedNamesAreTakenFromTheIncludingFilesDirectory) {
  // Without a directory in the including path the name stays bare, with no "./" put before it.
  EXPECT_EQ(resolveInclude("squish.cfg", "net.cfg"), "net.cfg");
  EXPECT_EQ(resolveInclude("cfg/squish.cfg", "net.cfg"), "cfg/net.cfg");
  // Both kinds of slash end a directory: what stands up to the last one, "c:\squish\", is kept,
  // and the name with its own subdirectory follows.
  EXPECT_EQ(resolveInclude("c:\\squish\\squish.cfg", "sub\\net.cfg"), "c:\\squish\\sub\\net.cfg");
  EXPECT_EQ(resolveInclude("cfg/squish.cfg", "/etc/net.cfg"), "/etc/net.cfg");
  EXPECT_EQ(resolveInclude("cfg/squish.cfg", "\\squish\\net.cfg"), "\\squish\\net.cfg");
  // A drive letter and ':' are enough to leave the name as it is, even with no slash after them.
  EXPECT_EQ(resolveInclude("cfg/squish.cfg", "d:net.cfg"), "d:net.cfg");
}

using Files = std::vector<std::pair<std::string, std::string>>;

// What a configuration gives: each area the mail tool keeps on this system
// as "tag|path|group|description|flags" and its marks, and each finding as
// "file:line kind".
struct Reading {
  std::vector<std::string> areas;
  std::vector<std::string> findings;
};

// There is no mark for pass-through, since readNative passes on only kept areas, and those are
// never pass-through. Empty flags leave the last '|' in place, so a mark then follows it directly,
// as in "BOOKS|c:\books|A|BOOKS| squish".
std::string summary(const NativeArea& a) {
  return std::string(text(a.area.tag)) + "|" + std::string(text(a.area.path)) + "|" +
         std::string(text(a.area.group)) + "|" + std::string(text(a.area.description)) + "|" +
         std::string(text(a.area.flags)) + (a.local ? " local" : "") +
         (a.squishBase ? " squish" : "") + (a.ownEchoSpec ? " own" : "");
}

// A pass with findings that hands over every area statement, quiet or not.
void readEveryArea(NativeReader& reader, const NativeVisitor& visit, const FindingSink& sink) {
  const std::vector<bool> quiet = reader.quietAreas;
  reader.quietAreas.assign(quiet.size(), false);
  readFindingsPass(reader, visit, sink);
  reader.quietAreas = quiet;
}

// The first pass, then a pass with findings, as a run makes them; the first
// file is the configuration. The areas are those of a pass over every area
// statement, which must meet the same findings as the run's pass, which
// passes over the quiet ones.
Reading readNative(const Files& files, NativeOptions options = {}) {
  MemoryFileSystem fs;
  for (const auto& [name, bytes] : files) fs.setFile(name, bytes);
  LineReader config;
  EXPECT_TRUE(openForReading(config, fs, files[0].first).ok());
  const std::unique_ptr<NativeReader> reader =
      makeNativeReader(config, files[0].first, includeOpener(fs), std::move(options));
  EXPECT_TRUE(readFirstPass(*reader, {}));
  Reading r;
  NativeVisitor visit;
  visit.area = [&](const NativeArea& a) {
    if (a.kept) r.areas.push_back(summary(a));
  };
  const auto into = [](std::vector<std::string>& findings) {
    return [&findings](const Finding& f) {
      findings.push_back(std::string(f.file) + ":" + std::to_string(f.line) + " " +
                         std::string(nameOf(f.kind)));
    };
  };
  std::vector<std::string> atEveryArea;
  readEveryArea(*reader, visit, into(atEveryArea));
  readFindingsPass(*reader, {}, into(r.findings));
  EXPECT_EQ(r.findings, atEveryArea);
  closeNativeFiles(*reader);
  return r;
}

TEST(NativeReading, SmallConfigurationsTable) {
  // Long enough to push the rest of its line past NativeLineCapacity. The -$ before it is read and
  // makes a Squish base; the -0 after it is lost, so the area LONG stays kept.
  const std::string links(5000, 'x');
  // Some rows rest on more than one rule. A statement without a path does not claim its tag, so
  // the third line with LATE is a first statement, not a repeat. An ";EchoSpec" line before a
  // NetArea is used up by it, so AFTER gets none of its values. A '.' as group letter gives a
  // finding, and the group then comes from -$gE, while description and flags still come from the
  // ";EchoSpec" line. A tag of 31 characters is cut to 30 and a description of 81 to 80, with one
  // finding for each value, hence two on the same line.
  const struct {
    const char* name;
    Files files;
    std::vector<std::string> areas;
    std::vector<std::string> findings;
  } cases[] = {
      {"capitals, tabs, blanks before the keyword, comments",
       {{"in.cfg",
         "ECHOAREA\tBOOKS\tc:\\books\t-$\r\n"
         "  echoarea chat   /msg/chat ; -0 -$\n"
         "\tLocalArea LOC /msg/loc -$\n"
         ";EchoArea OFF /msg/off\n"
         "NetArea NETMAIL /msg/net\nBadArea BAD /msg/bad -$\nDupeArea DUPES /msg/dupes\n"}},
       {"BOOKS|c:\\books|A|BOOKS| squish", "chat|/msg/chat|A|chat|",
        "LOC|/msg/loc|A|LOC| local squish"},
       {}},
      {"groups and descriptions from the statement",
       {{"in.cfg",
         "EchoArea GSS.GENERAL d:\\gss -$ -$d7 -$gC -$n\"GSS general echo\" -p2:5030/177 .1\n"
         "EchoArea ONE d:\\one -$gd -$nSingle\n"
         "EchoArea BAD d:\\bad -$gAB -$n\"open\n"
         "EchoArea EMPTY d:\\empty -$n\"\"\n"}},
       {"GSS.GENERAL|d:\\gss|C|GSS general echo| squish", "ONE|d:\\one|D|Single|",
        "BAD|d:\\bad|A|open|", "EMPTY|d:\\empty|A|EMPTY|"},
       {"in.cfg:3 group-option", "in.cfg:3 unclosed-quote"}},
      {"pass-through areas and repeated tags: the first statement counts",
       {{"in.cfg",
         "EchoArea PASS /p1 -0\nEchoArea pass /p2\nEchoArea KEEP /k1 -$\nEchoArea keep /k2\n"
         "LocalArea Keep /k3\nEchoArea PASS2 /p3 -0 -$\n"}},
       {"KEEP|/k1|A|KEEP| squish"},
       {"in.cfg:1 pass-through", "in.cfg:2 repeated-tag", "in.cfg:4 repeated-tag",
        "in.cfg:5 repeated-tag"}},
      {"statements without a path are left out and define no tag",
       {{"in.cfg", "EchoArea LATE\nEchoArea\nEchoArea LATE /late\n"}},
       {"LATE|/late|A|LATE|"},
       {"in.cfg:1 empty-path", "in.cfg:2 empty-path"}},
      {"included files in place, named from the including file's directory",
       {{"in.cfg", "EchoArea FIRST /f\nInclude sub/one.cfg\nEchoArea LAST /l\n"},
        {"sub/one.cfg", "EchoArea ONE /1\nInclude two.cfg\nEchoArea ONE.B /1b\n"},
        {"sub/two.cfg", "EchoArea TWO /2\r\nEchoArea FIRST /again\n"}},
       {"FIRST|/f|A|FIRST|", "ONE|/1|A|ONE|", "TWO|/2|A|TWO|", "ONE.B|/1b|A|ONE.B|",
        "LAST|/l|A|LAST|"},
       {"sub/two.cfg:2 repeated-tag"}},
      {"a file including itself, and a file included twice, are read once",
       {{"in.cfg",
         "Include in.cfg\nInclude more.cfg\nEchoArea MAIN /m\nINCLUDE more.cfg\nInclude\n"},
        {"more.cfg", "EchoArea MORE /more\nInclude more.cfg\n"}},
       {"MORE|/more|A|MORE|", "MAIN|/m|A|MAIN|"},
       {"in.cfg:1 include-loop", "more.cfg:2 include-loop", "in.cfg:4 include-again",
        "in.cfg:5 empty-path"}},
      {"a line cut at the mail tool's length: an option after it is not read",
       {{"in.cfg", "EchoArea LONG /long -$ " + links + " -0\nEchoArea NEXT /next\n"}},
       {"LONG|/long|A|LONG| squish", "NEXT|/next|A|NEXT|"},
       {"in.cfg:1 long-line"}},
      {"an ;EchoSpec line of its own gives group, description and flags",
       {{"in.cfg",
         ";EchoSpec BOOKS b \"Books and reading\" -n -r\n"
         "EchoArea BOOKS /books -$gC -$nOther\n"
         "EchoArea NEXT /next -$gC\n"
         ";EchoSpec NET A \"Taken by the NetArea line\" -s\n"
         "NetArea NETMAIL /net\n"
         "EchoArea AFTER /after\n"
         ";EchoSpec X . \"Dot\" -o\n"
         "EchoArea DOT /dot -$gE\n"}},
       {"BOOKS|/books|B|Books and reading|-n -r own", "NEXT|/next|C|NEXT|", "AFTER|/after|A|AFTER|",
        "DOT|/dot|E|Dot|-o own"},
       {"in.cfg:7 group-letter"}},
      {"values cut to their capacity",
       {{"in.cfg", "EchoArea " + std::string(31, 't') + " /p -$n" + std::string(81, 'd') + "\n" +
                       "EchoArea P " + std::string(81, 'p') + "\n"}},
       {std::string(30, 't') + "|/p|A|" + std::string(80, 'd') + "|",
        "P|" + std::string(80, 'p') + "|A|P|"},
       {"in.cfg:1 cut", "in.cfg:1 cut", "in.cfg:2 cut"}},
  };
  for (const auto& c : cases) {
    // All rows fail on the same two lines below; the name tells which configuration it was.
    SCOPED_TRACE(c.name);
    const Reading r = readNative(c.files);
    EXPECT_EQ(r.areas, c.areas);
    // Compared whole and in order, so a row with an empty list also demands that the reading finds
    // nothing.
    EXPECT_EQ(r.findings, c.findings);
  }
}

TEST(NativeReading, AreasWithoutAGroupTakeTheDefault) {
  const Files files = {{"in.cfg", "EchoArea NONE /n\nEchoArea SOME /s -$gc\n"}};
  NativeOptions options;
  options.defaultGroup = 'q';
  EXPECT_EQ(readNative(files, std::move(options)).areas,
            (std::vector<std::string>{"NONE|/n|Q|NONE|", "SOME|/s|C|SOME|"}));
}

TEST(NativeReading, IncludesNestSixteenDeep) {
  // in.cfg includes d1.cfg, which includes d2.cfg, and so on: d16.cfg is
  // read, d17.cfg is not.
  Files files = {{"in.cfg", "Include d1.cfg\n"}};
  // Writes d1.cfg to d17.cfg. The last one includes d18.cfg, which does not exist: were d17.cfg
  // read, the first pass would stop there and readNative would report it.
  for (int depth = 1; depth <= MaxIncludeDepth + 1; ++depth) {
    files.emplace_back("d" + std::to_string(depth) + ".cfg",
                       "EchoArea D" + std::to_string(depth) + " /d\nInclude d" +
                           std::to_string(depth + 1) + ".cfg\n");
  }
  const Reading r = readNative(files);
  // Must stop the test when it fails, since back() of an empty list is undefined.
  ASSERT_EQ(r.areas.size(), static_cast<size_t>(MaxIncludeDepth));
  EXPECT_EQ(r.areas.back(), "D16|/d|A|D16|");
  // An Include line too deep is a finding, and the reading goes on without that file; a file that
  // cannot be opened stops the first pass instead.
  EXPECT_EQ(r.findings, std::vector<std::string>{"d16.cfg:2 include-depth"});
}

TEST(NativeReading, AnIncludedFileThatCannotBeOpenedStopsTheFirstPass) {
  MemoryFileSystem fs;
  fs.setFile("cfg/in.cfg", "EchoArea A /a\nInclude sub.cfg\n");
  fs.setFile("cfg/sub.cfg", "\n\nInclude missing.cfg\n");
  LineReader config;
  ASSERT_TRUE(openForReading(config, fs, "cfg/in.cfg").ok());
  const std::unique_ptr<NativeReader> reader = makeNativeReader(config, "cfg/in.cfg", includeOpener(fs));
  EXPECT_FALSE(readFirstPass(*reader, {}));
  EXPECT_EQ(reader->failure.file, "cfg/sub.cfg");
  EXPECT_EQ(reader->failure.line, 3u);
  EXPECT_EQ(reader->failure.path, "cfg/missing.cfg");
}

// Included files are told apart by what they are, not by how they are
// spelt: a second name of a file being read is an include-loop, one of a
// file read already an include-again.
TEST(NativeReading, AnIncludedFileIsKnownByWhatItIsUnderAnyName) {
  MemoryFileSystem fs;
  fs.setFile("in.cfg", "Include a.cfg\nInclude again.cfg\n");
  fs.setFile("a.cfg", "EchoArea A /a\nInclude self.cfg\n");
  ASSERT_TRUE(fs.link("a.cfg", "self.cfg"));
  ASSERT_TRUE(fs.link("a.cfg", "again.cfg"));
  LineReader config;
  ASSERT_TRUE(openForReading(config, fs, "in.cfg").ok());
  const std::unique_ptr<NativeReader> reader =
      makeNativeReader(config, "in.cfg", includeOpener(fs));
  ASSERT_TRUE(readFirstPass(*reader, {}));
  EXPECT_EQ(reader->sources.size(), 2u);
  std::vector<std::string> found;
  const FindingSink sink = [&](const Finding& f) {
    found.push_back(std::string(f.file) + ":" + std::to_string(f.line) + " " +
                    std::string(nameOf(f.kind)));
  };
  readFindingsPass(*reader, {}, sink);
  EXPECT_EQ(found, (std::vector<std::string>{"a.cfg:2 include-loop", "in.cfg:2 include-again"}));
}

// The first pass stops at an Include line whose file is one too many, or
// too large with the files before it.
TEST(NativeReading, IncludedFilesAreBoundedInNumberAndSize) {
  MemoryFileSystem fs;
  std::string config;
  for (size_t i = 0; i <= MaxIncludedFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".cfg";
    fs.setFile(name, "EchoArea T" + std::to_string(i) + " /t\n");
    config += "Include " + name + "\n";
  }
  fs.setFile("in.cfg", config);
  LineReader reader;
  ASSERT_TRUE(openForReading(reader, fs, "in.cfg").ok());
  const std::unique_ptr<NativeReader> many =
      makeNativeReader(reader, "in.cfg", includeOpener(fs));
  EXPECT_FALSE(readFirstPass(*many, {}));
  EXPECT_EQ(many->failure.reason, IncludeRefusal::TooMany);
  EXPECT_EQ(many->failure.line, MaxIncludedFiles + 1);
  EXPECT_EQ(many->sources.size(), MaxIncludedFiles + 1);

  // A configuration within a few bytes of the limit: its first included
  // file brings the files past it together.
  LineReader again;
  ASSERT_TRUE(openForReading(again, fs, "in.cfg").ok());
  const std::unique_ptr<NativeReader> big =
      makeNativeReader(again, "in.cfg", includeOpener(fs));
  big->totalSize = MaxFileSize - 4;
  EXPECT_FALSE(readFirstPass(*big, {}));
  EXPECT_EQ(big->failure.reason, IncludeRefusal::TooLargeTogether);
  EXPECT_EQ(big->failure.path, "f0.cfg");
}

// A path in a finding reaches the terminal escaped, as any configuration
// text does.
TEST(NativeReading, PathsInFindingsAreEscaped) {
  MemoryFileSystem fs;
  const std::string sub = "sub\x1b[2J.cfg";
  fs.setFile("in.cfg", "Include " + sub + "\nInclude " + sub + "\nEchoArea A /a\n");
  fs.setFile(sub, "EchoArea A /again\n");
  LineReader config;
  ASSERT_TRUE(openForReading(config, fs, "in.cfg").ok());
  const std::unique_ptr<NativeReader> reader =
      makeNativeReader(config, "in.cfg", includeOpener(fs));
  ASSERT_TRUE(readFirstPass(*reader, {}));
  std::vector<std::string> texts;
  readFindingsPass(*reader, {}, [&](const Finding& f) { texts.emplace_back(f.text); });
  ASSERT_EQ(texts.size(), 2u);
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_NE(text.find("sub\\x1b[2J.cfg"), std::string::npos) << text;
  }
}

// A pass for one group reads only the lines that the first pass noted for
// it: it meets the same areas of that group, with the same values and
// places, as a pass that reads every line, through included files, an
// ";EchoSpec" line before an Include line, a NetArea statement between an
// ";EchoSpec" line and its area, lines longer than are read, line ends of
// every kind and a Ctrl-Z; and it reads each file as far as the first pass
// did, so that the passes after it find the files unchanged.
TEST(NativeReading, APassForOneGroupMeetsTheAreasOfAPassOverEveryLine) {
  const std::string longLine = "EchoArea LONG " + std::string(5000, 'x') + " -$gA";
  const std::vector<Files> configurations = {
      {{"in.cfg", ";EchoSpec X B \"x\" -p\r\nInclude a.cfg\r\nEchoArea Y /y -$gB\r\n"},
       {"a.cfg", "EchoArea X /x -$\r\nLocalArea Z /z -$gB\r\n"}},
      {{"in.cfg", "EchoArea A1 /1 -$gA\rEchoArea B1 /1 -$gB\r;EchoSpec A2 A \"two\"\rNetArea N /n\r"
                  "EchoArea A2 /2\r\x1a\nEchoArea A3 /3 -$gA\r"}},
      {{"in.cfg", "EchoArea A1 /1 -$gA\nInclude a.cfg\nInclude a.cfg\nEchoArea A1 /again\n" +
                      longLine + "\nEchoArea B2 /x -$gB -0\nEchoArea B3 /y -$gB\nEchoArea C1 /c -$gC"},
       {"a.cfg", "EchoArea A9 /9 -$gA\nInclude in.cfg\n\n;EchoSpec B9 C \"nine\"\nEchoArea B9 /9 -$gB"}},
      {{"in.cfg", "EchoArea A1 /1 -$gA\x1a more\nEchoArea A2 /2 -$gA\nEchoArea B2 /2 -$gB\n\x1a\n"
                  "EchoArea A3 /3 -$gA\n"}},
  };
  for (const Files& files : configurations) {
    MemoryFileSystem fs;
    for (const auto& [name, bytes] : files) fs.setFile(name, bytes);
    LineReader config;
    ASSERT_TRUE(openForReading(config, fs, "in.cfg").ok());
    const std::unique_ptr<NativeReader> reader =
        makeNativeReader(config, "in.cfg", includeOpener(fs));
    ASSERT_TRUE(readFirstPass(*reader, {}));
    const auto placed = [](const NativeArea& a) {
      return summary(a) + " @" + std::to_string(a.place.source) + ":" +
             std::to_string(a.place.line) + " echospec @" + std::to_string(a.echoSpecPlace.line);
    };
    std::map<std::string, std::vector<std::string>> everyLine;
    NativeVisitor all;
    all.area = [&](const NativeArea& a) {
      if (a.kept) everyLine[std::string(text(a.area.group))].push_back(placed(a));
    };
    readEveryArea(*reader, all, [](const Finding&) {});
    ASSERT_FALSE(everyLine.empty()) << files[0].second;
    for (char group = 'A'; group <= 'D'; ++group) {
      std::vector<std::string> met;
      NativeVisitor one;
      one.area = [&](const NativeArea& a) { met.push_back(placed(a)); };
      readDivisionPass(*reader, one, group);
      EXPECT_EQ(met, everyLine[std::string(1, group)]) << group << " in " << files[0].second;
      EXPECT_TRUE(atEnd(config)) << group << " in " << files[0].second;
    }
    EXPECT_NO_THROW(readFindingsPass(*reader, {}, [](const Finding&) {}));
    closeNativeFiles(*reader);
  }
}

// Every file is checked before each pass: an included file that changed
// after the first pass stops the next one.
TEST(NativeReading, AChangedIncludedFileStopsTheNextPass) {
  MemoryFileSystem fs;
  fs.setFile("in.cfg", "Include sub.cfg\n");
  fs.setFile("sub.cfg", "EchoArea A /a\n");
  LineReader config;
  ASSERT_TRUE(openForReading(config, fs, "in.cfg").ok());
  const std::unique_ptr<NativeReader> reader = makeNativeReader(config, "in.cfg", includeOpener(fs));
  ASSERT_TRUE(readFirstPass(*reader, {}));
  fs.setFile("sub.cfg", "EchoArea B /b\n");
  try {
    readDivisionPass(*reader, {}, 'A');
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.kind, StatusKind::Changed);
  }
  EXPECT_THROW(checkNativeUnchanged(*reader), IoFailure);
}

// The texts of a few findings, each naming what it is about.
TEST(NativeReading, FindingTextsNameTheirValues) {
  MemoryFileSystem fs;
  fs.setFile("in.cfg", "EchoArea A /a -0\nEchoArea B /b -0\nInclude sub.cfg\n");
  fs.setFile("sub.cfg", "EchoArea a /again -$g1\n");
  LineReader config;
  ASSERT_TRUE(openForReading(config, fs, "in.cfg").ok());
  const std::unique_ptr<NativeReader> reader = makeNativeReader(config, "in.cfg", includeOpener(fs));
  ASSERT_TRUE(readFirstPass(*reader, {}));
  std::vector<std::string> texts;
  const FindingSink sink = [&](const Finding& f) { texts.emplace_back(f.text); };
  readFindingsPass(*reader, {}, sink);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "2 pass-through areas (-0), this one and 1 after it, are left out: the mail "
                       "tool keeps none of their mail on this system",
                       "'-$g1' does not give one group letter A-Z: the area goes to group 'A'",
                       "tag 'a' stands on line 1 of in.cfg already: the mail tool takes both as "
                       "one area, made by the first statement, and this one is left out"}));
}

}  // namespace
}  // namespace tarvolin
