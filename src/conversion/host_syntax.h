// The host's control-file syntax: the words it knows, the prefixes of an
// area block's attribute lines, and the rules by which it reads a value.
// The writer takes what the host gets from here, and the findings take the
// host's reading rules from here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

/// The lines that open and close a division and an area block.
inline constexpr std::string_view DivisionBeginWord = "MsgDivisionBegin ";
inline constexpr std::string_view DivisionEndLine = "MsgDivisionEnd";
inline constexpr std::string_view AreaBeginWord = "MsgArea ";
inline constexpr std::string_view AreaEndLine = "End MsgArea";

/// A division that the configuration gives no text and no origin of its
/// own: "MsgDivisionBegin L Normal . Group L", and an origin of ". .", which
/// leaves both addresses and the origin's text to the host: its areas get
/// no Origin line.
inline constexpr std::string_view DefaultDivisionText = "Normal . Group ";
inline constexpr std::string_view DefaultOrigin = ". .";

// The attribute lines of an area block: eight blanks, the attribute's name,
// and blanks up to column 25, where its value begins. Plain arrays, so that
// they lie in read-only data.
inline constexpr char AcsPrefix[] = "        ACS             ";
inline constexpr char DescPrefix[] = "        Desc            ";
inline constexpr char PathPrefix[] = "        Path            ";
inline constexpr char OriginPrefix[] = "        Origin          ";
inline constexpr char TagPrefix[] = "        Tag             ";
inline constexpr char StylePrefix[] = "        Style           ";

/// The kind of message base that an area's Style line names first.
enum class MessageBase { Squish, Msg };
inline constexpr std::string_view SquishBase = "Squish";
inline constexpr std::string_view MsgBase = "*.MSG";

/// The Style line's words after the base's, for an echo area and for a
/// local one; the read-only word follows them.
inline constexpr std::string_view EchoStyleWords = " Pub Echo ";
inline constexpr std::string_view LocalStyleWords = " Pub Local";
/// The Style word of a read-only area, after EchoStyleWords and, with a
/// blank before it, after LocalStyleWords.
inline constexpr std::string_view ReadOnlyWord = "ReadOnly";

/// The most characters of an ACS value: the longest access class.
inline constexpr int AccessClassCapacity = 10;

/// An access class of the host and the ";EchoSpec" flag letter that names it.
struct AccessFlag {
  char letter;
  std::string_view accessClass;
};

/// The host's stock access classes, from the highest to the lowest.
inline constexpr AccessFlag AccessFlags[] = {
    {'s', "Sysop"},   {'a', "Asstsysop"}, {'c', "Clerk"},   {'e', "Extra"},
    {'f', "Favored"}, {'p', "Privil"},    {'w', "Worthy"},  {'n', "Normal"},
    {'l', "Limited"}, {'d', "Demoted"},   {'t', "Transient"},
};

/// The flag letters of a local area and of a read-only one.
inline constexpr char LocalFlag = 'o';
inline constexpr char ReadOnlyFlag = 'r';

/// The access class that flag `letter` names, if it names one.
std::optional<std::string_view> accessClassOf(char letter);

/// Whether `letter` is a flag letter that the conversion acts on.
bool isFlagLetter(char letter);

/// Every flag letter the conversion acts on, as "o, r, s, ..." for messages.
std::string flagLetterList();

/// Whether `word` is one of the host's stock access classes, capitals
/// ignored.
bool isAccessClass(std::string_view word);

/// The characters at which the host ends a value of an area block: "%",
/// ";" and the NUL byte.
inline constexpr std::string_view CutSigns = std::string_view("%;\0", 3);

/// Whether the host takes `c` as the end of a word: a blank or a tab.
inline bool isWordSeparator(char c) { return c == ' ' || c == '\t'; }

/// Whether the host reads `word` as an address of an Origin line: "." for
/// its own address, or zone:net/node with an optional .point.
bool isDotOrAddress(std::string_view word);

/// The largest number of an address part that the host keeps; a larger
/// one wraps around silently.
inline constexpr int MaxAddressNumber = 65535;

/// Whether an address that isDotOrAddress accepts holds a number over
/// MaxAddressNumber.
bool addressNumberTooLarge(std::string_view address);

/// The first words of a text as the host cuts it, at blanks and tabs.
struct Words {
  std::string_view word[3];
  /// How many words the text holds, counted up to one more than were asked.
  int count = 0;
};

/// The first `count` (at most 3) words of `s`, fewer when it holds fewer.
Words firstWords(std::string_view s, int count);

/// Whether an origin gives the host neither an address nor a text: no words,
/// or exactly "." and ".". An area block then has no Origin line, and the
/// host gives the area its own name and addresses; with an Origin line it
/// would store an empty origin text and put it on every message.
bool originSaysNothing(std::string_view origin);

/// Whether an origin gives the host two words and nothing after them, one
/// of them an address: the host then stores an empty origin text.
bool originHasNoText(std::string_view origin);

/// An origin from its second word on: the second address and the text;
/// empty when it has no second word.
std::string_view originAfterFirstWord(std::string_view origin);

/// The most characters of an address the program writes on an area's own
/// Origin line: "65535:65535/65535.65535".
inline constexpr int AddressCapacity = 23;

/// The words the host expects in a division line's text, in order.
inline constexpr int DivisionWords = 3;

}  // namespace tarvolin
