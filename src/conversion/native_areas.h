// The native reading: the configuration read as the mail tool reads it, from
// its own statements ("EchoArea", "LocalArea", "Include", ...), with included
// files in place, and with the ";Group" and ";EchoSpec" annotation lines
// where they exist. A second reader beside the one of area_definitions.h: it
// yields the same area record, AreaSpec, for each area statement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/area_definitions.h"
#include "text/bounded_string.h"
#include "conversion/configuration_line.h"
#include "conversion/configuration_reader.h"
#include "conversion/findings.h"
#include "conversion/native_options.h"
#include "seams/file_system.h"
#include "text/line_reader.h"

namespace tarvolin {

/// How deep included files nest: the configuration includes a file at depth
/// 1, which includes one at depth 2, and so on.
inline constexpr int MaxIncludeDepth = 16;

/// The findings of the native reading go to a FindingSink, each with the
/// path of the file that holds its line: the configuration as given, or an
/// included file as its Include line was resolved.

/// A node address, zone:net/node.point, as the mail tool's Address statement
/// and -p option give it; the point is 0 for a node.
struct NodeAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
};

inline bool operator==(const NodeAddress& a, const NodeAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

/// The address that `word` writes as zone:net/node, with an optional .point
/// and an optional @domain after it (which the host's Origin line does not
/// take); none when `word` is not one, or a part is larger than the host
/// keeps (MaxAddressNumber).
std::optional<NodeAddress> parseNodeAddress(std::string_view word);

/// The address as the host's Origin line takes it: zone:net/node, and .point
/// for a point.
std::string addressText(const NodeAddress& address);

/// One line cut into words as the mail tool cuts it. The views are views of
/// the line.
struct Statement {
  StatementKind kind = StatementKind::None;
  /// Word 2: an area's tag, the name of an included file, or an Address
  /// statement's address; empty when the line has no such word.
  std::string_view tag;
  /// Word 3: an area's path; empty when the line has no such word.
  std::string_view path;
  /// -0: the mail tool keeps none of the area's mail on this system.
  bool passThrough = false;
  /// -$, -$m<n>, -$s<n> or -$d<n> make a Squish base, -f a *.MSG base; the
  /// last of them counts, and without any the base is *.MSG.
  bool squishBase = false;
  /// The letter of the last -$g that is followed by exactly one letter A-Z,
  /// in capitals; 0 when there is none.
  char group = 0;
  /// The first -$g word that is not followed by exactly one letter A-Z.
  std::string_view badGroup;
  /// -$n: the description, one word, or the text between double quotes
  /// (-$n"GSS general echo").
  bool hasDescription = false;
  std::string_view description;
  /// Set when the quote after -$n has no closing quote: the description then
  /// runs to the end of the line.
  bool unclosedQuote = false;
  /// -p<address>: the primary address that the area's mail goes out from,
  /// the last -p that gives one; and the first -p word that gives none.
  std::optional<NodeAddress> primaryAddress;
  std::string_view badPrimary;
};

/// Cuts one line (at most NativeLineCapacity characters, without its line
/// end) into its statement. Everything from the first ';' is a comment;
/// keywords and option letters ignore capitals; words are separated by runs
/// of blanks, tabs and backspaces.
Statement parseStatement(std::string_view line);

/// The kind that parseStatement(line) finds, with less work: every pass asks
/// it of every line.
StatementKind statementKindOf(std::string_view line);

/// Where a line stands: the file (0 for the configuration, then the included
/// files in the order they were first included) and its line number.
struct NativePlace {
  uint32_t source = 0;
  uint64_t line = 0;
};

inline bool operator==(const NativePlace& a, const NativePlace& b) {
  return a.source == b.source && a.line == b.line;
}

/// The area record of one EchoArea or LocalArea statement with a tag and a
/// path, as the area passes see it.
struct NativeArea {
  /// Tag: word 2. Group: one letter A-Z, from the area's own ";EchoSpec"
  /// line, else from -$g, else from the first group pattern that its tag
  /// matches, else the default group. Description: from its own
  /// ";EchoSpec" line, else from -$n, else from the first echo list line of
  /// its tag, else its tag. Flags: those of its own
  /// ";EchoSpec" line; empty without one. Path: word 3. Each is cut to its
  /// capacity.
  AreaSpec area;
  /// A LocalArea statement: a BBS area whose Style has no Echo.
  bool local = false;
  bool squishBase = false;
  bool passThrough = false;
  /// Its -p address, if it has one.
  std::optional<NodeAddress> primaryAddress;
  /// Whether an ";EchoSpec" line stands between the previous area statement
  /// and this one.
  bool ownEchoSpec = false;
  /// Whether the mail tool keeps the area on this system: the first
  /// statement of its tag, and not pass-through.
  bool kept = false;
  NativePlace place;
  /// Its number among the EchoArea and LocalArea statements of the pass,
  /// from 0; noted by a pass that meets them all.
  uint64_t statement = 0;
  /// The area's own ";EchoSpec" line, which gives its description and
  /// flags; the statement's place for an area without one.
  NativePlace echoSpecPlace;
  /// The echo list line that gives its description, when one does.
  const ListedDescription* listed = nullptr;
};

/// The first statement of each tag, with capitals ignored: the mail tool
/// takes a repeated tag as one area, made by its first statement. Each slot
/// holds a 64-bit hash of the tag and the place of its first statement,
/// sixteen bytes and no text, and the table is kept between three eighths
/// and three quarters full: memory grows with the number of areas by a few
/// bytes each, and not with the length of the lines.
///
/// A hash suffices: with a well-mixed 64-bit hash, two of n different tags
/// share one with a chance below n * n / 2^65, less than one in 30 million
/// for a million areas. And a collision is never silent: the area taken for
/// a repeat is named in a finding, with the line it would repeat.
struct TagTable {
  struct Slot {
    uint64_t hash = 0;  // 0: an empty slot
    uint64_t place = 0;
  };
  std::vector<Slot> slots;
  size_t used = 0;
};

/// One file of the configuration: the configuration itself, whose reader
/// the run owns, or an included file, opened once and kept open for the run.
/// The group letters, A to Z: one division each at most.
inline constexpr int GroupLetterCount = 26;

struct NativeSource {
  std::string path;
  LineReader* reader = nullptr;
  std::unique_ptr<LineReader> owned;
  /// Where it was first included; the configuration has no such place.
  NativePlace includedAt;
  /// Where the present pass stands with this file.
  enum class Reading { NotYet, Now, Done } reading = Reading::NotYet;

  /// Noted by the first pass for the passes for one group, which read only
  /// these lines of the file, in its order, and pass over the rest: its
  /// Include lines; for each group letter, the statements of the areas of
  /// that group that the mail tool keeps, each after the ";EchoSpec" line of
  /// its own, if any; and where the first pass ended in the file.
  /// A line's place in its file, and the lines in front of it: both below
  /// 2^32, as no file larger than MaxFileSize is read.
  struct LineStart {
    uint32_t position = 0;
    uint32_t lineNumber = 0;
  };
  static_assert(MaxFileSize <= UINT32_MAX);
  std::vector<LineStart> includeLines;
  std::vector<LineStart> linesOfGroup[GroupLetterCount];
  ReadingPlace end;
  /// The next of the include lines and of the group's lines that the
  /// present pass reads.
  size_t nextInclude = 0;
  size_t nextOfGroup = 0;
};

/// All that the native reading asks of the world: opens the included file
/// at `path`, as resolved, into `reader`; or leaves it closed and tells why
/// it is not read.
using IncludeOpener =
    std::function<std::optional<IncludeRefusal>(const std::string& path, LineReader& reader)>;

/// Hashes a file's identity for the table of the files read.
struct IdentityHash {
  size_t operator()(const FileIdentity& id) const {
    return static_cast<size_t>(id.index * 0x9E3779B97F4A7C15u ^ id.volume);
  }
};

/// The opener of included files through `files`; an included file that
/// `controlPath` (when not empty) names too, however spelt, is the control
/// file. With `readableBy`, the owner of the configuration, an included
/// file must be one that owner may read (FileSystem::openForReadingAs).
IncludeOpener includeOpener(FileSystem& files, std::string_view controlPath = {},
                            std::optional<FileOwner> readableBy = std::nullopt);

/// What the native passes carry from pass to pass. The first pass opens the
/// included files and fills the tag table; every later pass reads the same
/// files again from their first lines. What a pass carries from line to
/// line is its own.
struct NativeReader {
  IncludeOpener openInclude;
  /// The default group, the group patterns and the echo lists. Once the
  /// first pass has noted every tag, the lists' descriptions of those tags
  /// are noted.
  NativeOptions options;
  /// By pattern: whether it gave a group to an area that the mail tool
  /// keeps.
  std::vector<bool> patternsUsed;
  /// [0] is the configuration.
  std::vector<NativeSource> sources;
  /// The index in `sources` of each file by the paths it was included by,
  /// and by its identity: a file is read once however it is spelt.
  std::unordered_map<std::string, uint32_t> byPath;
  std::unordered_map<FileIdentity, uint32_t, IdentityHash> byIdentity;
  /// The sizes of the files in `sources` together.
  uint64_t totalSize = 0;
  TagTable tags;
  /// Passes begun.
  uint64_t passes = 0;
  /// Pass-through areas (first statements of their tags), and the first.
  uint64_t passThroughAreas = 0;
  NativePlace firstPassThrough;
  /// One byte for each EchoArea and LocalArea statement, in reading order:
  /// the group letter of an area that the mail tool keeps on this system
  /// (the first statement of its tag, with a path, not pass-through), else
  /// 0. Noted by the first pass: the totals count them, and the findings
  /// pass looks up the first statement of a tag only for an area not kept.
  std::vector<uint8_t> keptGroups;
  /// One bit for each of those statements: set by the first pass for a
  /// statement of which the findings pass would tell nothing, and cleared
  /// again (tellOfArea) for one that a finding of the whole reading may
  /// stand at. The findings pass passes over a quiet statement without
  /// cutting it. None is quiet when echo lists are read, whose descriptions
  /// the first pass does not know yet.
  std::vector<bool> quietAreas;
  /// Set when the first pass stops at an Include line.
  IncludeFailure failure;
  /// The system's main address: that of the first Address statement, else
  /// the -p address that most kept areas carry (the first met of those most
  /// carried), else none. An area with another -p address gets it on its
  /// Origin line.
  std::optional<NodeAddress> mainAddress;
  /// Whether an Address statement was met.
  bool hasAddressStatement = false;
  /// Set when no Address statement gives the main address and the areas'
  /// -p addresses do: the first area with the one taken, how many areas
  /// carry it, and how many carry any.
  bool mainFromAreas = false;
  NativePlace mainAddressPlace;
  uint64_t mainAddressAreas = 0;
  uint64_t areasWithPrimary = 0;
};

/// Clears the quiet bit of area statement `statement`: a finding that the
/// first pass cannot tell of yet may stand at it.
inline void tellOfArea(NativeReader& reader, uint64_t statement) {
  if (statement < reader.quietAreas.size()) reader.quietAreas[statement] = false;
}

/// A native reader of the open `config`, given as `path`, whose included
/// files `openInclude` opens.
std::unique_ptr<NativeReader> makeNativeReader(LineReader& config, std::string_view path,
                                               IncludeOpener openInclude,
                                               NativeOptions options = {});

/// What a pass hands over, line by line. Either may be empty.
struct NativeVisitor {
  /// A ";Group" line, its first LineCapacity characters.
  std::function<void(const BoundedString& line, const NativePlace& place)> group;
  /// Every EchoArea and LocalArea statement with a tag and a path, repeats
  /// and pass-through areas included.
  std::function<void(const NativeArea& area)> area;
};

/// Each pass reads the configuration once, from its first line, with each
/// included file in place of its Include line, and hands the lines over to
/// `visit`. Every file is checked first to be as it was when it was opened,
/// and a later pass that meets a file the first did not open finds the
/// configuration changed (both throw IoFailure).
///
/// The first pass, made once and before the others, opens the included
/// files and notes the first statement of each tag; when an included file cannot be opened, or is the control file,
/// it stops there, fills `reader.failure` and returns false.
bool readFirstPass(NativeReader& reader, const NativeVisitor& visit);

/// A pass for the division of `group`, a letter A-Z: hands over only the
/// areas of that group that the mail tool keeps, and passes over the other
/// area statements without cutting them.
void readDivisionPass(NativeReader& reader, const NativeVisitor& visit, char group);

/// A pass with findings: every area statement but the quiet ones (see
/// NativeReader::quietAreas), and each finding of the reading to `sink` in
/// the order of the lines.
void readFindingsPass(NativeReader& reader, const NativeVisitor& visit, const FindingSink& sink);

/// Whether, after the first pass, the configuration holds a statement of
/// `tag`, capitals ignored.
bool holdsTag(const NativeReader& reader, std::string_view tag);

/// The path of the file at `place`, as findings name it.
std::string_view fileOf(const NativeReader& reader, const NativePlace& place);

/// Throws IoFailure when any file read so far has changed since it was
/// opened.
void checkNativeUnchanged(const NativeReader& reader);

/// Closes every file, the configuration too, and lets the included files'
/// readers go.
void closeNativeFiles(NativeReader& reader);

/// The path of an included file named `name` on a line of the file at
/// `including`: a name that begins with '/' or '\', or with a drive letter
/// and ':', as it is; any other from the directory of `including`.
std::string resolveInclude(std::string_view including, std::string_view name);

}  // namespace tarvolin
