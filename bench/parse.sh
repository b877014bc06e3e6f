#!/usr/bin/env bash
# Parses generated setup descriptions of 100,000, 200,000 and 400,000 lines
# and prints, for each, the parse time and the peak memory of the process.
#   bench/parse.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=${1:-build}
bin="$build/bin/bench_parse"
[ -x "$bin" ] || { echo "bench/parse.sh: build $bin first" >&2; exit 1; }
for lines in 100000 200000 400000; do
  report=$(/usr/bin/time -v "$bin" "$lines" 2>time.err.$$) || { cat time.err.$$ >&2; rm -f time.err.$$; exit 1; }
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.err.$$)
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.err.$$)
  rm -f time.err.$$
  echo "$report peak_rss_kb=$rss wall=$wall"
done
