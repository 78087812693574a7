/*
 * Works out what the command line asks for and answers --help and --version. request_of looks only
 * at the first argument after the program name, comparing it exactly against ASCII options in the
 * platform's own characters. help_text joins a fixed ASCII body with the platform's help switch
 * and its spelling of the current folder. answer writes one of the two texts to out and flushes
 * it, reporting through messages if either step fails.
 */
#include "main/command_line.h"

#include <string_view>

#include "main/texts.h"

namespace tolvane {

namespace {

/// Whether `argument`, as the platform's own command line holds it (UTF-16 on Windows, never a
/// form the code page has changed), is the ASCII `option` exactly. An empty `option` is none.
bool is_option(const platform::NativeChar* argument, std::string_view option) {
  // Without this, an empty option would match an empty argument, so a platform with no help switch
  // would turn an empty first argument into help.
  if (option.empty()) return false;
  for (const char c : option) {
    if (*argument != static_cast<platform::NativeChar>(c)) return false;
    ++argument;
  }
  // The argument must end right where the option does, so "--helpx" is a run, not help.
  return *argument == 0;
}

}  // namespace

Request request_of(int argc, platform::NativeChar** argv,
                   const platform::CommandLineConventions& conventions) {
  // With no argument the request is a run, which reports the usage itself.
  if (argc < 2) return Request::run;
  const platform::NativeChar* first = argv[1];
  // Only argv[1] is matched, so "--check --help" is a check of a file named --help.
  if (is_option(first, "--help") || is_option(first, conventions.help_switch)) return Request::help;
  if (is_option(first, "--version")) return Request::version;
  if (is_option(first, "--check")) return Request::check;
  return Request::run;
}

std::string help_text(const platform::CommandLineConventions& conventions) {
  std::string text =
      "Usage: tolvane RECORD-FILE\n"
      "       tolvane --check RECORD-FILE...\n"
      "       tolvane --help\n"
      "       tolvane --version\n"
      "Turns a renumbering record into a sorted table of old and new reference\n"
      "designators.\n"
      "\n"
      "Reads RECORD-FILE and writes two files in the current directory:\n"
      "  tolvane.txt  the table, a row a pair: old designator, four spaces, new one\n"
      "  tolvane.log  a log of the run, with the table under a heading\n"
      "A run replaces both, but leaves tolvane.txt as it was if it cannot open\n"
      "RECORD-FILE. Progress goes to standard output, failures to standard error.\n"
      "A run ignores any argument after RECORD-FILE.\n"
      "\n"
      "  --check      check each RECORD-FILE named for what would make its table\n"
      "               wrong, writing no file: each finding goes to standard output\n"
      "               as FILE:LINE: warning: text, then a summary line for the file\n"
      "  --help       show this help and exit\n";
  if (!conventions.help_switch.empty()) {
    text.append("  ").append(conventions.help_switch).append("           the same as --help\n");
  }
  text.append(
      "  --version    show the version and exit\n"
      "\n"
      "A record file whose name begins with - is named with its folder: ");
  // Shows a file named --help reached through the current folder, so it is not read as the option.
  text.append(conventions.current_folder).append("--help\n");
  text.append(
      "\n"
      "Exit status: 0 after a complete run, 1 after any failure. With --check:\n"
      "0 when nothing is found, 1 when something is, 2 when a file cannot be checked.\n");
  return text;
}

int answer(Request request, const platform::CommandLineConventions& conventions, std::FILE* out,
           Messages& messages) {
  const std::string text =
      request == Request::help ? help_text(conventions) : std::string("tolvane " TOLVANE_VERSION "\n");
  // The exit status is 0 only when every byte is written and the flush succeeds; otherwise it is
  // the status that the report returns.
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) return 0;
  return messages.report(texts::standard_output_not_written());
}

}  // namespace tolvane
