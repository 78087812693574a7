// A record file's text: its bytes as they are, or decoded from UTF-16, up to the end a Windows
// text file has at its first 0x1A.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reader/utf16.h"

namespace tolvane {

/// Where the first byte 0x1A of `bytes` is, or npos.
std::size_t find_eof_byte(std::string_view bytes);

/// Turns the bytes of a record file, fed in pieces cut anywhere, into its text. A file that begins
/// with a UTF-16 byte order mark (FF FE little-endian, FE FF big-endian) is the text it holds, in
/// UTF-8, the mark dropped; every other file is its bytes. Where `eof_byte_ends_input` is set (the
/// convention of Windows text files), the text ends for good at its first 0x1A: nothing after it
/// is looked at. In UTF-8 a byte 0x1A is the character U+001A and never part of another character.
class FileText {
 public:
  explicit FileText(bool eof_byte_ends_input) : eof_byte_ends_input_(eof_byte_ends_input) {}

  /// The text of the next bytes: a view of them, or of text decoded from them, valid until the
  /// next call. Nothing once the text has ended.
  std::string_view text_of(std::string_view bytes) {
    // A file read as it is costs this one test a piece.
    if (encoding_ == Encoding::bytes) return until_the_end(bytes);
    return text_of_unusual(bytes);
  }

  /// The text held back until the bytes end: the one byte of a one-byte file, or U+FFFD for
  /// UTF-16 left incomplete.
  std::string_view finish();

  /// Whether a 0x1A has ended the text: no later bytes are text.
  [[nodiscard]] bool ended() const { return encoding_ == Encoding::ended; }

 private:
  // How the bytes are read: not yet known (the first two bytes still to be seen), as they are, as
  // UTF-16; or not at all, once the text has ended.
  enum class Encoding { unknown, bytes, utf16, ended };

  /// `text` up to a 0x1A that ends it, where one does.
  std::string_view until_the_end(std::string_view text) {
    if (!eof_byte_ends_input_) return text;
    const std::size_t eof = find_eof_byte(text);
    if (eof == std::string_view::npos) return text;
    encoding_ = Encoding::ended;
    return text.substr(0, eof);
  }
  /// What text_of does while the file's first two bytes are still to be seen, for UTF-16, and
  /// once the text has ended.
  std::string_view text_of_unusual(std::string_view bytes);

  bool eof_byte_ends_input_;
  Encoding encoding_ = Encoding::unknown;
  std::optional<char> first_byte_;       // held until the second byte tells the encoding
  std::optional<Utf16Decoder> decoder_;  // for a UTF-16 file
  std::string decoded_;                  // the text made by the decoder, or the first byte and more
};

}  // namespace tolvane
