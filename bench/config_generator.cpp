// Writes large configurations: the twenty ";Group" lines first, then area
// definitions mixed with comments, blank lines and the mail tool's other
// statements, all ended by CR LF, until the size asked for is reached. The
// native ones hold the mail tool's own area statements instead.
#include "config_generator.h"

#include <cstdio>
#include <string>

namespace {

// A small deterministic generator, so that a seed always gives one file.
struct Random {
  uint64_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 32);
  }
  uint32_t below(uint32_t n) { return next() % n; }
  bool chance(uint32_t percent) { return below(100) < percent; }
};

constexpr const char* Words[] = {
    "general", "chat",    "technical", "support", "hobby",  "radio",    "books",
    "music",   "games",   "science",   "history", "travel", "gardening", "cooking",
    "computer", "network", "regional", "national", "sysop", "programming", "news",
    "trading",  "photography", "astronomy", "weather", "cars", "sports", "humour"};
constexpr uint32_t WordCount = sizeof Words / sizeof Words[0];

// Access levels and styles that an area's flags may name; the same letters
// as the converter decodes, plus one it does not know.
constexpr const char* Flags[] = {"-n", "-n", "-n", "-w", "-s", "-a", "-c", "-e",
                                 "-f", "-p", "-l", "-d", "-t", "-o", "-r", "-x"};
constexpr uint32_t FlagCount = sizeof Flags / sizeof Flags[0];

constexpr const char* Statements[] = {
    "Address 2:280/1024.0",
    "Address 2:280/1024.1 2:280/1025",
    "Inbound c:\\mail\\inbound",
    "Outbound c:\\mail\\outbound",
    "TempDir c:\\mail\\temp",
    "LogFile c:\\mail\\mail.log",
    "LogLevel 3",
    "DupeHistory 2000",
    "Archiver ZIP c:\\tools\\zip.exe -j -q",
    "Link 2:280/1025 Password secret Flavour Crash",
    "Link 2:280/1026 Password other Flavour Hold",
    "RouteTo 2:280/1027 2:* 1:* 3:*",
    "NetmailArea c:\\msg\\netmail",
    "BadMailArea c:\\msg\\badmail",
};
constexpr uint32_t StatementCount = sizeof Statements / sizeof Statements[0];

constexpr int GroupCount = 20;

char groupLetter(int i) { return static_cast<char>('A' + i); }

struct Writer {
  FILE* out;
  uint64_t written = 0;
  void line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fwrite("\r\n", 1, 2, out);
    written += text.size() + 2;
  }
};

std::string word(Random& r) { return Words[r.below(WordCount)]; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// An area tag: a word in capitals and the area's number, unique in the file.
std::string tagOf(Random& r, uint64_t number) {
  return upper(word(r)).substr(0, 8) + "_" + std::to_string(number);
}

// Seen-by nodes that follow the path on an area line; some lines get long
// enough to run past what the converter looks at.
std::string nodes(Random& r) {
  std::string s;
  const uint32_t n = r.chance(15) ? 8 + r.below(12) : r.below(4);
  for (uint32_t i = 0; i < n; ++i) {
    s += " 2:" + std::to_string(200 + r.below(300)) + "/" + std::to_string(r.below(9999));
  }
  return s;
}

void writeComment(Writer& w, Random& r) {
  switch (r.below(4)) {
    case 0: w.line(""); break;
    case 1: w.line(";"); break;
    case 2: w.line("; " + word(r) + " and " + word(r) + " areas, fed from the " + word(r) + " hub"); break;
    default: w.line("; -------------------------------------------------------------------------"); break;
  }
}

void writeArea(Writer& w, Random& r, uint64_t number) {
  const std::string tag = tagOf(r, number);
  // Mostly the twenty groups; now and then a letter that no group has.
  const char group = r.chance(2) ? 'Z' : groupLetter(static_cast<int>(r.below(GroupCount)));
  std::string description = word(r);
  description[0] = static_cast<char>(description[0] - 'a' + 'A');
  const uint32_t extra = r.below(5);
  for (uint32_t i = 0; i < extra; ++i) description.append(" ").append(word(r));
  std::string flags = Flags[r.below(FlagCount)];
  if (r.chance(40)) flags += std::string(" ") + Flags[r.below(FlagCount)];
  w.line(";EchoSpec " + tag + " " + group + " \"" + description + "\" " + flags);
  std::string line = "Echoarea " + tag + " c:\\msg\\";
  line.append(word(r)).append("\\").append(std::to_string(number)).append(" -$ -0");
  w.line(line + nodes(r));
}

// A word or two, the first in capitals, padded with blanks to `width` as
// aligned columns are.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Links of a native area statement: node addresses, now and then short ones
// that take zone, net or node from the one before, and some long lists.
std::string links(Random& r) {
  std::string s = " -p2:5030/" + std::to_string(r.below(2000));
  const uint32_t n = r.chance(10) ? 20 + r.below(60) : 1 + r.below(6);
  for (uint32_t i = 0; i < n; ++i) {
    switch (r.below(3)) {
      case 0:
        s += " ." + std::to_string(1 + r.below(99));
        break;
      case 1:
        s += " " + std::to_string(r.below(9999));
        break;
      default:
        s += " 2:" + std::to_string(5000 + r.below(100)) + "/" + std::to_string(r.below(9999));
        break;
    }
  }
  return s;
}

// One native area statement: an echo area (now and then a local one) with
// its tag and path in aligned columns or parted by tabs, its base's options,
// mostly a group and a description, then its links.
void writeNativeArea(Writer& w, Random& r, uint64_t number) {
  const std::string tag =
      upper(word(r)) + "." + upper(word(r)).substr(0, 6) + "_" + std::to_string(number);
  const std::string path = "d:\\msg\\echo\\" + word(r).substr(0, 6) + std::to_string(number);
  const bool tabs = r.chance(30);
  std::string line = r.chance(4) ? "LocalArea  " : "EchoArea   ";
  if (tabs) {
    line += tag + "\t" + path + "\t";
  } else {
    line += padded(tag, 30) + " " + padded(path, 26) + " ";
  }
  if (!r.chance(15)) line += r.chance(50) ? "-$" : "-$ -$d" + std::to_string(1 + r.below(90));
  if (r.chance(20)) line += " -0";
  if (r.chance(30)) line += " -$b" + std::to_string(10 * r.below(50));
  if (r.chance(92)) line += std::string(" -$g") + groupLetter(static_cast<int>(r.below(26)));
  if (r.chance(60)) {
    std::string description = word(r);
    description[0] = static_cast<char>(description[0] - 'a' + 'A');
    if (r.chance(70)) {
      const uint32_t extra = 1 + r.below(4);
      for (uint32_t i = 0; i < extra; ++i) description.append(" ").append(word(r));
      line += " -$n\"" + description + "\"";
    } else {
      line += " -$n" + description;
    }
  }
  w.line(line + (tabs ? "\t" : "") + links(r));
}

}  // namespace

bool writeNativeConfiguration(const std::string& path, uint64_t bytes, uint32_t seed) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  Writer w{out};
  Random r{0x9E3779B97F4A7C15ull ^ seed};

  w.line("; Mail tool configuration, areas in 26 groups");
  w.line(";");
  for (int i = 0; i < 26; i += 2) {
    std::string division = word(r);
    division[0] = static_cast<char>(division[0] - 'a' + 'A');
    w.line(std::string(";Group \"") + groupLetter(i) + " Normal . " + division +
           " areas\" . . The Example Board, " + word(r) + " corner");
  }
  w.line("");
  for (uint32_t i = 0; i < StatementCount; ++i) w.line(Statements[i]);
  w.line("NetArea    NETMAIL     d:\\msg\\netmail");
  w.line("BadArea    BAD_MSGS    d:\\msg\\bad       -$");
  w.line("DupeArea   DUPES       d:\\msg\\dupes     -$ -$d7");

  uint64_t areas = 0;
  while (w.written < bytes) {
    const uint32_t kind = r.below(100);
    if (kind < 80) {
      writeNativeArea(w, r, ++areas);
    } else if (kind < 95) {
      writeComment(w, r);
    } else {
      w.line(Statements[r.below(StatementCount)]);
    }
  }
  const bool ok = std::ferror(out) == 0;
  return std::fclose(out) == 0 && ok;
}

// An area of a clean configuration: a group that a ";Group" line defines,
// an access flag, a tag no other area has, and nothing the host misreads.
void writeCleanArea(Writer& w, Random& r, uint64_t number) {
  const std::string tag = "CLEAN." + std::to_string(number);
  const char group = groupLetter(static_cast<int>(r.below(GroupCount)));
  std::string description = word(r);
  description[0] = static_cast<char>(description[0] - 'a' + 'A');
  const uint32_t extra = r.below(5);
  for (uint32_t i = 0; i < extra; ++i) description.append(" ").append(word(r));
  static constexpr const char* AccessFlags[] = {"-n", "-w", "-s", "-a", "-p", "-l"};
  std::string flags = AccessFlags[r.below(6)];
  if (r.chance(10)) flags += " -r";
  w.line(";EchoSpec " + tag + " " + group + " \"" + description + "\" " + flags);
  w.line("Echoarea " + tag + " c:\\msg\\" + word(r) + "\\" + std::to_string(number) +
         " -$ 2:280/1025");
}

bool writeCleanConfiguration(const std::string& path, uint64_t bytes, uint32_t seed) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  Writer w{out};
  Random r{0x9E3779B97F4A7C15ull ^ seed};
  w.line("; Mail tool configuration with " + std::to_string(GroupCount) +
         " message divisions, without a finding");
  for (int i = 0; i < GroupCount; ++i) {
    const char letter = groupLetter(i);
    std::string division = word(r);
    division[0] = static_cast<char>(division[0] - 'a' + 'A');
    w.line(std::string(";Group \"") + letter + " Normal . " + division +
           " areas\" . . The Example Board, " + word(r) + " corner");
  }
  uint64_t areas = 0;
  while (w.written < bytes) {
    if (r.below(100) < 85) {
      writeCleanArea(w, r, ++areas);
    } else {
      writeComment(w, r);
    }
  }
  const bool ok = std::ferror(out) == 0;
  return std::fclose(out) == 0 && ok;
}

bool writeConfiguration(const std::string& path, uint64_t bytes, uint32_t seed) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  Writer w{out};
  Random r{0x9E3779B97F4A7C15ull ^ seed};

  w.line("; Mail tool configuration with " + std::to_string(GroupCount) + " message divisions");
  w.line(";");
  for (int i = 0; i < GroupCount; ++i) {
    const char letter = groupLetter(i);
    std::string division = word(r);
    division[0] = static_cast<char>(division[0] - 'a' + 'A');
    w.line(std::string(";Group \"") + letter + " " + division + " areas\" The Example Board, " +
           word(r) + " corner");
  }
  w.line("");
  for (uint32_t i = 0; i < StatementCount; ++i) w.line(Statements[i]);

  uint64_t areas = 0;
  while (w.written < bytes) {
    const uint32_t kind = r.below(100);
    if (kind < 70) {
      writeArea(w, r, ++areas);
    } else if (kind < 85) {
      writeComment(w, r);
    } else {
      w.line(Statements[r.below(StatementCount)]);
    }
  }
  const bool ok = std::ferror(out) == 0;
  return std::fclose(out) == 0 && ok;
}
