#!/usr/bin/env bash
# One text, three files: saved as UTF-8 without a mark, as UTF-16 little-endian and as UTF-16
# big-endian with their byte order marks (as Windows programs save "Unicode" text), a record file
# gives the same table, log, console output and exit status. The texts are drawn at random and
# built to put a surrogate pair, a CR LF and a U+001A at the reader's 64 KiB block edge; the
# example is one of them. iconv (glibc's) makes the UTF-16, so the tool's decoding is checked
# against another's encoding.
source "$(dirname "$0")/lib.sh"

# texts/NAME.txt: the UTF-8 texts. In the drawn ones, ~ stands for NUL and ^ for U+001A.
texts=$root/texts
mkdir -p "$texts"
cp "$examples/parts.inp" "$texts/example.txt"

# draw SEED: a record text drawn from the pieces that matter, non-ASCII beyond the Basic
# Multilingual Plane included, now and then a line longer than a block.
draw() {
  awk -v seed="$1" 'BEGIN {
    srand(seed)
    n = split("U1 R10 C7 x \\ \\\\ \\\\\\ \\\\\\\\ é Ω 部品 😀 𝄞 ~ \t", piece, " ")
    piece[n + 1] = " "
    n++
    printf "title %d\n", seed
    lines = 20 + int(rand() * 200)
    for (i = 0; i < lines; i++) {
      line = ""
      if (rand() < 0.02) { for (j = 0; j < 5000; j++) line = line "Lorem ipsum " }
      count = int(rand() * 6)
      for (j = 0; j < count; j++) line = line piece[1 + int(rand() * n)]
      r = rand()
      if (r < 0.35) line = line "\\\\"
      else if (r < 0.7) line = line "\\\\\\"
      if (rand() < 0.005) line = line "^"
      r = rand()
      if (r < 0.2) printf "%s\r\n", line
      else if (r < 0.25) printf "%s\r", line
      else printf "%s\n", line
    }
  }' | tr '~^' '\000\032'
}
for seed in $(seq 1 12); do draw "$seed" >"$texts/random-$seed.txt"; done

# At the block edge: the UTF-16 file's byte 65 536 (the mark is 2 bytes, every unit 2 after it)
# falls after the first 32 767 units of text. A surrogate pair over bytes 65 534 to 65 537, a CR at
# 65 534 and its LF at 65 536, and a U+001A at 65 536:
{ repeated 32760 T; printf '\nU1\\\\\n\xf0\x9f\x98\x80\\\\\\\n'; } >"$texts/surrogate-pair-across-the-edge.txt"
{ repeated 10 T; printf '\nU1\\\\\n'; repeated 32747 x; printf '\\\\\\\r\nR1\\\\\nR2\\\\\\\n'; } \
  >"$texts/cr-lf-across-the-edge.txt"
{ repeated 32755 T; printf '\nU1\\\\\nU2\\\\\\\n\032R1\\\\\nR2\\\\\\\n'; } >"$texts/u001a-at-the-edge.txt"

rows=0
for text in "$texts"/*.txt; do
  base=$(basename "$text" .txt)
  # The UTF-8 file's run, in a directory of its own, is what each UTF-16 file's must equal.
  reference=$root/reference-$base
  mkdir -p "$reference"
  cp "$text" "$reference/in.inp"
  (cd "$reference" && tool in.inp >stdout 2>stderr; echo $? >status)
  rows=$((rows + $(wc -l <"$reference/tolvane.txt")))
  for order in LE BE; do
    case_begin "$base, as UTF-16 $order"
    for file in stdout stderr status tolvane.log tolvane.txt; do cp "$reference/$file" "$exp/$file"; done
    if [ $order = LE ]; then printf '\377\376' >in.inp; else printf '\376\377' >in.inp; fi
    iconv -f UTF-8 -t "UTF-16$order" "$text" >>in.inp || echo "iconv failed on $base" >>"$exp/stdout"
    check in.inp
  done
done
# Texts that gave no rows would compare nothing.
[ "$rows" -gt 200 ] || { echo "FAILED: the texts gave only $rows rows"; failures=$((failures + 1)); }

finish
