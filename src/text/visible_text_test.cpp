// Visible escapes: what a terminal would act on is shown, valid UTF-8 is
// kept.
#include "text/visible_text.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(VisibleText, EscapesWhatATerminalWouldActOn) {
  const struct {
    std::string_view text, shown;
  } cases[] = {
      {"c:\\msg\\books", "c:\\msg\\books"},
      {"a\tb", "a\\tb"},
      {"two\nlines\r", "two\\nlines\\r"},
      {"\x1b]0;title\a", "\\x1b]0;title\\x07"},
      {"\x1b]52;c;Y3VybA==\x07", "\\x1b]52;c;Y3VybA==\\x07"},
      {"back\bspace\x7f", "back\\x08space\\x7f"},
      {std::string_view("nul\0here", 8), "nul\\x00here"},
      {"lone \xff byte", "lone \\xff byte"},
      {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"overlong \xc0\xaf, cut \xe2\x82", "overlong \\xc0\\xaf, cut \\xe2\\x82"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
      {"", ""},
      // Format characters: a right-to-left override that would show the
      // rest reversed, an isolate, the marks, a zero-width space, the line
      // and paragraph separators, a byte-order mark inside a value, a soft
      // hyphen and a tag character.
      {"kind ]tuc[ \xe2\x80\xae]tuc[", "kind ]tuc[ \\u{202E}]tuc["},
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u{2066}x\\u{2069}"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\x8b", "\\u{200E}\\u{200F}\\u{200B}"},
      {"a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u{2028}b\\u{2029}"},
      {"tag\xef\xbb\xbf", "tag\\u{FEFF}"},
      {"soft\xc2\xadhyphen", "soft\\u{00AD}hyphen"},
      {"\xf3\xa0\x80\x81", "\\u{E0001}"},
      // Neighbours of the format characters stay as they are.
      {"\xe2\x80\x8a\xe2\x80\x90\xc2\xae", "\xe2\x80\x8a\xe2\x80\x90\xc2\xae"},
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.text), c.shown) << c.shown;
}

// The dialogue shows a path as it was given: a tab stays a tab; everything
// else is escaped as in findings.
TEST(VisibleText, DialogueKeepsTabs) {
  EXPECT_EQ(dialogueText("my\tconfig.cfg"), "my\tconfig.cfg");
  EXPECT_EQ(dialogueText("a\tb\x1b[2J\n\xe2\x80\xae"), "a\tb\\x1b[2J\\n\\u{202E}");
}

}  // namespace
}  // namespace tarvolin
