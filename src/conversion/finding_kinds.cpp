// The names of the kinds of findings.
#include "conversion/finding_kinds.h"

#include <algorithm>
#include <iterator>

namespace tarvolin {

namespace {

// Looks a kind up in FindingKinds by using its value as the index, which kindsInOrder makes sure
// of at compile time, and a name by a search from the front.
constexpr bool kindsInOrder() {
  for (size_t i = 0; i < FindingKindCount; ++i) {
    if (static_cast<size_t>(FindingKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(kindsInOrder(), "FindingKinds lists the kinds in the order of FindingKind");

}  // namespace

std::string_view nameOf(FindingKind kind) {
  return FindingKinds[static_cast<size_t>(kind)].name;
}

Severity severityOf(FindingKind kind) { return FindingKinds[static_cast<size_t>(kind)].severity; }

std::string_view nameOf(Severity severity) {
  return severity == Severity::Note ? "note" : "warning";
}

std::optional<FindingKind> findingKindNamed(std::string_view name) {
  const auto* info = std::find_if(std::begin(FindingKinds), std::end(FindingKinds),
                                  [name](const FindingKindInfo& i) { return i.name == name; });
  // The match is exact, so a name in other capitals also gives nullopt.
  if (info == std::end(FindingKinds)) return std::nullopt;
  return info->kind;
}

}  // namespace tarvolin
