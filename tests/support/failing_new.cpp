#include "support/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tolvane::test_support {

namespace {

std::atomic<std::size_t> counted{0};
std::atomic<std::size_t> failing{0};

void* allocate(std::size_t size) {
  const std::size_t nth = ++counted;
  if (nth == failing.load()) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void fail_allocation(std::size_t nth) {
  counted = 0;
  failing = nth;
}

std::size_t allocations_counted() { return counted; }

}  // namespace tolvane::test_support

// The replaceable allocation functions, the nothrow forms among them (std::stable_sort asks for
// its buffer with one, and a sanitizer's own would hand out a block this delete cannot free); the
// aligned forms are not used by the code under test.
void* operator new(std::size_t size) { return tolvane::test_support::allocate(size); }
void* operator new[](std::size_t size) { return tolvane::test_support::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*nothrow*/) noexcept {
  try {
    return tolvane::test_support::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* block, const std::nothrow_t& /*nothrow*/) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t& /*nothrow*/) noexcept { std::free(block); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
