// Echo lists: the plain text files in which networks publish their echoes,
// one a line: the tag, blanks, the description; a line that begins with ';'
// is a comment. --descriptions reads each once into memory, and an area whose
// configuration gives it no description gets the one of the first list line
// that names its tag, capitals ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/findings.h"
#include "seams/file_system.h"

namespace tarvolin {

/// The option that names an echo list, up to its path.
inline constexpr std::string_view DescriptionsOption = "--descriptions=";

/// The largest echo list that is read: the largest lists that networks
/// publish hold a few megabytes, and each is held in memory for the run.
inline constexpr uint64_t MaxEchoListSize = uint64_t{16} << 20;

/// The most characters of a list line that are read: far more than a tag and
/// a description that the control file keeps. The rest of a longer line is
/// not read.
inline constexpr size_t EchoListLineCapacity = 1024;

/// What a line of an echo list is.
enum class ListLineKind : uint8_t {
  /// A line of blanks only, or a comment.
  Skipped,
  /// A tag and its description.
  Entry,
  /// The malformed lines, which give no description: a tag alone, a tag
  /// longer than an area tag keeps, and a line that holds a control byte.
  NoDescription,
  LongTag,
  ControlByte,
};

/// One line of an echo list, cut: the views are views of the line.
struct ListLine {
  ListLineKind kind = ListLineKind::Skipped;
  /// The first word; empty for a skipped line.
  std::string_view tag;
  /// What follows the tag and its blanks, without blanks at its end.
  std::string_view description;
  /// With ControlByte: the first control byte.
  char controlByte = 0;
};

/// Cuts one line of an echo list (without its line end). Words are
/// separated by blanks and tabs. A control byte is one below 0x20 other
/// than a tab, or 0x7F; bytes above 0x7F are text, as lists in CP866 or
/// Latin-1 hold them.
ListLine parseListLine(std::string_view line);

/// One echo list as read.
struct EchoList {
  /// As given.
  std::string path;
  /// Every line as read, each ended by '\n' in place of its own line end,
  /// so that the lines keep their numbers.
  std::string lines;
};

/// Where a list gives a description: the list (its index), the line's
/// number, and the description's place in the list's lines.
struct ListedDescription {
  uint32_t list = 0;
  uint32_t length = 0;
  uint64_t offset = 0;
  uint64_t line = 0;
};

/// The lists of a run, in the order given, and the descriptions they give
/// to the tags of the configuration, by tagHash.
struct EchoLists {
  std::vector<EchoList> lists;
  std::unordered_map<uint64_t, ListedDescription> byTag;
};

/// Whether the configuration holds an area of the tag.
using HeldTag = std::function<bool(std::string_view tag)>;

/// Reads the list at `path` through `files` into `list`. A file larger than
/// MaxEchoListSize is refused (TooLarge); a failure to open or read it gives
/// its status.
Status readEchoList(FileSystem& files, std::string_view path, EchoList& list);

/// Notes, for each tag that `held` says the configuration holds, the
/// description of the first well-formed line that names it: the lists in
/// their order, each from its first line.
void indexEchoLists(EchoLists& lists, const HeldTag& held);

/// The description that the lists give `tag`; null when none does.
const ListedDescription* listedDescription(const EchoLists& lists, std::string_view tag);

/// The text of a description noted by indexEchoLists.
std::string_view descriptionText(const EchoLists& lists, const ListedDescription& listed);

/// Hands each malformed line of the lists to `sink`, in the order of the
/// lists and their lines: of the kind EchoList when `held` says the
/// configuration holds its tag, and EchoListUnused otherwise.
void reportEchoListLines(const EchoLists& lists, const HeldTag& held, const FindingSink& sink);

}  // namespace tarvolin
