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

// One area pass for the group in slot `slot` (from 0): its areas, the end
// of its division and, when the next slot calls for it, the next division
// line.
void runAreaPass(LineReader& config, LineWriter& control, AreaNaming& naming,
                 const GroupTable& groups, int slot, AreaState& state) {
  const GroupEntry& entry = groups.entries[slot];
  readAgain(config);
  BoundedString line = configurationLine();
  beginDivision(naming, entry);
  while (!atEnd(config)) {
    readLine(config, line);
    std::string_view areaText;
    if (!parseAreaLineExceptPath(line, state.area, areaText)) continue;
    if (text(state.area.group) != text(entry.letter)) continue;
    // Only the area block reads the path, right here: an area line of
    // another group may leave it as it was.
    takeAreaPath(line, areaText, state.area);
    takeFlags(state);
    writeAreaBlock(control, naming, entry, state);
  }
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
    groups_ = readGroups(config_);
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
      runAreaPass(config_, control, naming, groups_, slot, state);
    }
    finishNaming(naming);
  }

  void checkUnchanged() override { tarvolin::checkUnchanged(config_); }

  ConversionTotals findProblems(const FindingSink& sink) override {
    return tarvolin::findProblems(config_, path_, groups_, sink);
  }

  std::vector<FileIdentity> inputs() const override { return {config_.file->identity()}; }

  void close() override { closeReader(config_); }

 private:
  LineReader& config_;
  std::string path_;
  GroupTable groups_;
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
