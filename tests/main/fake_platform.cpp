#include "main/fake_platform.h"

#include <fstream>
#include <map>
#include <new>
#include <system_error>

namespace tolvane {

namespace {

std::filesystem::path failing_close;
platform::TextConventions conventions{"\n", false};
platform::CommandLineConventions command_line{"", "./"};
// The files open, under the names they were opened by; the tool's own files by their number.
std::map<std::FILE*, std::filesystem::path> opened;
std::map<platform::OwnFile, std::FILE*> own_files;
platform::OwnFile next_own_file = 3;

// Allocations here may be made to fail too; a file is then closed again before the failure
// goes on, as a real platform leaves nothing open behind an exception.
std::FILE* remember(std::FILE* file, const std::filesystem::path& name) {
  if (file == nullptr) return nullptr;
  try {
    opened.emplace(file, name);
  } catch (...) {
    (void)std::fclose(file);
    throw;
  }
  return file;
}

// Closes a file, failing if closing it was asked to fail.
bool close_remembered(std::FILE* file) {
  const auto at = opened.find(file);
  const bool fails = at->second == failing_close;
  opened.erase(at);
  return std::fclose(file) == 0 && !fails;
}

}  // namespace

void test_support::fail_close_of(const std::string& name) { failing_close = name; }
void test_support::name_stream(std::FILE* stream, const std::string& name) {
  if (name.empty()) {
    opened.erase(stream);
  } else {
    opened[stream] = name;
  }
}
void test_support::set_text_conventions(platform::TextConventions set) { conventions = set; }
void test_support::set_command_line_conventions(platform::CommandLineConventions set) { command_line = set; }

namespace platform {

FileName fixed_name(const char* name) { return {name, name}; }

std::vector<FileName> take_arguments(int argc, NativeChar** argv) {
  std::vector<FileName> arguments;
  for (int at = 1; at < argc; ++at) arguments.push_back({argv[at], std::filesystem::path(argv[at]).string()});
  return arguments;
}

CommandLineConventions command_line_conventions() { return command_line; }

TextConventions text_conventions() { return conventions; }

void ignore_write_signals() {}

std::FILE* open_for_reading(const FileName& name) {
  return remember(std::fopen(name.shown.c_str(), "rb"), name.native);
}

bool close_file(std::FILE* file) { return close_remembered(file); }

namespace {

// Opens `name` in `mode` as one of the tool's own files.
OwnFile open_own(const FileName& name, const char* mode) {
  std::FILE* file = remember(std::fopen(name.shown.c_str(), mode), name.native);
  if (file == nullptr) return kNoFile;
  try {
    own_files.emplace(next_own_file, file);
  } catch (...) {
    (void)close_remembered(file);
    throw;
  }
  return next_own_file++;
}

}  // namespace

// Held by nobody else: the tests run one run at a time. Written at its end, which is its start
// once emptied.
OwnFile hold_for_writing(const FileName& name) { return open_own(name, "ab"); }

FolderHold hold_current_folder() { return {}; }

bool empty_file(OwnFile file) {
  std::error_code error;
  std::filesystem::resize_file(opened.at(own_files.at(file)), 0, error);
  return !error;
}

bool write_all(OwnFile file, std::string_view bytes) {
  std::FILE* stream = own_files.at(file);
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}

bool close_file(OwnFile file) {
  const auto at = own_files.find(file);
  std::FILE* stream = at->second;
  own_files.erase(at);
  return close_remembered(stream);
}

// Files are told apart by the names they were opened by; a stream opened elsewhere (the console)
// is not known.
std::optional<FileId> identify(const FileName& name) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::canonical(name.native, error);
  if (error) {
    // A file that opens but whose name could not be made canonical: the stand-in ran out of memory
    // on the way, which some C++ runtimes report as a missing file. The real platforms allocate
    // nothing here.
    if (std::ifstream(name.native).is_open()) throw std::bad_alloc();
    return std::nullopt;
  }
  return FileId{0, std::filesystem::hash_value(path), true};
}

std::optional<FileId> identify(std::FILE* file) {
  const auto at = opened.find(file);
  if (at == opened.end()) return std::nullopt;
  return identify(FileName{at->second, {}});
}

std::optional<FileId> identify(OwnFile file) { return identify(own_files.at(file)); }

}  // namespace platform

}  // namespace tolvane
