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
mkdir -p "$m/SetupFiles" "$m/files" "$m/small" "$m/big" "$work/home"

echo "bench: generating the medium in $work"
# 100 MB of plain copies: ten files of 10 MiB.
for i in $(seq 0 9); do head -c 10485760 /dev/urandom > "$m/files/part$i"; done
# 80 MB of small files in a plain tar: 8000 files of 10 KiB in 40 folders.
for dir in $(seq 0 39); do
  mkdir -p "$m/small/d$dir"
  head -c $((200 * 10240)) /dev/urandom | (cd "$m/small/d$dir" && split -b 10240 -d -a 3 - f)
done
# 70 MB of text in a bzip2 tar: 35 files of 2 MiB.
head -c $((35 * 1572864)) /dev/urandom | base64 -w 76 | (cd "$m/big" && split -b 2097152 -d -a 2 - t)
# Each archive's entries in archive order, with their sizes (0 for folders).
listing() { (cd "$1" && find . -mindepth 1 -printf '%P\t%y\t%s\n' | LC_ALL=C sort > "$2"); }
entries() { awk -F '\t' '{ printf " \"%s\" %s", $1, ($2 == "d") ? 0 : $3 }' "$1"; }
listing "$m/small" "$work/small.list"
listing "$m/big" "$work/big.list"
(cd "$m/small" && cut -f1 "$work/small.list" | tar --no-recursion -cf "$m/small.tar" -T -)
(cd "$m/big" && cut -f1 "$work/big.list" | tar --no-recursion -cf - -T - | bzip2 -9 > "$m/big.tar.bz2")

{
  printf 'SetupVersion 1\nProductName Bench\nProductVersion 1\nProductDirectory Bench\nLogFile setup.log\n'
  echo 'Package "copies" ""'
  for i in $(seq 0 9); do echo "Copy \"files/part$i\" \"files/part$i\" 10485760 0644 0 0"; done
  echo 'Package "small" ""'
  printf 'Untar "small.tar" %s' "$(stat -c %s "$m/small.tar")"; entries "$work/small.list"; echo
  echo 'Package "big" ""'
  printf 'UntarZ "big.tar.bz2" %s' "$(stat -c %s "$m/big.tar.bz2")"; entries "$work/big.list"; echo
  printf 'Suite "All" copies small big\nConfigBegin\n3 CusDlg "All" "" "" 1 10\n'
  printf '10 Suite "All" "" "" 1\nConfigEnd\n'
} > "$m/cdinst.dat"
rm -rf "$m/small" "$m/big"
du -sh --apparent-size "$m"

now() { date +%s.%N; }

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

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$work/t.tools"
: > "$work/t.installer"
for r in $(seq 1 "$rounds"); do
  for who in tools installer; do
    rm -rf "$work/dest"
    sync
    start=$(now)
    "$who" "$work/dest"
    end=$(now)
    echo "$end - $start" | bc >> "$work/t.$who"
  done
  printf 'round %d: tools %.2fs, installer %.2fs\n' "$r" "$(tail -n 1 "$work/t.tools")" \
    "$(tail -n 1 "$work/t.installer")"
done
# Both did the same work.
diff -r "$work/dest/Bench/files" "$m/files" > /dev/null || { echo "bench: copies differ" >&2; exit 1; }

t=$(median < "$work/t.tools")
i=$(median < "$work/t.installer")
printf 'median: tools %.3fs, installer %.3fs, ratio %.3f\n' "$t" "$i" "$(echo "$i / $t" | bc -l)"
