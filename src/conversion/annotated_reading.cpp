// The annotated reading: the group pass, then one area pass per group, each
// reading the configuration again from its first line.
#include "conversion/annotated_reading.h"

#include "conversion/annotated_findings.h"
#include "conversion/area_definitions.h"
#include "conversion/configuration_line.h"
#include "conversion/group_definitions.h"
#include "conversion/host_syntax.h"
#include "text/text_view.h"

namespace tarvolin {

namespace {

// Whether two group letters, each of one character or none, are the same:
// asked of every area line of every pass, without a library compare.
bool sameLetter(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || a[0] == b[0]);
}

// One area pass for the group in slot `slot` (from 0): its areas, the end
// of its division and, when the next slot calls for it, the next division
// line. `lastEchoSpec` is the configuration's last ";EchoSpec" line.
//
// A line is looked at where it stands in the reader's block, and copied
// only when it is an ";EchoSpec" or area line of the pass's own group. Of
// an ";EchoSpec" line of another group only the letter is looked at: the
// area lines after it are of that group too, until the next ";EchoSpec"
// line, so none of them is written. When the pass ends there, the area
// values are those of the last ";EchoSpec" line, which the next pass
// starts with.
void runAreaPass(LineReader& config, LineWriter& control, AreaNaming& naming,
                 const GroupTable& groups, int slot, const BoundedString& lastEchoSpec,
                 AreaState& state) {
  const GroupEntry& entry = groups.entries[slot];
  const std::string_view letter = text(entry.letter);
  readAgain(config);
  BoundedString line = configurationLine();
  bool otherGroup = false;
  beginDivision(naming, entry);
  const auto take = [&](std::string_view read, uint64_t /*lineNumber*/, bool /*cut*/) {
    std::string_view areaText;
    if (startsWith(read, EchoSpecKeyword)) {
      if (!sameLetter(echoSpecGroup(read), letter)) {
        otherGroup = true;
        return;
      }
      otherGroup = false;
      assign(line, read);
      // What follows the description is an area line when it begins with
      // the keyword.
      areaText = takeEchoSpecLine(line, state.area);
      if (!startsWith(areaText, AreaKeyword)) return;
    } else if (otherGroup || !startsWith(read, AreaKeyword)) {
      return;
    } else {
      assign(line, read);
      areaText = text(line);
    }
    if (!sameLetter(text(state.area.group), letter)) return;
    // Only the area block reads the path, right here: an area line of
    // another group may leave it as it was.
    takeAreaPath(line, areaText, state.area);
    takeFlags(state);
    writeAreaBlock(control, naming, entry, state);
  };
  forEachLine(config, line.chars, LineCapacity, take);
  if (otherGroup) (void)takeEchoSpecLine(lastEchoSpec, state.area);
  writeDivisionEnd(control);
  // A slot with an empty letter gets no division line of its own.
  const int next = slot + 1;
  if (next < MaxGroups && length(groups.entries[next].letter) > 0) {
    writeDivisionBegin(control, groups.entries[next]);
  }
}

// Whether a line of `config`, read again from its first line, begins with
// the word EchoArea in any capitals: an area statement that --native reads.
bool holdsEchoAreaStatements(LineReader& config) {
  readAgain(config);
  BoundedString line = configurationLine();
  while (!atEnd(config)) {
    readLine(config, line);
    if (sameIgnoringCapitals(firstWords(text(line), 1).word[0], AreaKeyword)) return true;
  }
  return false;
}

class AnnotatedReading final : public ConfigurationReader {
 public:
  AnnotatedReading(LineReader& config, std::string_view path) : config_(config), path_(path) {}

  Discovery discoverDivisions() override {
    groups_ = readGroupsAndSurvey(config_, survey_);
    Discovery found;
    if (groups_.count == 0) {
      found.outcome = Discovery::Outcome::NoGroup;
      // Read again only on the way out, to point to --native.
      found.echoAreaStatements = holdsEchoAreaStatements(config_);
    } else if (groups_.tooMany) {
      found.outcome = Discovery::Outcome::TooManyGroups;
    }
    return found;
  }

  void writeControlFile(LineWriter& control, AreaNaming& naming) override {
    // Never cleared: the passes carry it from one to the next.
    AreaState state;
    writeHeader(control);
    // The first division line stands even when there is no group at all.
    writeDivisionBegin(control, groups_.entries[0]);
    for (int slot = 0; slot < groups_.count; ++slot) {
      runAreaPass(config_, control, naming, groups_, slot, survey_.lastEchoSpec, state);
    }
    finishNaming(naming);
  }

  void checkUnchanged() override { tarvolin::checkUnchanged(config_); }

  ConversionTotals findProblems(const FindingSink& sink) override {
    return tarvolin::findProblems(config_, path_, groups_, survey_, sink);
  }

  std::vector<FileIdentity> inputs() const override { return {config_.file->identity()}; }

  void close() override { closeReader(config_); }

 private:
  LineReader& config_;
  std::string path_;
  GroupTable groups_;
  AreaSurvey survey_;
};

}  // namespace

void takeFlags(AreaState& state) {
  const DecodedFlags flags = decodeFlags(text(state.area.flags));
  state.isLocal = flags.local;
  state.isReadOnly = flags.readOnly;
  if (flags.accessClass) assign(state.accessLevel, *flags.accessClass);
  // The rest is a view of the flags themselves, which assign allows.
  assign(state.area.flags, flags.rest);
}

std::unique_ptr<ConfigurationReader> makeAnnotatedReading(LineReader& config,
                                                          std::string_view path) {
  return std::make_unique<AnnotatedReading>(config, path);
}

}  // namespace tarvolin
