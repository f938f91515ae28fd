// Bounded text values and the views a line is cut with: cutting, taking
// pieces, searching and keyword tests.
#include "text/bounded_string.h"
#include "text/text_view.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

// Goes through boundedString and assign, so the capacity is clamped to 1 to 255 and the text cut
// just as for any other value.
BoundedString value(std::string_view s, int capacity = 255) {
  BoundedString v = boundedString(capacity);
  assign(v, s);
  return v;
}

TEST(BoundedString, AssignCutsToCapacity) {
  const std::string hundred(100, 'x');
  EXPECT_EQ(text(value(hundred, 95)), hundred.substr(0, 95));
  EXPECT_EQ(text(value("Transient", 10)), "Transient");
  EXPECT_EQ(text(value("AB", 1)), "A");
  // With an empty source assign skips the copy and only sets the length to 0.
  EXPECT_EQ(length(value("", 30)), 0);
  // Bytes, not characters: byte 0 and bytes from 128 up are ordinary.
  const std::string bytes("a\0\x80\xff", 4);
  EXPECT_EQ(text(value(bytes, 4)), bytes);
  EXPECT_EQ(charAt(value(bytes), 4), '\xff');
}

TEST(BoundedString, AppendCutsToTheVariable) {
  BoundedString style = value("Local", 16);
  append(style, "ReadOnly");
  EXPECT_EQ(text(style), "LocalReadOnly");
  append(style, "ReadOnly");
  // 13 of 16 characters are taken, so room is 3 and only "Rea" of the second "ReadOnly" fits.
  EXPECT_EQ(text(style), "LocalReadOnlyRea");
  append(style, "");
  EXPECT_EQ(length(style), 16);
}

TEST(TextView, DropFrontAndFrontTable) {
  // A count of 0 or less takes nothing, and one past the end takes the whole text instead of
  // failing.
  const struct {
    int count;
    std::string_view dropped, taken;
  } cases[] = {
      {0, "abcdef", ""}, {-1, "abcdef", ""}, {3, "def", "abc"},
      {6, "", "abcdef"}, {7, "", "abcdef"},  {100, "", "abcdef"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dropFront("abcdef", c.count), c.dropped) << c.count;
    EXPECT_EQ(front("abcdef", c.count), c.taken) << c.count;
  }
}

TEST(TextView, PositionOfTable) {
  // Positions are 1-based, 0 means absent, case counts, and the first match wins: the quote in
  // x"y" is at 2, not 4.
  const struct {
    char c;
    std::string_view in;
    int expected;
  } cases[] = {{'a', "", 0}, {' ', "a b c", 2}, {'E', "echo", 0}, {'"', "x\"y\"", 2}, {'c', "abc", 3}};
  for (const auto& c : cases) EXPECT_EQ(positionOf(c.c, c.in), c.expected) << c.in;
}

TEST(BoundedString, AssignPartGivesWhatAssignGives) {
  // Pieces at every offset of a full value, of every length, so that the
  // short copies meet the end of the value's storage.
  std::string all;
  // Runs from '!' to 'z' and repeats after 90, so neighbours differ and a copy from a slightly
  // wrong offset shows.
  for (int i = 0; i < 255; ++i) all += static_cast<char>('!' + i % 90);
  const BoundedString from = value(all);
  // Capacities and lengths lie on both sides of 32 and 96, where assignPart changes its way of
  // copying.
  for (const int capacity : {1, 10, 30, 32, 33, 80, 95, 96, 97, 255}) {
    // Offset 255 equals the size, which substr still accepts, giving an empty piece; 256 would
    // throw.
    for (size_t offset = 0; offset <= 255; offset += 1) {
      for (const size_t length : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{96}, size_t{97},
                                  size_t{255}}) {
        const std::string_view piece = text(from).substr(offset, length);
        // The old text makes a length left unset visible, above all for empty pieces.
        BoundedString part = value("previous", capacity);
        assignPart(part, from, piece);
        EXPECT_EQ(text(part), text(value(piece, capacity))) << capacity << " " << offset << " " << length;
      }
    }
  }
}

TEST(BoundedString, CapacityPlaysNoPartAndStartsWithComparesBytes) {
  EXPECT_EQ(text(value("", 1)), text(value("", 80)));

  // The text is shorter than the keyword, 5 characters against 6, so the size test alone refuses
  // it.
  EXPECT_FALSE(startsWith(";Grou", ";Group"));
  EXPECT_TRUE(startsWith(";Group", ";Group"));
  EXPECT_TRUE(startsWith(";Groups and more", ";Group"));
  EXPECT_FALSE(startsWith(";group", ";Group"));
  EXPECT_FALSE(startsWith(" ;Group", ";Group"));
  EXPECT_FALSE(startsWith("", ";Group"));
}

}  // namespace
}  // namespace tarvolin
