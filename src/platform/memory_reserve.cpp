// The memory reserve and the new-handler that spends it.
#include "platform/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace tarvolin {
namespace {

// The reserve, held until the first allocation fails; like a signal
// handler's record, the new-handler can reach it only here.
void* Reserve = nullptr;

void spendReserve() {
  std::free(Reserve);
  Reserve = nullptr;
  // From now on a failing allocation throws as if no handler were
  // installed.
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

bool reserveMemoryForFailure() {
  // Taken from malloc, which fails with a null pointer: the runtime's
  // non-throwing new throws and catches inside, and throwing is what may be
  // impossible here.
  if (Reserve == nullptr) Reserve = std::malloc(MemoryReserveSize);
  if (Reserve == nullptr) return false;
  std::set_new_handler(spendReserve);
  return true;
}

}  // namespace tarvolin
