// Failing allocations on purpose: the unit tests' global operator new can be told to throw
// std::bad_alloc at one chosen allocation, so that every out-of-memory path can be reached.
#pragma once

#include <cstddef>

namespace tolvane::test_support {

/// Counts the allocations made through operator new from now on, and makes the `nth` of them
/// (counting from 1) throw std::bad_alloc; 0 fails none. Only that one fails: the code that
/// handles the failure may allocate again.
void fail_allocation(std::size_t nth);

/// The allocations counted since fail_allocation was last called.
std::size_t allocations_counted();

/// Makes the `nth` allocation fail (that one alone, as fail_allocation does) while it lives, and
/// stops counting when it goes.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t nth) { fail_allocation(nth); }
  ~FailingAllocations() { fail_allocation(0); }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace tolvane::test_support
