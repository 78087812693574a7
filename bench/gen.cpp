// Writes synthetic record files for the benchmark to standard output.
//
//   gen read RECORDS OLD   records in pairs of lines with CR LF ends: half of them name one of
//                          OLD old designators, half name new ones; about 12 bytes a line.
//   gen table PAIRS        PAIRS distinct old designators in scrambled order, each followed by
//                          its new one, one line a record with LF ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A fixed linear congruential generator: the same files on every machine.
struct Lcg {
  unsigned long long state = 12345;
  unsigned next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  }
};

class Out {
 public:
  ~Out() { flush(); }
  void put(const char* text, std::size_t length) {
    if (used_ + length > sizeof buffer_) flush();
    std::memcpy(buffer_ + used_, text, length);
    used_ += length;
  }
  void flush() {
    std::fwrite(buffer_, 1, used_, stdout);
    used_ = 0;
  }

 private:
  char buffer_[1 << 16];
  std::size_t used_ = 0;
};

void line(Out& out, const char* format, unsigned value) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, value);
  out.put(text, static_cast<std::size_t>(length));
}

void read_heavy(unsigned long long records, unsigned old_count) {
  static const char* const kPrefixes[] = {"R%u\\4k7 1%%\\\r\n", "C%u\\100n X7R\\\r\n", "U%u\\74HC00\\\r\n"};
  Out out;
  out.put("Ref Des renumber record - synthetic\r\n", 37);
  Lcg lcg;
  unsigned next_new = 0;
  for (unsigned long long i = 0; i < records; i += 2) {
    const unsigned old_name = lcg.next() % old_count;
    line(out, kPrefixes[old_name % 3], old_name);
    out.put("0603 50V\\\\\r\n", 12);
    line(out, "N%u\\\r\n", next_new++ % 10000000);
    out.put("pass 2\\\\\\\r\n", 11);
  }
}

void table_heavy(unsigned pairs) {
  Out out;
  out.put("Ref Des renumber record - synthetic\n", 36);
  for (unsigned i = 0; i < pairs; ++i) {
    const unsigned k = static_cast<unsigned>((i * 7919ULL) % pairs);  // every k once, scrambled
    line(out, "R%07u\\\\\n", k);
    line(out, "N%07u\\\\\\\n", k);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "read") == 0) {
    read_heavy(std::strtoull(argv[2], nullptr, 10),
               static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  } else if (argc == 3 && std::strcmp(argv[1], "table") == 0) {
    table_heavy(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  } else {
    std::fputs("usage: gen read RECORDS OLD | gen table PAIRS\n", stderr);
    return 2;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
