// The floor for writing a table of PAIRS rows: each row written with one write call to the log
// and one to the table, as flushing after every newline demands, and nothing else.
//
//   write_floor PAIRS     writes tolvane.log and tolvane.txt in the current directory
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const unsigned pairs = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const int log = open("tolvane.log", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int table = open("tolvane.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (log < 0 || table < 0) return 1;
  char row[64];
  for (unsigned k = 0; k < pairs; ++k) {
    const int length = std::snprintf(row, sizeof row, "R%07u    N%07u\n", k, k);
    if (write(log, row, static_cast<std::size_t>(length)) != length) return 1;
    if (write(table, row, static_cast<std::size_t>(length)) != length) return 1;
  }
  return close(log) == 0 && close(table) == 0 ? 0 : 1;
}
