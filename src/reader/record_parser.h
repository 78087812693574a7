// The record reader's parser: turns the bytes of a record file, in pieces, into pairs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reader/utf16.h"
#include "table/designator_map.h"

namespace tolvane {

struct ParserTuning;  // what tests tune: reader/parser_tuning.h

/// Turns the bytes of a record file, fed in pieces cut anywhere, into pairs in a DesignatorMap.
///
/// A file that begins with a UTF-16 byte order mark (FF FE little-endian, FE FF big-endian) is
/// read as the text it holds, in UTF-8, the mark dropped; every other file as its bytes. What
/// follows applies to that text.
/// Lines end at LF; a CR right before an LF is not part of its line, any other CR is. Where
/// `eof_byte_ends_input` is set (the convention of Windows text files), the first byte 0x1A ends
/// the input for good: nothing after it is looked at. The first line is skipped. Each later line of three or
/// more bytes is classed by its last three: two trailing backslashes close a group naming an old designator,
/// three or more close one naming a new designator, anything else (a plain line) opens or extends a group. A
/// group is named by the first token of the line that opened it. Lines shorter than three bytes are ignored.
/// Memory stays bounded by the designators held, however long a line is.
class RecordParser {
 public:
  /// A parser that stores the pairs it finds in `map`; with `eof_byte_ends_input`, the first
  /// byte 0x1A ends the input.
  explicit RecordParser(DesignatorMap& map, bool eof_byte_ends_input = false);
  /// The same, with the settings a test chose.
  RecordParser(DesignatorMap& map, bool eof_byte_ends_input, const ParserTuning& tuning);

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

  /// Takes the next bytes of a file read as it is, or of a file's text in UTF-8, up to a byte 0x1A
  /// that ends the input.
  void take_text(std::string_view bytes);
  /// What feed does while the file's first two bytes are still to be seen, and for UTF-16.
  bool feed_unusual(std::string_view bytes);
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
  // How the file's bytes are read: as they are, or as UTF-16 (decoder_ set); neither until its
  // first two bytes are seen, the first of them held meanwhile.
  bool as_they_are_ = false;
  std::optional<Utf16Decoder> decoder_;
  char first_byte_ = 0;
  bool has_first_byte_ = false;
  std::string decoded_;  // the UTF-8 of the UTF-16 bytes being taken
  bool eof_byte_ends_input_;
  bool ended_ = false;  // a byte 0x1A has ended the input
  std::size_t first_shrink_;
  bool vector_scan_;
  bool in_first_line_ = true;
  std::string partial_;    // the line read so far whose end has not arrived yet
  std::size_t shrink_at_;  // size of partial_ at which it is next shrunk
  bool group_open_ = false;
  HeldName group_name_;  // first token of the open group's opening line
  HeldName old_name_;    // the current old designator; empty before the first one
};

}  // namespace tolvane
