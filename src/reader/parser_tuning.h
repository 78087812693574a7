// Settings of the record parser that tests change and the tool never does: how often a long line
// is shrunk while it arrives, and which scan finds the line ends and backslashes.
#pragma once

#include <cstddef>

namespace tolvane {

/// How the parser finds the line ends and backslashes of its input: as bit masks, 64 bytes at a
/// time, with SSE2 compares (every x86-64 processor has them) or byte by byte. Both give the same
/// masks; the tool uses the vector one wherever the build has it.
enum class Scanner { vector, plain };
#if defined(__SSE2__) || defined(_M_X64)
inline constexpr Scanner kDefaultScanner = Scanner::vector;
#else
inline constexpr Scanner kDefaultScanner = Scanner::plain;
#endif

/// The size past which a line that arrives in pieces is first shrunk.
inline constexpr std::size_t kFirstShrink = std::size_t{64} * 1024;

/// A parser's settings: a line longer than `first_shrink` bytes that arrives in pieces is shrunk
/// while it arrives, and again each time it doubles (tests set it low to shrink often); `scanner`
/// is the scan used.
struct ParserTuning {
  std::size_t first_shrink = kFirstShrink;
  Scanner scanner = kDefaultScanner;
};

}  // namespace tolvane
