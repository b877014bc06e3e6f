#!/usr/bin/env bash
# A command-line installation of about 250 MB against cp, tar and bunzip2
# doing the same work, the two alternating in one run; prints the medians and
# their ratio (the installer's over the tools').
#   bench/install.sh [BUILD_DIR] [ROUNDS]
# The data is generated in a scratch folder (TMPDIR) and removed at the end.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
setup=$build/bin/setup
[ -x "$setup" ] || { echo "bench: $setup is not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trinst-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
m=$work/medium
mkdir -p "$work/home"
. "$(dirname "$0")/lib-medium.sh"
bench_medium "$work"

# The same work by the tools: copy the files, extract both archives.
tools() {
  local dest=$1/Bench
  mkdir -p "$dest/files"
  cp "$m"/files/part* "$dest/files/"
  tar -C "$dest" --no-same-owner -xBof "$m/small.tar"
  bunzip2 < "$m/big.tar.bz2" | tar -C "$dest" --no-same-owner -xBof -
}

installer() {
  HOME=$work/home "$setup" -cmdline -noroot -from "$m/cdinst.dat" -dest "$1" > "$work/out" 2>&1
}

bench_alternate "$work" "$rounds" installer tools
# Both did the same work.
diff -r "$work/dest/Bench/files" "$m/files" > /dev/null || { echo "bench: copies differ" >&2; exit 1; }
