#!/usr/bin/env bash
# Command-line installations against cp, tar and bunzip2 doing the same
# work, the two alternating in one run; prints the medians and their ratio
# (the installer's over the tools') for each shape of medium:
#   large  about 250 MB of copies, small files in a tar and text in a bzip2 tar
#   tree   the system's cmake tree, every entry listed, in a bzip2 and a plain
#          tar, and cmake's programs as copies: a cost per entry shows here
#   bench/install.sh [BUILD_DIR] [ROUNDS] [SHAPES]   (default: build 5 "large tree")
# The data is generated in a scratch folder (TMPDIR; a tmpfs such as /dev/shm
# keeps the disk's noise out of the figures) and removed at the end.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
shapes=${3:-large tree}
setup=$build/bin/setup
[ -x "$setup" ] || { echo "bench: $setup is not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trinst-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
. "$(dirname "$0")/lib-medium.sh"

# The same work by the tools: copy the files, extract both archives.
tools_large() {
  local dest=$1/Bench
  mkdir -p "$dest/files"
  cp "$m"/files/part* "$dest/files/"
  tar -C "$dest" --no-same-owner -xBof "$m/small.tar"
  bunzip2 < "$m/big.tar.bz2" | tar -C "$dest" --no-same-owner -xBof -
}

tools_tree() {
  local dest=$1/Bench
  mkdir -p "$dest/bin"
  cp "$m"/files/* "$dest/bin/"
  bunzip2 < "$m/help.tar.bz2" | tar -C "$dest" --no-same-owner -xBof -
  tar -C "$dest" --no-same-owner -xBof "$m/rest.tar"
}

installer() {
  HOME=$work/home "$setup" -cmdline -noroot -from "$m/cdinst.dat" -dest "$1" > "$work/out" 2>&1
}

for shape in $shapes; do
  echo "bench: shape $shape"
  case $shape in
    large) bench_medium "$work" ;;
    tree) bench_tree_medium "$work" ;;
    *) echo "bench: no shape $shape" >&2; exit 1 ;;
  esac
  bench_alternate "$work" "$rounds" installer "tools_$shape"
  # Both did the same work: the last round's installation holds what the
  # tools made, besides its own files.
  rm -rf "$work/tools" && "tools_$shape" "$work/tools"
  diff -r --exclude=SetupFiles --exclude=cdinst.dat "$work/tools/Bench" "$work/dest/Bench" > /dev/null ||
    { echo "bench: $shape: the installation differs from the tools' work" >&2; exit 1; }
done
