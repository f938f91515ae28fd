// Area names kept from the old control file, the next free numbers, and the
// report of what changed.
#include "conversion/area_naming.h"

#include "conversion/control_file_output.h"
#include "text/visible_text.h"

namespace tarvolin {

namespace {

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

// One line of the report: "3 areas added: A, B".
void addReportLine(std::string& lines, const std::vector<std::string>& entries,
                   std::string_view what, std::string_view lineEnd) {
  if (entries.empty()) return;
  lines += std::to_string(entries.size());
  lines += entries.size() == 1 ? " area " : " areas ";
  lines += what;
  lines += ':';
  for (size_t i = 0; i < entries.size(); ++i) {
    lines += i == 0 ? " " : ", ";
    lines += entries[i];
  }
  lines += lineEnd;
}

}  // namespace

void beginDivision(AreaNaming& naming, const GroupEntry& entry) {
  naming.division = std::string(text(entry.letter));
  naming.written = 0;
  naming.highest = 0;
  if (naming.old == nullptr || naming.renumber) return;
  if (const auto found = naming.old->highest.find(naming.division);
      found != naming.old->highest.end()) {
    naming.highest = found->second;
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
  OldArea* match = nullptr;
  const std::string_view tag = values.value[static_cast<int>(BlockValue::Tag)];
  if (const auto found = old->byTag.find(tagKey(tag)); found != old->byTag.end()) {
    match = &old->areas[found->second];
    if (match->taken) match = nullptr;
  }
  BoundedString name = boundedString(MaxCapacity);
  if (naming.renumber) {
    name = areaNameFor(entry, static_cast<int32_t>(naming.written));
  } else if (match != nullptr && match->division == naming.division) {
    assign(name, match->name);
  } else {
    naming.highest += 1;
    name = areaNameFor(entry, static_cast<int32_t>(naming.highest));
  }
  const std::string shownTag = visibleText(tag);
  if (match == nullptr) {
    naming.report.added.push_back(shownTag + " " + visibleText(text(name)));
    return name;
  }
  match->taken = true;
  handLines = &match->handLines;
  if (match->name != text(name)) {
    naming.report.moved.push_back(shownTag + " " + visibleText(match->name) + " -> " +
                                  visibleText(text(name)));
  }
  if (const std::string changed = changedValues(*match, values); !changed.empty()) {
    naming.report.changed.push_back(shownTag + " (" + changed + ")");
  }
  return name;
}

void finishNaming(AreaNaming& naming) {
  if (naming.old == nullptr) return;
  for (const OldArea& area : naming.old->areas) {
    if (area.taken) continue;
    const std::string name = visibleText(area.name);
    naming.report.removed.push_back(area.tag.empty() ? name
                                                     : visibleText(area.tag) + " (was " + name + ")");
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
