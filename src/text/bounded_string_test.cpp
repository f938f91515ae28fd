// Bounded text values: cutting, slicing, searching and keyword tests.
#include "text/bounded_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  EXPECT_EQ(length(value("", 30)), 0);
  // Bytes, not characters: byte 0 and bytes from 128 up are ordinary.
  const std::string bytes("a\0\x80\xff", 4);
  EXPECT_EQ(text(value(bytes, 4)), bytes);
  EXPECT_EQ(charAt(value(bytes), 4), '\xff');
}

TEST(BoundedString, ConcatCutsTo255ThenToTheVariable) {
  BoundedString name = boundedString(5);
  assign(name, text(concat("B", "12345")));
  EXPECT_EQ(text(name), "B1234");
  assign(name, text(concat("B", "1234")));
  EXPECT_EQ(text(name), "B1234");
  const std::string a(200, 'a'), b(100, 'b');
  EXPECT_EQ(text(concat(a, b)), a + std::string(55, 'b'));
}

TEST(BoundedString, SliceTable) {
  const BoundedString s = value("abcdef");
  const struct {
    int16_t start, count;
    std::string_view expected;
  } cases[] = {
      {0, 3, "abc"}, {-1, 3, "abc"}, {4, 100, "def"}, {6, 1, "f"},
      {7, 1, ""},    {1, 0, ""},     {1, -1, ""},     {256, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(slice(s, c.start, c.count)), c.expected) << c.start << "," << c.count;
  }
}

TEST(BoundedString, EraseTable) {
  const struct {
    int16_t start, count;
    std::string_view expected;
  } cases[] = {
      {0, 3, "abcdef"}, {7, 1, "abcdef"}, {2, 0, "abcdef"}, {2, -1, "abcdef"},
      {5, 10, "abcd"},  {1, 7, ""},       {2, 2, "adef"},   {6, 1, "abcde"},
  };
  for (const auto& c : cases) {
    BoundedString s = value("abcdef");
    erase(s, c.start, c.count);
    EXPECT_EQ(text(s), c.expected) << c.start << "," << c.count;
  }
}

TEST(BoundedString, FindTable) {
  const struct {
    std::string_view pattern, in;
    int expected;
  } cases[] = {
      {"", "abc", 0},      {"a", "", 0},   {"ab", "a", 0},   {" ", "a b c", 2},
      {"Echo", "echo", 0}, {"abc", "abc", 1}, {"\"", "x\"y\"", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.pattern, value(c.in)), c.expected) << c.pattern << " in " << c.in;
  }
}

TEST(BoundedString, AssignPartGivesWhatAssignGives) {
  // Pieces at every offset of a full value, of every length, so that the
  // short copies meet the end of the value's storage.
  std::string all;
  for (int i = 0; i < 255; ++i) all += static_cast<char>('!' + i % 90);
  const BoundedString from = value(all);
  for (const int capacity : {1, 10, 30, 32, 33, 80, 95, 96, 97, 255}) {
    for (size_t offset = 0; offset <= 255; offset += 1) {
      for (const size_t length : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{96}, size_t{97},
                                  size_t{255}}) {
        const std::string_view piece = text(from).substr(offset, length);
        BoundedString part = value("previous", capacity);
        assignPart(part, from, piece);
        EXPECT_EQ(text(part), text(value(piece, capacity))) << capacity << " " << offset << " " << length;
      }
    }
  }
}

TEST(BoundedString, ToDecimalTable) {
  const struct {
    int32_t n;
    std::string_view expected;
  } cases[] = {{0, "0"}, {7, "7"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-32768"}, {40000, "40000"}};
  for (const auto& c : cases) EXPECT_EQ(text(toDecimal(c.n)), c.expected);
}

TEST(BoundedString, EqualsAndStartsWithCompareBytes) {
  EXPECT_FALSE(equals("A", "a"));
  EXPECT_FALSE(equals("ab", "abc"));
  EXPECT_TRUE(equals(text(value("", 1)), text(value("", 80))));

  EXPECT_FALSE(startsWith(";Grou", ";Group"));
  EXPECT_TRUE(startsWith(";Group", ";Group"));
  EXPECT_TRUE(startsWith(";Groups and more", ";Group"));
  EXPECT_FALSE(startsWith(";group", ";Group"));
  EXPECT_FALSE(startsWith(" ;Group", ";Group"));
  EXPECT_FALSE(startsWith("", ";Group"));
}

}  // namespace
