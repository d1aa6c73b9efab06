// Where the string type gets its bytes, and how running out is reported.
#pragma once

#include <cstddef>
#include <new>

namespace orvane {

/// Thrown by every string operation that cannot obtain memory. Its text is
/// the one the user sees.
class OutOfMemory : public std::bad_alloc {
public:
  [[nodiscard]] const char* what() const noexcept override { return "Out of memory."; }
};

/// Raw bytes for string buffers; throws OutOfMemory, never returns null.
[[nodiscard]] char* AllocateBytes(std::size_t byte_count);
void FreeBytes(char* bytes) noexcept;

namespace testing {
/// Lets the next `successful_allocations` calls of AllocateBytes succeed and
/// makes every later one throw OutOfMemory, until StopFailingAllocations.
void FailAllocationsAfter(std::size_t successful_allocations) noexcept;
void StopFailingAllocations() noexcept;
}  // namespace testing

}  // namespace orvane
