// Area names kept from the old control file, the next free numbers, and the
// report of what changed.
#include "conversion/area_naming.h"

#include "conversion/control_file_output.h"
#include "text/visible_text.h"

namespace tarvolin {

namespace {

// The most blocks of one tag looked at for an area.
constexpr int MaxSameTagBlocks = 64;

// "Desc, ACS": the values of `values` that differ from those of `old`.
std::string changedValues(const OldArea& old, const BlockValues& values) {
  std::string names;
  for (int i = 0; i < BlockValueCount; ++i) {
    const auto value = static_cast<BlockValue>(i);
    const uint64_t now = value == BlockValue::Origin && !values.hasOrigin
                             ? NoValueLine
                             : valueHash(values.value[i]);
    if (now == old.values[i]) continue;
    if (!names.empty()) names += ", ";
    names += nameOf(value);
  }
  return names;
}

// Notes one area of a kind of change, named by what `entry` makes.
template <typename Entry>
void note(Changes& changes, const Entry& entry) {
  changes.count += 1;
  if (changes.named.size() < MaxNamedChanges) changes.named.push_back(entry());
}

// One line of the report: "3 areas added: A, B, C".
void addReportLine(std::string& lines, const Changes& changes, std::string_view what,
                   std::string_view lineEnd) {
  if (changes.count == 0) return;
  lines += std::to_string(changes.count);
  lines += changes.count == 1 ? " area " : " areas ";
  lines += what;
  lines += ':';
  for (size_t i = 0; i < changes.named.size(); ++i) {
    lines += i == 0 ? " " : ", ";
    lines += changes.named[i];
  }
  if (changes.count > changes.named.size()) {
    lines += " and " + std::to_string(changes.count - changes.named.size()) + " more";
  }
  lines += lineEnd;
}

}  // namespace

void beginDivision(AreaNaming& naming, const GroupEntry& entry) {
  naming.oldDivision = nullptr;
  naming.written = 0;
  naming.highest = 0;
  if (naming.old == nullptr || naming.renumber) return;
  if (const auto found = naming.old->divisions.find(std::string(text(entry.letter)));
      found != naming.old->divisions.end()) {
    naming.oldDivision = &found->second;
    naming.highest = found->second.highest;
  }
}

BoundedString nameNextArea(AreaNaming& naming, const GroupEntry& entry,
                           const BlockValues& values, const std::vector<std::string>*& handLines) {
  naming.written += 1;
  handLines = nullptr;
  OldControlFile* old = naming.old;
  if (old == nullptr || old->areas.empty()) {
    return areaNameFor(entry, static_cast<int32_t>(naming.written));
  }
  const std::string_view tag = values.value[static_cast<int>(BlockValue::Tag)];
  // The block after the one taken last, when it is the first block of this
  // tag, is the block that the search by the tag's key finds, without the
  // key being made.
  size_t place = naming.nextOld;
  if (place >= old->areas.size() || !old->areas[place].firstOfTag ||
      !sameTag(old->areas[place].tag, tag)) {
    place = firstBlockOfTag(*old, tagKey(tag));
  }
  // Of the blocks of this tag not yet taken, the first in the division
  // being written, else the first: a division whose letter stands twice
  // holds the same tags twice.
  if (place != NoOldArea && (old->areas[place].taken ||
                             old->areas[place].division != naming.oldDivision)) {
    size_t untaken = NoOldArea;
    // A tag given to more areas than this is a mistake the findings tell;
    // its later areas are named as new rather than searched for.
    int steps = MaxSameTagBlocks;
    for (size_t at = place; at != NoOldArea && steps-- > 0;) {
      const OldArea& block = old->areas[at];
      if (!block.taken) {
        if (block.division == naming.oldDivision) {
          untaken = at;
          break;
        }
        if (untaken == NoOldArea) untaken = at;
      }
      at = block.nextOfTag == 0 ? NoOldArea : block.nextOfTag - 1;
    }
    place = untaken;
  }
  OldArea* match = place == NoOldArea ? nullptr : &old->areas[place];
  BoundedString name = boundedString(MaxCapacity);
  if (naming.renumber) {
    name = areaNameFor(entry, static_cast<int32_t>(naming.written));
  } else if (match != nullptr && match->division == naming.oldDivision) {
    assign(name, match->name);
  } else {
    naming.highest += 1;
    name = areaNameFor(entry, static_cast<int32_t>(naming.highest));
  }
  if (match == nullptr) {
    note(naming.report.added, [&] { return visibleText(tag) + " " + visibleText(text(name)); });
    return name;
  }
  match->taken = true;
  naming.nextOld = place + 1;
  if (match->handLines != 0) handLines = &old->handLines[match->handLines - 1];
  if (match->name != text(name)) {
    note(naming.report.moved, [&] {
      return visibleText(tag) + " " + visibleText(match->name) + " -> " + visibleText(text(name));
    });
  }
  if (const std::string changed = changedValues(*match, values); !changed.empty()) {
    note(naming.report.changed, [&] { return visibleText(tag) + " (" + changed + ")"; });
  }
  return name;
}

void finishNaming(AreaNaming& naming) {
  if (naming.old == nullptr) return;
  for (const OldArea& area : naming.old->areas) {
    if (area.taken) continue;
    note(naming.report.removed, [&] {
      const std::string name = visibleText(area.name);
      return area.tag.empty() ? name : visibleText(area.tag) + " (was " + name + ")";
    });
  }
}

std::string reportText(const ChangeReport& report, std::string_view lineEnd) {
  std::string lines;
  addReportLine(lines, report.added, "added", lineEnd);
  addReportLine(lines, report.removed, "removed", lineEnd);
  addReportLine(lines, report.moved, "moved", lineEnd);
  addReportLine(lines, report.changed, "changed", lineEnd);
  return lines;
}

}  // namespace tarvolin
