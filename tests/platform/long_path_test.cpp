// Names for files whose full path passes Windows' classic path limit, counted in UTF-16 units.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using platform::extended_length;

// The threshold, spelt out rather than taken from the header, so that a changed threshold shows.
constexpr std::size_t kThreshold = 248;

/// `head` followed by `x`s up to `units` UTF-16 units in all.
std::u16string path_of(const std::u16string& head, std::size_t units) {
  // `units` must be at least head.size(), or the unsigned subtraction wraps;
  // path_of(u"C:\\deep\\", 248) is the 8 units of the head and 240 x's.
  return head + std::u16string(units - head.size(), u'x');
}

TEST(ExtendedLength, PrefixesFullPathsFromTheThresholdOn) {
  struct Case {
    const char* name;
    std::u16string full;
    std::optional<std::u16string> expected;
  };
  const std::u16string drive = u"C:\\deep\\";
  // In a UNC name the two leading backslashes are replaced by \\?\UNC\, which is why the expected
  // names drop the first two units with substr(2).
  const std::u16string unc = u"\\\\server\\share\\deep\\";
  const std::u16string emoji = u"\U0001F600";  // two UTF-16 units
  // The loop stops at 247 units, which are only 125 characters, so reaching the threshold with one
  // more "x" shows the length is measured in UTF-16 units and not in characters.
  std::u16string emojis = u"C:\\";
  while (emojis.size() + emoji.size() < kThreshold) emojis += emoji;  // 3 + 2 * 122 = 247 units
  // Names already in extended-length form, device names and names neither on a drive nor UNC give
  // no name at any length, so every case of that kind is 300 units, well past the threshold.
  const std::vector<Case> cases = {
      {"a drive path just below", path_of(drive, kThreshold - 1), std::nullopt},
      {"a drive path at the threshold", path_of(drive, kThreshold), u"\\\\?\\" + path_of(drive, kThreshold)},
      {"a drive path above it", path_of(drive, kThreshold + 1), u"\\\\?\\" + path_of(drive, kThreshold + 1)},
      {"a drive path at the classic limit", path_of(drive, 259), u"\\\\?\\" + path_of(drive, 259)},
      {"a drive path past the classic limit", path_of(drive, 261), u"\\\\?\\" + path_of(drive, 261)},
      {"a drive path well past it", path_of(drive, 400), u"\\\\?\\" + path_of(drive, 400)},
      {"a lower-case drive letter", path_of(u"z:\\", 300), u"\\\\?\\" + path_of(u"z:\\", 300)},
      {"a UNC path just below", path_of(unc, kThreshold - 1), std::nullopt},
      {"a UNC path at the threshold", path_of(unc, kThreshold),
       u"\\\\?\\UNC\\" + path_of(unc, kThreshold).substr(2)},
      {"a UNC path above it", path_of(unc, 300), u"\\\\?\\UNC\\" + path_of(unc, 300).substr(2)},
      {"a UNC share root", path_of(u"\\\\server\\", kThreshold),
       u"\\\\?\\UNC\\" + path_of(u"\\\\server\\", kThreshold).substr(2)},
      {"an extended-length name is left as it is", path_of(u"\\\\?\\C:\\", 300), std::nullopt},
      {"an extended-length UNC name is left as it is", path_of(u"\\\\?\\UNC\\server\\share\\", 300),
       std::nullopt},
      {"a device name is left as it is", path_of(u"\\\\.\\pipe\\", 300), std::nullopt},
      {"a name of no other form is left as it is", path_of(u"x:y", 300), std::nullopt},
      {"characters of two units count twice: just below", emojis, std::nullopt},
      {"characters of two units count twice: at the threshold", emojis + u"x", u"\\\\?\\" + emojis + u"x"},
  };
  for (const Case& c : cases) {
    // Both sides are std::optional, so a prefix added where none was expected, a missing one and a
    // wrong one all fail this one comparison.
    EXPECT_EQ(extended_length(std::u16string_view(c.full)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tolvane
