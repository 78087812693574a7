// Windows: the command line is taken as UTF-16 and every file is opened through the wide API, so
// a name reaches the file the user typed even where the ANSI code page cannot spell it.
#include <windows.h>
// After windows.h:
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/long_path.h"
#include "platform/platform.h"
#include "platform/write_fully.h"

namespace tolvane::platform {

namespace {

// The name in the ANSI code page, as the narrow API would have shown it, except that a character
// the code page lacks becomes `?` rather than a look-alike: a message must not name another file.
std::string ansi(const std::wstring& wide) {
  if (wide.empty()) return {};
  const UINT code_page = GetACP();
  // UTF-8 holds every character, and takes neither the flag nor a default character.
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = code_page == CP_UTF8 ? nullptr : "?";
  const int wide_size = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(code_page, flags, wide.data(), wide_size, nullptr, 0, fallback, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    (void)WideCharToMultiByte(code_page, flags, wide.data(), wide_size, narrow.data(), size, fallback,
                              nullptr);
  }
  return narrow;
}

// The file's identity: its volume and its index on that volume.
std::optional<FileId> identify_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
                GetFileType(handle) == FILE_TYPE_DISK};
}

// One WriteFile, of at most 1 GiB: how many bytes it wrote, or -1 if it failed.
long long write_some(HANDLE handle, std::string_view bytes) {
  const DWORD size = bytes.size() < (DWORD{1} << 30) ? static_cast<DWORD>(bytes.size()) : DWORD{1} << 30;
  DWORD taken = 0;
  if (WriteFile(handle, bytes.data(), size, &taken, nullptr) == 0) return -1;
  return taken;
}

// Cuts off the last `written` bytes before the file's pointer, and writes on from there.
void cut_back(HANDLE handle, std::size_t written) {
  LARGE_INTEGER back{};
  back.QuadPart = -static_cast<LONGLONG>(written);
  if (SetFilePointerEx(handle, back, nullptr, FILE_CURRENT) != 0) (void)SetEndOfFile(handle);
}

// The rest of a write whose first call returned `first`, kept out of line, so that the usual case,
// a line in one call, costs no more than the call.
#if defined(__GNUC__)
[[gnu::noinline, gnu::cold]]
#endif
bool finish_write(HANDLE handle, std::string_view bytes, long long first) {
  return platform::finish_write(
      bytes, first, [handle](std::string_view rest) { return write_some(handle, rest); },
      [handle](std::size_t written) { cut_back(handle, written); });
}

// A handle the tool writes through, held by its sharing: others may only read the file meanwhile.
class WindowsFile final : public HeldFile {
 public:
  WindowsFile() = default;
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) (void)CloseHandle(handle_);
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  // Windows refuses this open while any other handle can write the file, by whatever name or hard
  // link it was opened, and refuses others' opens for writing while it lasts. No delete sharing:
  // no one removes or renames the file meanwhile.
  bool hold(const wchar_t* name) {
    handle_ = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }

  bool write_line(std::string_view line) override {
    const long long first = write_some(handle_, line);
    return first == static_cast<long long>(line.size()) || finish_write(handle_, line, first);
  }

  bool empty() override { return GetFileType(handle_) != FILE_TYPE_DISK || SetEndOfFile(handle_) != 0; }

  [[nodiscard]] std::optional<FileId> identify() const override { return identify_handle(handle_); }

  bool close() override { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class Windows final : public Platform {
 public:
  // Every name reaches the system through system_name, so that a file deep in a tree opens
  // whatever the length of its full path; messages show it as typed.
  [[nodiscard]] FileName fixed_name(const char* name) const override {
    return {system_name(std::wstring(name, name + std::strlen(name))), name};
  }

  [[nodiscard]] std::vector<FileName> take_arguments(int argc, wchar_t** argv) const override {
    std::vector<FileName> arguments;
    for (int at = 1; at < argc; ++at) arguments.push_back({system_name(argv[at]), ansi(argv[at])});
    return arguments;
  }

  [[nodiscard]] CommandLineConventions command_line_conventions() const override { return {"/?", ".\\"}; }

  [[nodiscard]] TextConventions text_conventions() const override { return {"\r\n", true}; }

  // Nothing to do: Windows has no signal for a pipe whose reader went away or a file size limit;
  // the write just fails.
  void ignore_write_signals() override {}
  // Windows says a pipe whose reader went away is being closed (ERROR_NO_DATA), Wine that no process
  // is on its other end (ERROR_PIPE_NOT_CONNECTED); the C runtime turns both into EINVAL.
  [[nodiscard]] bool write_failed_on_closed_pipe() const override {
    const int error = errno;
    const DWORD reason = GetLastError();
    return error == EPIPE ||
           (error == EINVAL && (reason == ERROR_NO_DATA || reason == ERROR_PIPE_NOT_CONNECTED));
  }

  std::FILE* open_for_reading(const FileName& name) override {
    std::FILE* file = _wfopen(name.native.c_str(), L"rb");
    struct _stat64 status {};
    if (file != nullptr && _fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFDIR) != 0) {
      (void)std::fclose(file);
      return nullptr;
    }
    return file;
  }

  bool close(std::FILE* file) override { return std::fclose(file) == 0; }

  std::unique_ptr<HeldFile> hold_for_writing(const FileName& name) override {
    // Made before the file is opened, so that running out of memory leaves nothing open.
    auto file = std::make_unique<WindowsFile>();
    if (!file->hold(name.native.c_str())) return nullptr;
    return file;
  }

  // Nothing is held: Windows lets no one remove or rename the log or the table, which are held
  // without delete sharing, so holding them is enough.
  FolderHold hold_current_folder() override { return {}; }

  [[nodiscard]] std::optional<FileId> identify(const FileName& name) const override {
    // No access asked for: only the file's identity is read, whatever its permissions or sharing.
    HANDLE handle =
        CreateFileW(name.native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::optional<FileId> id = identify_handle(handle);
    if (handle != INVALID_HANDLE_VALUE) (void)CloseHandle(handle);
    return id;
  }

  [[nodiscard]] std::optional<FileId> identify(std::FILE* file) const override {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime hands out its handles as integers
    return identify_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
  }
};

}  // namespace

Platform& system() {
  static Windows windows;
  return windows;
}

}  // namespace tolvane::platform
