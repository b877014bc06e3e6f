# Shared by the installation benchmarks. Source it, then call
#   bench_medium WORK    the medium of about 250 MB in WORK/medium ($m): plain
#                        copies, small files in a tar and text in a bzip2 tar,
#                        with its setup description (configuration 3 installs
#                        it all); random data, a medium of its own each call
#   bench_tree_medium WORK
#                        a real tree in WORK/medium ($m): the system's cmake
#                        tree in a bzip2 tar (Help) and a plain tar (the
#                        rest), every entry listed with its size as real media
#                        list them, both below share/, and cmake's three
#                        programs as copies; thousands of small entries, where
#                        a cost per entry shows first. Fails without the tree
#   bench_alternate WORK ROUNDS A B
#                        runs the functions A and B in turn ROUNDS times, each
#                        into a fresh WORK/dest, and prints every round, the
#                        medians and their ratio A / B

bench_medium() {
  local work=$1
  m=$work/medium
  mkdir -p "$m/SetupFiles" "$m/files" "$m/small" "$m/big"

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
  bench_listing "$m/small" "$work/small.list"
  bench_listing "$m/big" "$work/big.list"
  (cd "$m/small" && cut -f1 "$work/small.list" | tar --no-recursion -cf "$m/small.tar" -T -)
  (cd "$m/big" && cut -f1 "$work/big.list" | tar --no-recursion -cf - -T - | bzip2 -9 > "$m/big.tar.bz2")

  {
    printf 'SetupVersion 1\nProductName Bench\nProductVersion 1\nProductDirectory Bench\nLogFile setup.log\n'
    echo 'Package "copies" ""'
    for i in $(seq 0 9); do echo "Copy \"files/part$i\" \"files/part$i\" 10485760 0644 0 0"; done
    echo 'Package "small" ""'
    printf 'Untar "small.tar" %s' "$(stat -c %s "$m/small.tar")"; bench_entries "$work/small.list"; echo
    echo 'Package "big" ""'
    printf 'UntarZ "big.tar.bz2" %s' "$(stat -c %s "$m/big.tar.bz2")"; bench_entries "$work/big.list"; echo
    printf 'Suite "All" copies small big\nConfigBegin\n3 CusDlg "All" "" "" 1 10\n'
    printf '10 Suite "All" "" "" 1\nConfigEnd\n'
  } > "$m/cdinst.dat"
  rm -rf "$m/small" "$m/big"
  du -sh --apparent-size "$m"
}

# bench_listing DIR LIST: the entries below DIR in archive order, each as
# "path<TAB>type<TAB>size".
bench_listing() { (cd "$1" && find . -mindepth 1 -printf '%P\t%y\t%s\n' | LC_ALL=C sort > "$2"); }
# bench_entries LIST: the Untar line's entries of a listing, with their sizes
# (0 for folders).
bench_entries() { awk -F '\t' '{ printf " \"%s\" %s", $1, ($2 == "d") ? 0 : $3 }' "$1"; }

bench_tree_medium() {
  local work=$1 tree bin
  tree=$(ls -d /usr/share/cmake-* 2>/dev/null | head -n 1)
  [ -n "$tree" ] && [ -x /usr/bin/cmake ] || { echo "bench: no cmake tree in /usr/share" >&2; return 1; }
  m=$work/medium
  rm -rf "$m" "$work/stage"
  mkdir -p "$m/SetupFiles" "$m/files" "$work/stage/help/share" "$work/stage/rest/share"
  echo "bench: the medium of $tree in $work"
  for bin in cmake ctest cpack; do cp /usr/bin/$bin "$m/files/"; done
  # Help in the bzip2 tar, the rest in the plain one, both below
  # share/<tree>: the second archive meets the folders of the first.
  local name=${tree##*/}
  mkdir -p "$work/stage/help/share/$name" "$work/stage/rest/share/$name"
  cp -a "$tree/Help" "$work/stage/help/share/$name/"
  (cd "$tree" && cp -a $(ls | grep -vx Help) "$work/stage/rest/share/$name/")
  bench_listing "$work/stage/help" "$work/help.list"
  bench_listing "$work/stage/rest" "$work/rest.list"
  (cd "$work/stage/help" && cut -f1 "$work/help.list" | tar --no-recursion -cf - -T - | bzip2 -9 > "$m/help.tar.bz2")
  (cd "$work/stage/rest" && cut -f1 "$work/rest.list" | tar --no-recursion -cf "$m/rest.tar" -T -)
  {
    printf 'SetupVersion 1\nProductName Bench\nProductVersion 1\nProductDirectory Bench\nLogFile setup.log\n'
    echo 'Package "programs" ""'
    for bin in cmake ctest cpack; do
      echo "Copy \"files/$bin\" \"bin/$bin\" $(stat -c %s "$m/files/$bin") 0755 0 0"
    done
    echo 'Package "help" ""'
    printf 'UntarZ "help.tar.bz2" %s' "$(stat -c %s "$m/help.tar.bz2")"; bench_entries "$work/help.list"; echo
    echo 'Package "rest" ""'
    printf 'Untar "rest.tar" %s' "$(stat -c %s "$m/rest.tar")"; bench_entries "$work/rest.list"; echo
    printf 'Suite "All" programs help rest\nConfigBegin\n3 CusDlg "All" "" "" 1 10\n'
    printf '10 Suite "All" "" "" 1\nConfigEnd\n'
  } > "$m/cdinst.dat"
  rm -rf "$work/stage"
  echo "bench: $(cat "$work/help.list" "$work/rest.list" | wc -l) entries listed, $(du -sh --apparent-size "$m" | cut -f1)"
}

bench_now() { date +%s.%N; }

bench_median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench_alternate() {
  local work=$1 rounds=$2 a=$3 b=$4 r who start end
  : > "$work/t.$a"
  : > "$work/t.$b"
  for r in $(seq 1 "$rounds"); do
    for who in "$b" "$a"; do
      rm -rf "$work/dest"
      sync
      start=$(bench_now)
      "$who" "$work/dest"
      end=$(bench_now)
      echo "$end - $start" | bc >> "$work/t.$who"
    done
    printf 'round %d: %s %.2fs, %s %.2fs\n' "$r" "$b" "$(tail -n 1 "$work/t.$b")" \
      "$a" "$(tail -n 1 "$work/t.$a")"
  done
  local ta tb
  ta=$(bench_median < "$work/t.$a")
  tb=$(bench_median < "$work/t.$b")
  printf 'median: %s %.3fs, %s %.3fs, ratio %.3f\n' "$b" "$tb" "$a" "$ta" "$(echo "$ta / $tb" | bc -l)"
}
