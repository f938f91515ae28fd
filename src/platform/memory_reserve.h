// Memory set aside at start-up, so that memory that runs out later can
// still be reported instead of ending the process.
#pragma once

#include <cstddef>

namespace tarvolin {

/// The bytes set aside: room for the exception that reports the failure and
/// for the report's own needs, such as the buffer of standard output.
inline constexpr size_t MemoryReserveSize = size_t{64} * 1024;

/// Sets MemoryReserveSize bytes aside and installs a new-handler that, the
/// first time an allocation fails, gives them back and throws
/// std::bad_alloc. The runtime needs memory to throw that exception too,
/// and where its own emergency store could not be had at start-up (under a
/// tight `ulimit -v`) it would end the process instead; the reserve gives
/// it that memory. Call first thing in main. False when the reserve itself
/// cannot be had: memory is short before anything is done.
bool reserveMemoryForFailure();

}  // namespace tarvolin
