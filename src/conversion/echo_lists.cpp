// Echo lists: each read once into memory, its lines cut into tag and
// description, and the descriptions of the configuration's tags noted.
#include "conversion/echo_lists.h"

#include <array>

#include "conversion/area_definitions.h"
#include "conversion/finding_text.h"
#include "conversion/tag_registry.h"
#include "text/io_failure.h"
#include "text/line_reader.h"
#include "text/text_view.h"
#include "text/visible_text.h"

namespace tarvolin {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// Hands each line of `list` to `take` with its number, from 1.
template <typename Take>
void eachLine(const EchoList& list, Take take) {
  const std::string_view all = list.lines;
  uint64_t number = 0;
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\n', at);
    take(all.substr(at, end - at), ++number, at);
    at = end + 1;
  }
}

// Why a malformed line gives no description.
std::string malformedText(const ListLine& l) {
  switch (l.kind) {
    case ListLineKind::NoDescription:
      return joined({"tag ", quoted(l.tag), " has no description"});
    case ListLineKind::LongTag:
      return joined({"tag ", quoted(l.tag), " is longer than the ", bytes(TagCapacity),
                     " an area tag keeps"});
    case ListLineKind::ControlByte:
      return joined({"line of tag ", quoted(l.tag), " holds the control byte ",
                     quoted(std::string_view(&l.controlByte, 1))});
    default:
      return {};
  }
}

}  // namespace

ListLine parseListLine(std::string_view line) {
  ListLine l;
  size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at == line.size() || line[at] == ';') return l;
  const size_t tagStart = at;
  while (at < line.size() && !isBlank(line[at])) ++at;
  l.tag = line.substr(tagStart, at - tagStart);
  while (at < line.size() && isBlank(line[at])) ++at;
  size_t end = line.size();
  while (end > at && isBlank(line[end - 1])) --end;
  l.description = line.substr(at, end - at);
  for (const char c : line) {
    if (!isControlByte(c)) continue;
    l.kind = ListLineKind::ControlByte;
    l.controlByte = c;
    return l;
  }
  if (l.tag.size() > static_cast<size_t>(TagCapacity)) {
    l.kind = ListLineKind::LongTag;
  } else if (l.description.empty()) {
    l.kind = ListLineKind::NoDescription;
  } else {
    l.kind = ListLineKind::Entry;
  }
  return l;
}

Status readEchoList(FileSystem& files, std::string_view path, EchoList& list) {
  LineReader reader;
  if (Status status = openForReading(reader, files, path); !status.ok()) return status;
  if (reader.opened.size > MaxEchoListSize) {
    return failedWith(StatusKind::TooLarge, 0, "larger than an echo list may be",
                      std::string(path));
  }
  list.path = std::string(path);
  list.lines.clear();
  list.lines.reserve(static_cast<size_t>(reader.opened.size) + 1);
  try {
    std::array<char, EchoListLineCapacity> line{};
    while (!atEnd(reader)) {
      const size_t n = readLineInto(reader, line.data(), line.size());
      list.lines.append(line.data(), n);
      list.lines += '\n';
    }
    closeReader(reader);
  } catch (const IoFailure& failure) {
    return failedWith(failure.kind, failure.code,
                      failure.reason.empty() ? std::string("reading it failed") : failure.reason,
                      std::string(path));
  }
  return {};
}

void indexEchoLists(EchoLists& lists, const HeldTag& held) {
  lists.byTag.clear();
  for (size_t i = 0; i < lists.lists.size(); ++i) {
    eachLine(lists.lists[i], [&](std::string_view line, uint64_t number, size_t at) {
      const ListLine l = parseListLine(line);
      if (l.kind != ListLineKind::Entry || !held(l.tag)) return;
      ListedDescription listed;
      listed.list = static_cast<uint32_t>(i);
      listed.length = static_cast<uint32_t>(l.description.size());
      listed.offset = at + static_cast<size_t>(l.description.data() - line.data());
      listed.line = number;
      // The first line that names a tag gives its description.
      lists.byTag.emplace(tagHash(l.tag), listed);
    });
  }
}

const ListedDescription* listedDescription(const EchoLists& lists, std::string_view tag) {
  if (lists.byTag.empty()) return nullptr;
  const auto found = lists.byTag.find(tagHash(tag));
  return found == lists.byTag.end() ? nullptr : &found->second;
}

std::string_view descriptionText(const EchoLists& lists, const ListedDescription& listed) {
  return std::string_view(lists.lists[listed.list].lines).substr(listed.offset, listed.length);
}

void reportEchoListLines(const EchoLists& lists, const HeldTag& held, const FindingSink& sink) {
  for (const EchoList& list : lists.lists) {
    eachLine(list, [&](std::string_view line, uint64_t number, size_t /*at*/) {
      const ListLine l = parseListLine(line);
      if (l.kind == ListLineKind::Skipped || l.kind == ListLineKind::Entry) return;
      const FindingsAt here{sink, list.path, number};
      if (!held(l.tag)) {
        reportAt(here, FindingKind::EchoListUnused,
                 joined({malformedText(l),
                         ": the line is not read (no area of the configuration has this tag)"}));
        return;
      }
      // Another line of the lists, before this one or after it, may still
      // describe the area: the finding then points to it.
      const ListedDescription* other = listedDescription(lists, l.tag);
      if (other == nullptr) {
        reportAt(here, FindingKind::EchoList,
                 joined({malformedText(l), ": the line is not read, and gives area ", quoted(l.tag),
                         " no description"}));
      } else {
        const EchoList& otherList = lists.lists[other->list];
        reportAt(here, FindingKind::EchoList,
                 joined({malformedText(l), ": the line is not read; ",
                         lineName(other->line, &otherList == &list ? std::string()
                                                                   : visibleText(otherList.path)),
                         " describes area ", quoted(l.tag)}));
      }
    });
  }
}

}  // namespace tarvolin
