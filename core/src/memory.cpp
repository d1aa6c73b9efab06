/*
 * Allocates and frees raw bytes, throwing instead of returning null, with a shared countdown that
 * tests arm to make allocations fail.
 */
#include "core/memory.h"

#include <atomic>
#include <cstdlib>

namespace orvane {
namespace {
// -1: not armed. Otherwise the number of allocations still allowed.
std::atomic<long long> g_allocations_left{-1};
}  // namespace

char* AllocateBytes(std::size_t byte_count) {
  if (g_allocations_left.load(std::memory_order_relaxed) >= 0 &&
      g_allocations_left.fetch_sub(1, std::memory_order_relaxed) <= 0) {
    // fetch_sub may just have taken 0 to -1, the unarmed value; storing 0 keeps later calls
    // failing until StopFailingAllocations.
    g_allocations_left.store(0, std::memory_order_relaxed);
    throw OutOfMemory();
  }
  // malloc(0) may return null, which would look like a failure.
  void* bytes = std::malloc(byte_count == 0 ? 1 : byte_count);
  if (bytes == nullptr) throw OutOfMemory();
  return static_cast<char*>(bytes);
}

void FreeBytes(char* bytes) noexcept { std::free(bytes); }

namespace testing {
void FailAllocationsAfter(std::size_t successful_allocations) noexcept {
  g_allocations_left.store(static_cast<long long>(successful_allocations), std::memory_order_relaxed);
}
void StopFailingAllocations() noexcept { g_allocations_left.store(-1, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace orvane
