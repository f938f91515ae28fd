// The options of a native reading, which the command line gives.
#pragma once

#include <vector>

#include "conversion/echo_lists.h"
#include "conversion/group_patterns.h"

namespace tarvolin {

/// What the command line adds to a native reading: where the areas without
/// a group of their own go, and where the areas without a description of
/// their own get one.
struct NativeOptions {
  /// The group of areas that get none from an ";EchoSpec" line, -$g or a
  /// pattern: a letter A-Z.
  char defaultGroup = 'A';
  /// The --group patterns, in order: the first that an area's tag matches
  /// gives its group.
  std::vector<GroupPattern> groupPatterns;
  /// The echo lists of --descriptions, read.
  EchoLists echoLists;
};

}  // namespace tarvolin
