// POSIX: paths are bytes, taken and shown as they are.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/platform.h"
#include "platform/write_fully.h"

namespace tolvane::platform {

namespace {

std::optional<FileId> id_of(int result, const struct stat& status) {
  if (result != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                S_ISREG(status.st_mode)};
}

// write, retried when a signal interrupts it.
ssize_t write_some(int file, std::string_view bytes) {
  ssize_t taken = 0;
  do {
    taken = write(file, bytes.data(), bytes.size());
  } while (taken < 0 && errno == EINTR);
  return taken;
}

// Cuts off the last `written` bytes before the file's offset, and writes on from there.
void cut_back(int file, std::size_t written) {
  const off_t end = lseek(file, 0, SEEK_CUR);
  const off_t start = end - static_cast<off_t>(written);
  if (end >= 0 && start >= 0 && ftruncate(file, start) == 0) (void)lseek(file, start, SEEK_SET);
}

// The rest of a write whose first call returned `first`, kept out of line, so that the usual case,
// a line in one call, costs no more than the call.
#if defined(__GNUC__)
[[gnu::noinline, gnu::cold]]
#endif
bool finish_write(int file, std::string_view bytes, ssize_t first) {
  // A first call that a signal interrupted wrote nothing, and is tried again.
  if (first < 0 && errno == EINTR) first = 0;
  return platform::finish_write(
      bytes, first, [file](std::string_view rest) { return write_some(file, rest); },
      [file](std::size_t written) { cut_back(file, written); });
}

// Whether `file` could be locked for this process alone; only a lock that another holds refuses,
// so a file system without locks holds nothing and refuses nothing.
bool lock(int file) { return flock(file, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// A descriptor the tool writes through, held by a lock on it.
class PosixFile final : public HeldFile {
 public:
  PosixFile() = default;
  ~PosixFile() override {
    if (file_ >= 0) (void)::close(file_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Opens `name` for writing, creating it, and holds it; false if either fails.
  bool hold(const char* name) {
    file_ = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return file_ >= 0 && lock(file_);
  }

  bool write_line(std::string_view line) override {
    const ssize_t first = write(file_, line.data(), line.size());
    return first == static_cast<ssize_t>(line.size()) || finish_write(file_, line, first);
  }

  bool empty() override {
    struct stat status {};
    return fstat(file_, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(file_, 0) == 0;
  }

  [[nodiscard]] std::optional<FileId> identify() const override {
    struct stat status {};
    return id_of(fstat(file_, &status), status);
  }

  bool close() override { return ::close(std::exchange(file_, -1)) == 0; }

 private:
  int file_ = -1;
};

// The current folder's own open file, locked: no removing or renaming of a name in it moves it.
class HeldFolder final : public Hold {
 public:
  HeldFolder() = default;
  ~HeldFolder() override {
    if (folder_ >= 0) (void)::close(folder_);
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  enum class Result { held, not_held, refused };

  // Where the folder cannot be opened (one that can be written but not read) or locked for another
  // reason than a holder, nothing is held, as on a file system without locks: flock needs no write
  // access to the folder, but where the system emulates it by a lock that does (NFS) it fails with
  // another error than EWOULDBLOCK.
  Result hold() {
    folder_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return Result::not_held;
    if (flock(folder_, LOCK_EX | LOCK_NB) == 0) return Result::held;
    return errno == EWOULDBLOCK ? Result::refused : Result::not_held;
  }

 private:
  int folder_ = -1;
};

class Posix final : public Platform {
 public:
  [[nodiscard]] FileName fixed_name(const char* name) const override { return {name, name}; }

  [[nodiscard]] std::vector<FileName> take_arguments(int argc, char** argv) const override {
    std::vector<FileName> arguments;
    for (int at = 1; at < argc; ++at) arguments.push_back({argv[at], argv[at]});
    return arguments;
  }

  [[nodiscard]] CommandLineConventions command_line_conventions() const override { return {"", "./"}; }

  [[nodiscard]] TextConventions text_conventions() const override { return {"\n", false}; }

  void ignore_write_signals() override {
    // A write to a pipe without a reader then fails with EPIPE, which console writes ignore, and
    // one past a file size limit with EFBIG, which the run reports.
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGXFSZ, SIG_IGN);
  }
  [[nodiscard]] bool write_failed_on_closed_pipe() const override { return errno == EPIPE; }

  std::FILE* open_for_reading(const FileName& name) override {
    std::FILE* file = std::fopen(name.native.c_str(), "rb");
    struct stat status {};
    if (file != nullptr && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
      (void)std::fclose(file);
      return nullptr;
    }
    return file;
  }

  bool close(std::FILE* file) override { return std::fclose(file) == 0; }

  std::unique_ptr<HeldFile> hold_for_writing(const FileName& name) override {
    // Made before the file is opened, so that running out of memory leaves nothing open.
    auto file = std::make_unique<PosixFile>();
    if (!file->hold(name.native.c_str())) return nullptr;
    return file;
  }

  FolderHold hold_current_folder() override {
    auto folder = std::make_unique<HeldFolder>();
    switch (folder->hold()) {
      case HeldFolder::Result::held:
        return {std::move(folder), false};
      case HeldFolder::Result::refused:
        return {nullptr, true};
      case HeldFolder::Result::not_held:
        break;
    }
    return {};
  }

  [[nodiscard]] std::optional<FileId> identify(const FileName& name) const override {
    struct stat status {};
    return id_of(stat(name.native.c_str(), &status), status);
  }

  [[nodiscard]] std::optional<FileId> identify(std::FILE* file) const override {
    struct stat status {};
    return id_of(fstat(fileno(file), &status), status);
  }
};

}  // namespace

Platform& system() {
  static Posix posix;
  return posix;
}

}  // namespace tolvane::platform
