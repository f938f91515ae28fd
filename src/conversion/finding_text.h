// The pieces that findings' texts are made of, in one form for both
// readings: configuration text quoted, byte counts, ordinals and places.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin {

/// A text from the configuration in single quotes, with what a terminal
/// would act on made visible.
std::string quoted(std::string_view s);

/// "95 bytes".
std::string bytes(int n);

/// "1st", "2nd", "3rd", "4th", ... "11th", "21st".
std::string ordinal(int n);

/// "line 12", or "line 12 of FILE" when `otherFile` is not empty: a line of
/// another file than the one the finding is about.
std::string lineName(uint64_t line, std::string_view otherFile = {});

/// The finding of a line longer than the `capacity` bytes that are read.
std::string longLineText(int capacity);

}  // namespace tarvolin
