// Numbers drawn from a fixed seed, for the tests that generate their inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tolvane::test_support {

/// Draws numbers from a fixed seed the same way on every platform (the standard distributions
/// may differ between libraries; the engine may not).
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  /// A number from 0 to `bound` - 1.
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }
  bool one_in(std::size_t n) { return below(n) == 0; }
  /// One of `from`.
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

 private:
  std::mt19937 engine_;
};

}  // namespace tolvane::test_support
