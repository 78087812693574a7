// Prints the table that the reader model makes of a file, as read on Linux (a byte 0x1A is data),
// rows ended by LF: a second opinion for fixtures.
//   model_table FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/model.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const auto& [old_name, new_name] : tolvane::model::pairs_of(input, false)) {
    const std::string row = old_name + "    " + new_name + "\n";
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  return 0;
}
