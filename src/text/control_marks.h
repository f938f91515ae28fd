// The places of the bytes that end lines and text (CR, LF, Ctrl-Z) in a
// block of a file, marked a bit per byte for the line reader: with the
// widest vectors that the processor running the program has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/processor.h"

namespace tarvolin {

/// The bytes that end lines, CR LF, CR or LF, and the one that ends the text.
inline constexpr char CR = 13;
inline constexpr char LF = 10;
inline constexpr char CtrlZ = 26;

/// Sets bit i of `marks[w]` when byte 64 * w + i of the `words` 64-byte
/// words at `bytes` is a CR, an LF or a Ctrl-Z, and clears it otherwise.
using MarkControls = void (*)(const char* bytes, size_t words, uint64_t* marks);


/// The quickest way of marking that this processor runs, chosen once.
MarkControls controlMarking();

/// Every way of marking that this processor runs, the plainest first: so
/// that tests can hold them to the same marks.
std::vector<ProcessorWay<MarkControls>> controlMarkings();

}  // namespace tarvolin
