// Text from a configuration or a path, made safe to show on a terminal:
// control characters and bytes that are not valid UTF-8 become visible
// escapes, so that no such text can move the cursor, set a title, reach the
// clipboard or start a new line of output.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

/// `text` with a tab as \t, a line feed as \n, a carriage return as \r,
/// every other control character (below 0x20, 0x7F, and U+0080 to U+009F)
/// and every byte that is not part of valid UTF-8 as \x and two hex digits
/// (\x1b, \xff), and every format character (Unicode's category Cf, such
/// as the bidirectional overrides, and U+2028 and U+2029) as \u{} around
/// its code point in at least four hex digits (\u{202E}). Other valid UTF-8
/// stays as it is; so does a backslash.
std::string visibleText(std::string_view text);

/// visibleText for a path in the console dialogue, which shows it as it was
/// given: a tab stays a tab, as it drives no terminal.
std::string dialogueText(std::string_view text);

}  // namespace tarvolin
