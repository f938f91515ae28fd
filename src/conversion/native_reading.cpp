// The native reading (--native): the divisions found in the mail tool's own
// statements, the area passes that write them, and the findings that the
// host's side adds to those of the statements.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "conversion/area_definitions.h"
#include "conversion/configuration_reader.h"
#include "conversion/control_file_output.h"
#include "conversion/finding_text.h"
#include "conversion/host_syntax.h"
#include "conversion/native_areas.h"
#include "text/text_view.h"
#include "text/visible_text.h"

namespace tarvolin {

namespace {


/// The division of one group letter.
struct NativeDivision {
  /// The letter's first ";Group" line, or the text that a division without
  /// one gets.
  GroupEntry entry;
  bool defined = false;
  NativePlace groupLine;
  /// Whether an area is written in it, and where the first one stands.
  bool used = false;
  NativePlace firstArea;
  /// Noted by the first pass for the findings at its areas: how many are
  /// written in it, the statement of the first that repeats a name (none
  /// when none does), and the first -p address of its areas and whether
  /// one of its areas has another.
  uint64_t areas = 0;
  uint64_t repeatedNameStatement = UINT64_MAX;
  std::optional<NodeAddress> firstPrimary;
  bool otherPrimary = false;
};

/// A native run: its reader, and its divisions once they are found.
struct NativeRun {
  std::unique_ptr<NativeReader> reader;
  /// By letter: [0] is A.
  NativeDivision divisions[GroupLetterCount];
  /// The letters (0 for A) of the ";Group" lines taken, in their order.
  int definedOrder[GroupLetterCount] = {};
  int definedCount = 0;
  /// The letters of the divisions written, in the order they are written.
  int order[GroupLetterCount] = {};
  int count = 0;
};


// The index (0 for A) of the one letter A-Z of `letter`, capitals ignored;
// -1 for anything else.
int letterIndex(std::string_view letter) {
  if (letter.size() != 1 || !isLetter(letter[0])) return -1;
  return upperCase(letter[0]) - 'A';
}

// The first word of a division text: the access class that may see the
// division, which its areas get unless their own ";EchoSpec" line gives one.
std::string_view firstWord(std::string_view s) { return firstWords(s, 1).word[0]; }

// The -p address of `area` when it is another than the system's main
// address: the address its mail goes out from, for its Origin line.
std::optional<NodeAddress> ownAddress(const NativeReader& reader, const NativeArea& area) {
  if (!area.primaryAddress || area.primaryAddress == reader.mainAddress) return std::nullopt;
  return area.primaryAddress;
}

// Fills `state` for the area block of `area` in a division whose access
// class is `access`. Nothing is taken from an area before it: the flags
// are those of the area's own ";EchoSpec" line, if it has one.
void fillState(AreaState& state, const NativeReader& reader, const NativeArea& area,
               std::string_view access) {
  state.area = area.area;
  const std::optional<NodeAddress> address = ownAddress(reader, area);
  assign(state.originAddress, address ? addressText(*address) : std::string());
  const DecodedFlags flags =
      area.ownEchoSpec ? decodeFlags(text(area.area.flags)) : DecodedFlags{};
  assign(state.accessLevel, flags.accessClass.value_or(access));
  state.isLocal = flags.local || area.local;
  state.isReadOnly = flags.readOnly;
}

// The divisions in the order they are written: the letters of ";Group"
// lines in the order of those lines, then the others in alphabetical order,
// each only when an area is written in it.
void orderDivisions(NativeRun& run) {
  run.count = 0;
  for (int i = 0; i < run.definedCount; ++i) {
    if (run.divisions[run.definedOrder[i]].used) run.order[run.count++] = run.definedOrder[i];
  }
  for (int letter = 0; letter < GroupLetterCount; ++letter) {
    NativeDivision& d = run.divisions[letter];
    if (!d.used || d.defined) continue;
    const char name = static_cast<char>('A' + letter);
    assign(d.entry.letter, std::string_view(&name, 1));
    assign(d.entry.division, DefaultDivisionText);
    append(d.entry.division, std::string_view(&name, 1));
    assign(d.entry.origin, DefaultOrigin);
    run.order[run.count++] = letter;
  }
}

// What a no-group-line finding says of the division's areas.
constexpr std::string_view NoOriginLine =
    " and its areas have no Origin line, so the host gives them its own name and addresses; a "
    "line such as ";

// Where the findings about the line at `place` go.
FindingsAt findingsAt(const NativeRun& run, const FindingSink& sink, const NativePlace& place) {
  return {sink, fileOf(*run.reader, place), place.line};
}

void checkGroupLine(const NativeRun& run, const FindingSink& sink, const BoundedString& line,
                    const NativePlace& place) {
  const FindingsAt here = findingsAt(run, sink, place);
  GroupEntry entry;
  // As wide as the line, so that a division text longer than a division
  // keeps shows as such.
  entry.division = boundedString(LineCapacity);
  parseGroupLine(line, entry);
  const int letter = letterIndex(text(entry.letter));
  if (letter < 0) {
    reportAt(here, FindingKind::GroupLetter,
         joined({"group letter ", quoted(text(entry.letter)),
                 " is not a letter A-Z: this ;Group line is not read"}));
    return;
  }
  const NativeDivision& d = run.divisions[letter];
  if (!(d.groupLine == place)) {
    reportAt(here, FindingKind::GroupLetter,
         joined({"group ", quoted(text(entry.letter)), " has a ;Group line on line ",
                 std::to_string(d.groupLine.line),
                 " already (capitals ignored): this one is not read"}));
    return;
  }
  if (!d.used) {
    reportAt(here, FindingKind::EmptyGroup,
         joined({"group ", quoted(text(entry.letter)),
                 " has no area: no division is written for it"}));
  }
  checkDivisionAndOrigin(here, entry);
  // The division's access class is also the ACS of its areas that name none.
  const std::string_view access = firstWord(keptDivision(entry));
  if (access.size() > static_cast<size_t>(AccessClassCapacity)) {
    reportAt(here, FindingKind::Cut,
           joined({"access class ", quoted(access), " is cut to ", bytes(AccessClassCapacity),
                   " for the ACS lines of its areas"}));
  }
  checkHostCut(here, access.substr(0, AccessClassCapacity), "access class");
}

// The values of a kept area that the host may cut at a sign, by name, as
// checkArea looks at them; the description is told of where it was given.
struct SignedValue {
  std::string_view value;
  std::string_view what;
  bool isDescription = false;
};
std::array<SignedValue, 3> signedValues(const NativeArea& area) {
  return {{{text(area.area.tag), "tag"},
           {text(area.area.path), "path"},
           {text(area.area.description), "description", true}}};
}

// Whether the host cuts a value of `area` at a sign, which checkArea tells.
bool cutByHost(const NativeArea& area) {
  const std::array<SignedValue, 3> values = signedValues(area);
  return std::any_of(values.begin(), values.end(), [](const SignedValue& v) {
    return hostCutAt(v.value) < v.value.size();
  });
}

void checkArea(const NativeRun& run, const FindingSink& sink, const NativeArea& area) {
  if (!area.kept) return;
  const FindingsAt here = findingsAt(run, sink, area.place);
  // The description is told of where it was given: its own ";EchoSpec"
  // line, its statement, or its echo list line.
  const EchoList* list =
      area.listed != nullptr ? &run.reader->options.echoLists.lists[area.listed->list] : nullptr;
  const FindingsAt description = list != nullptr ? FindingsAt{sink, list->path, area.listed->line}
                                                 : findingsAt(run, sink, area.echoSpecPlace);
  for (const SignedValue& v : signedValues(area)) {
    checkHostCut(v.isDescription ? description : here, v.value, v.what);
  }
  const int letter = letterIndex(text(area.area.group));
  if (letter < 0) return;
  const NativeDivision& d = run.divisions[letter];
  if (!d.defined && d.firstArea == area.place) {
    const std::string_view name = text(area.area.group);
    reportAt(here, FindingKind::NoGroupLine,
         joined({"group ", quoted(name), " has no ;Group line: its division is written as ",
                 quoted(joined({DivisionBeginWord, name, " ", text(d.entry.division)})),
                 NoOriginLine, GroupKeyword, " \"", name,
                 " Normal . Description\" . . Origin text gives it a description and an origin"}));
  }
}


// The first pass: opens the included files, notes the first statement of
// each tag and finds the divisions and their order. False when an included
// file cannot be opened, or is the control file: `run.reader->failure`
// says which, and where.
bool discoverNativeDivisions(NativeRun& run) {
  GroupEntry entry;
  NativeVisitor visit;
  visit.group = [&](const BoundedString& line, const NativePlace& place) {
    parseGroupLine(line, entry);
    const int letter = letterIndex(text(entry.letter));
    if (letter < 0 || run.divisions[letter].defined) return;
    NativeDivision& d = run.divisions[letter];
    d.entry = entry;
    d.defined = true;
    d.groupLine = place;
    run.definedOrder[run.definedCount++] = letter;
  };
  // The areas at which a finding of the findings pass may stand, which it
  // must not pass over: told of as they are met (a sign the host cuts a
  // value at), or as they may be once the whole configuration is read (the
  // first area of a division without a ;Group line, its first areas with
  // a -p address of their own, the first that repeats a name).
  visit.area = [&](const NativeArea& area) {
    if (!area.kept) return;
    NativeReader& reader = *run.reader;
    const auto tellOf = [&] { tellOfArea(reader, area.statement); };
    if (cutByHost(area)) tellOf();
    const int letter = letterIndex(text(area.area.group));
    if (letter < 0) return;
    NativeDivision& d = run.divisions[letter];
    if (++d.areas == firstRepeatedName(1)) {
      d.repeatedNameStatement = area.statement;
      tellOf();
    }
    if (area.primaryAddress && !d.firstPrimary) {
      d.firstPrimary = area.primaryAddress;
      tellOf();
    } else if (area.primaryAddress && !d.otherPrimary && area.primaryAddress != d.firstPrimary) {
      d.otherPrimary = true;
      tellOf();
    }
    if (d.used) return;
    d.used = true;
    d.firstArea = area.place;
    tellOf();
  };
  if (!readFirstPass(*run.reader, visit)) return false;
  orderDivisions(run);
  return true;
}

// Writes the whole control file: the header, then each division with its
// areas, one pass over the configuration per division.
void writeNativeControlFile(NativeRun& run, LineWriter& control, AreaNaming& naming) {
  writeHeader(control);
  AreaState state;
  for (int i = 0; i < run.count; ++i) {
    const int letter = run.order[i];
    const NativeDivision& d = run.divisions[letter];
    const std::string_view access = firstWord(text(d.entry.division));
    writeDivisionBegin(control, d.entry);
    beginDivision(naming, d.entry);
    NativeVisitor visit;
    visit.area = [&](const NativeArea& area) {
      if (letterIndex(text(area.area.group)) != letter || !area.kept) return;
      fillState(state, *run.reader, area, access);
      writeAreaBlock(control, naming, d.entry, state,
                     area.squishBase ? MessageBase::Squish : MessageBase::Msg);
    };
    readDivisionPass(*run.reader, visit, static_cast<char>('A' + letter));
    writeDivisionEnd(control);
  }
  finishNaming(naming);
}

// The middles of the findings of -p addresses.
constexpr std::string_view MainAddressTaken =
    " areas with one, is taken as it; the areas with another get it on their Origin line";
constexpr std::string_view OwnAddressWithoutText =
    ", its -p address, with no origin text, as do the division's other areas with an address of "
    "their own: messages from them carry an empty origin; give group ";

// The findings of an area's -p address: the main address taken from the
// areas, at the first area that carries it; and an address of its own in a
// division whose origin has no text, at the first such area of the
// division (`warned`, by letter, notes those met).
void checkAddress(const NativeRun& run, const FindingSink& sink, const NativeArea& area,
                  bool (&warned)[GroupLetterCount]) {
  const NativeReader& reader = *run.reader;
  const FindingsAt here = findingsAt(run, sink, area.place);
  if (reader.mainFromAreas && area.place == reader.mainAddressPlace) {
    reportAt(here, FindingKind::MainAddress,
             joined({"no Address statement gives the system's main address: ",
                     addressText(*reader.mainAddress), ", the -p address of ",
                     std::to_string(reader.mainAddressAreas), " of the ",
                     std::to_string(reader.areasWithPrimary), MainAddressTaken}));
  }
  const std::optional<NodeAddress> address = ownAddress(reader, area);
  const int letter = letterIndex(text(area.area.group));
  if (!address || letter < 0 || warned[letter]) return;
  const GroupEntry& entry = run.divisions[letter].entry;
  if (firstWords(text(entry.origin), 2).count > 2) return;
  warned[letter] = true;
  reportAt(here, FindingKind::OriginText,
           joined({"area ", quoted(text(area.area.tag)), " goes out from ", addressText(*address),
                   OwnAddressWithoutText, quoted(text(entry.letter)),
                   " a ;Group line with an origin text"}));
}

// A note for each group pattern that put no area into its division, at the
// configuration's first line, as the command line has none.
void checkGroupPatterns(const NativeRun& run, const FindingSink& sink) {
  const NativeReader& reader = *run.reader;
  const FindingsAt here{sink, fileOf(reader, NativePlace{}), 1};
  for (size_t i = 0; i < reader.patternsUsed.size(); ++i) {
    if (reader.patternsUsed[i]) continue;
    const GroupPattern& g = reader.options.groupPatterns[i];
    reportAt(here, FindingKind::GroupPattern,
             joined({quoted(g.option), " puts no area into group ",
                     quoted(std::string_view(&g.letter, 1)),
                     ": of the areas without a group of their own, none has a tag that ",
                     quoted(g.pattern), " matches and no earlier pattern does"}));
  }
}

// Reads the configuration once more and hands each finding of this reading
// to `sink`: those of the group patterns, then those of its lines in their
// order, then those of the echo lists' lines.
void findNativeProblems(NativeRun& run, const FindingSink& sink) {
  checkGroupPatterns(run, sink);
  NativeVisitor visit;
  visit.group = [&](const BoundedString& line, const NativePlace& place) {
    checkGroupLine(run, sink, line, place);
  };
  bool warnedOfAddress[GroupLetterCount] = {};
  visit.area = [&](const NativeArea& area) {
    checkArea(run, sink, area);
    const int letter = letterIndex(text(area.area.group));
    if (!area.kept || letter < 0) return;
    checkAddress(run, sink, area, warnedOfAddress);
    const NativeDivision& d = run.divisions[letter];
    if (area.statement != d.repeatedNameStatement) return;
    reportAt(findingsAt(run, sink, area.place), FindingKind::RepeatedName,
             repeatedNameText(d.entry, firstRepeatedName(1)));
  };
  readFindingsPass(*run.reader, visit, sink);
  const NativeReader& reader = *run.reader;
  reportEchoListLines(reader.options.echoLists,
                      [&reader](std::string_view tag) { return holdsTag(reader, tag); }, sink);
}

// The totals of the conversion: the areas written and their divisions,
// and the area statements left out (pass-through areas, repeated tags,
// statements without a path).
ConversionTotals nativeTotals(const NativeRun& run) {
  ConversionTotals totals;
  const std::vector<uint8_t>& kept = run.reader->keptGroups;
  totals.areas = static_cast<uint64_t>(
      std::count_if(kept.begin(), kept.end(), [](uint8_t group) { return group != 0; }));
  totals.divisions = static_cast<uint64_t>(run.count);
  totals.leftOut = kept.size() - totals.areas;
  return totals;
}


class NativeReading final : public ConfigurationReader {
 public:
  explicit NativeReading(std::unique_ptr<NativeRun> run) : run_(std::move(run)) {}

  Discovery discoverDivisions() override {
    Discovery found;
    if (!discoverNativeDivisions(*run_)) {
      found.include = run_->reader->failure;
      found.outcome = Discovery::Outcome::IncludeRefused;
    } else if (run_->count == 0) {
      found.outcome = Discovery::Outcome::NoArea;
    }
    return found;
  }

  void writeControlFile(LineWriter& control, AreaNaming& naming) override {
    writeNativeControlFile(*run_, control, naming);
  }

  void checkUnchanged() override { checkNativeUnchanged(*run_->reader); }

  ConversionTotals findProblems(const FindingSink& sink) override {
    findNativeProblems(*run_, sink);
    return nativeTotals(*run_);
  }

  std::vector<FileIdentity> inputs() const override {
    const std::vector<NativeSource>& sources = run_->reader->sources;
    std::vector<FileIdentity> identities(sources.size());
    std::transform(sources.begin(), sources.end(), identities.begin(),
                   [](const NativeSource& source) { return source.reader->file->identity(); });
    return identities;
  }

  void close() override { closeNativeFiles(*run_->reader); }

 private:
  std::unique_ptr<NativeRun> run_;
};

}  // namespace

std::unique_ptr<ConfigurationReader> makeNativeReading(LineReader& config, std::string_view path,
                                                       FileSystem& files, NativeOptions options,
                                                       std::string_view controlPath) {
  auto run = std::make_unique<NativeRun>();
  // Included files are read on behalf of the configuration's owner.
  const std::optional<FileOwner> owner =
      isOpen(config) ? config.file->owner() : std::optional<FileOwner>();
  run->reader =
      makeNativeReader(config, path, includeOpener(files, controlPath, owner),
                       std::move(options));
  return std::make_unique<NativeReading>(std::move(run));
}

}  // namespace tarvolin
