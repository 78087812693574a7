// The record reader's parser: turns the bytes of a record file, in pieces, into pairs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "table/designator_map.h"

namespace tolvane {

/// How the reader finds the line ends and backslashes of its input: as bit masks, 64 bytes at a
/// time, with SSE2 compares (every x86-64 processor has them) or byte by byte. Both give the same
/// masks; the tool uses the vector one wherever the build has it.
enum class Scanner { vector, plain };
#if defined(__SSE2__) || defined(_M_X64)
inline constexpr Scanner kDefaultScanner = Scanner::vector;
#else
inline constexpr Scanner kDefaultScanner = Scanner::plain;
#endif

/// Turns the bytes of a record file, fed in pieces cut anywhere, into pairs in a DesignatorMap.
///
/// Lines end at LF; a CR right before an LF is not part of its line, any other CR is. Where
/// `eof_byte_ends_input` is set (the convention of Windows text files), the first byte 0x1A ends
/// the input for good: nothing after it is looked at. The first line is skipped. Each later line of three or
/// more bytes is classed by its last three: two trailing backslashes close a group naming an old designator,
/// three or more close one naming a new designator, anything else (a plain line) opens or extends a group. A
/// group is named by the first token of the line that opened it. Lines shorter than three bytes are ignored.
/// Memory stays bounded by the designators held, however long a line is.
class RecordParser {
 public:
  /// A line longer than `first_shrink` bytes that arrives in pieces is shrunk while it arrives,
  /// and again each time it doubles; tests set it low to shrink often. Tests also pick the scanner.
  explicit RecordParser(DesignatorMap& map, bool eof_byte_ends_input = false,
                        std::size_t first_shrink = kFirstShrink, Scanner scanner = kDefaultScanner)
      : map_(map),
        eof_byte_ends_input_(eof_byte_ends_input),
        first_shrink_(first_shrink),
        scanner_(scanner),
        shrink_at_(first_shrink) {}

  static constexpr std::size_t kFirstShrink = std::size_t{64} * 1024;

  /// Takes the next bytes of the input; returns false once the input has ended (at a byte 0x1A),
  /// after which further bytes are ignored. They need stay valid only until feed returns: a name
  /// the parser still holds then is copied before it returns. Throws std::bad_alloc or
  /// std::length_error when the table cannot grow.
  bool feed(std::string_view bytes);

  /// Marks the end of the input: a last line without a line end is taken as it stands.
  void finish();

 private:
  /// A designator the parser holds on to: a view into the bytes being parsed, so that most
  /// records cost no copy, copied into storage of its own before those bytes go away.
  class HeldName {
   public:
    void set(std::string_view name);
    [[nodiscard]] std::string_view get() const;
    /// Makes the name independent of the bytes it was found in.
    void keep();

   private:
    std::string_view view_;
    std::string own_;
  };

  /// Takes the bytes of the input up to where it ends.
  void take(std::string_view bytes);
  /// Takes every whole line of `bytes`; returns where the last, unfinished one begins.
  template <class Masks>
  std::size_t scan_lines(std::string_view bytes);
  /// Takes a line without its LF, dropping a CR before it. `backslashes()` gives where the
  /// line's backslashes are, as far as the block scan saw them: bit i set for one at byte i, for
  /// the first 64 bytes (0: not known).
  template <class Backslashes>
  void end_line(std::string_view line, Backslashes backslashes);
  /// Takes a line without its line end: classes it, and opens, closes or names a group.
  template <class Backslashes>
  void take_line(std::string_view line, Backslashes backslashes);
  /// Makes the stores queued so far.
  void store_pending();
  /// Makes the queued stores and copies the names held, before the bytes they lie in go away.
  void keep_names();
  void hold_partial(std::string_view bytes);
  void shrink_partial();

  DesignatorMap& map_;
  // Stores are queued and made a batch at a time, so that the map can fetch a batch's slots
  // together; the names are views, valid until keep_names.
  static constexpr std::size_t kBatch = 32;
  DesignatorMap::Pair pending_[kBatch] = {};
  std::size_t pending_count_ = 0;
  bool eof_byte_ends_input_;
  bool ended_ = false;  // a byte 0x1A has ended the input
  std::size_t first_shrink_;
  Scanner scanner_;
  bool in_first_line_ = true;
  std::string partial_;    // the line read so far whose end has not arrived yet
  std::size_t shrink_at_;  // size of partial_ at which it is next shrunk
  bool group_open_ = false;
  HeldName group_name_;  // first token of the open group's opening line
  HeldName old_name_;    // the current old designator; empty before the first one
};

}  // namespace tolvane
