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
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace tarvolin
