#include "main/fake_platform.h"

#include <map>
#include <system_error>

#include "main/platform.h"

namespace tolvane {

namespace {

std::filesystem::path failing_close;
std::map<std::FILE*, std::filesystem::path> opened;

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

}  // namespace

void testing::fail_close_of(const std::string& name) { failing_close = name; }

namespace platform {

std::vector<FileName> take_arguments(int argc, NativeChar** argv) {
  std::vector<FileName> arguments;
  for (int at = 1; at < argc; ++at) arguments.push_back({argv[at], std::filesystem::path(argv[at]).string()});
  return arguments;
}

void guard_standard_streams() {}

std::FILE* open_for_reading(const FileName& name) {
  std::error_code error;
  if (std::filesystem::is_directory(name.native, error)) return nullptr;
  return remember(std::fopen(name.shown.c_str(), "r"), name.native);
}

std::FILE* create_for_writing(const FileName& name) {
  return remember(std::fopen(name.shown.c_str(), "w"), name.native);
}

bool close_file(std::FILE* file) {
  const auto at = opened.find(file);
  const bool fails = at->second == failing_close;
  opened.erase(at);
  return std::fclose(file) == 0 && !fails;
}

bool is_same_file(std::FILE* file, const FileName& name) {
  std::error_code error;
  return std::filesystem::equivalent(opened.at(file), name.native, error) && !error;
}

}  // namespace platform

}  // namespace tolvane
