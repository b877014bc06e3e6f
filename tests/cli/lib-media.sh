# Helpers of the installation tests: build a medium (setup description,
# package files, tar and bzip2 archives, the recording module) in the scratch
# folder, run a command-line installation and look at what it left.
# Source after lib.sh.

# The recording test module; what it is called with lands in $RUN_RECORD.
RECORD_MODULE="$FIXTURE_BUILD_DIR/modules/run_record.so"
export RUN_RECORD="$SCRATCH/record"

# medium_new DIR: an empty medium with the recording module in SetupFiles.
medium_new() {
  mkdir -p "$1/SetupFiles"
  cp "$RECORD_MODULE" "$1/SetupFiles/run_record.so"
}

# gen_file PATH SIZE [WORD]: a file of SIZE bytes of repeated text.
gen_file() {
  mkdir -p "$(dirname "$1")"
  yes "${3:-$(basename "$1")}" | head -c "$2" > "$1" || true
}

# header NAME DIR [LOG]: the mandatory header and HistoryFile.
header() {
  printf 'SetupVersion 1\nProductName %s\nProductVersion 3\nProductDirectory %s\nLogFile %s\nHistoryFile %s\n' \
    "$1" "$2" "${3-setup.log}" "$2"
}

# untar_line KEYWORD MEDIUM ARCHIVE STAGE [TARGET]: makes ARCHIVE (relative
# to MEDIUM) from the tree in STAGE, bzip2-compressed for the Z keywords, and
# prints the Untar line that lists its entries, in the archive's order, with
# their sizes (0 for directories). TARGET is the Untar2 directory.
untar_line() {
  local kw=$1 medium=$2 archive=$3 stage=$4 target=${5-} list
  list=$(cd "$stage" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
  mkdir -p "$(dirname "$medium/$archive")"
  case $kw in
    *Z*) (cd "$stage" && tar --no-recursion -cf - $list) | bzip2 > "$medium/$archive" ;;
    *) (cd "$stage" && tar --no-recursion -cf "$medium/$archive" $list) ;;
  esac
  printf '%s ' "$kw"
  [ -z "$target" ] || printf '"%s" ' "$target"
  printf '"%s" %s' "$archive" "$(stat -c %s "$medium/$archive")"
  local entry
  for entry in $list; do
    if [ -d "$stage/$entry" ]; then printf ' "%s" 0' "$entry"
    else printf ' "%s" %s' "$entry" "$(stat -c %s "$stage/$entry")"; fi
  done
  printf '\n'
}

# install_cmdline MEDIUM ROOT [ARGS...]: the command-line installation of
# MEDIUM/cdinst.dat into the root destination ROOT.
install_cmdline() {
  local medium=$1 root=$2
  shift 2
  run_setup -cmdline -noroot -from "$medium/cdinst.dat" -dest "$root" "$@"
}

# plain_out [FILE]: standard output without the turning mark and the
# "Status:" percentages, one line per line.
plain_out() {
  tr '\r' '\n' < "${1:-$SCRATCH/out}" | grep -v -e '^Parsing config file \[.\]$' -e '^Status:' -e '^$' || true
}

# last_status [FILE]: the last percentage printed.
last_status() {
  tr '\r' '\n' < "${1:-$SCRATCH/out}" | sed -n 's/^Status: *\([0-9.]*\)%$/\1/p' | tail -n 1
}

# tree DIR: every entry below DIR, sorted, as "type mode links path", links
# with their targets.
tree() {
  (cd "$1" && find . -mindepth 1 -printf '%y %m %n %P -> %l\n' | sed 's/ -> $//' | LC_ALL=C sort -k4)
}

# expect_tree DIR: compares tree DIR with the expected listing on stdin.
expect_tree() {
  cat > "$SCRATCH/tree.expected"
  tree "$1" > "$SCRATCH/tree.actual"
  expect_file_eq "$SCRATCH/tree.expected" "$SCRATCH/tree.actual"
}

# expect_out / expect_err: whole plain standard output / standard error
# against stdin.
expect_out() {
  cat > "$SCRATCH/out.expected"
  plain_out > "$SCRATCH/out.plain"
  expect_file_eq "$SCRATCH/out.expected" "$SCRATCH/out.plain"
}
expect_err() {
  cat > "$SCRATCH/err.expected"
  expect_file_eq "$SCRATCH/err.expected" "$SCRATCH/err"
}

# log_body LOG: the log without the time of its banners.
log_body() {
  sed 's/created on [0-9-]*h[0-9]* </created on DATE </' "$1"
}

# records [PATTERN]: the module's record without the size queries.
records() {
  grep -v ' pass=1 ' "$RUN_RECORD" 2>/dev/null | grep -e "${1:-.}" || true
}

# small_medium DIR [LINES]: a medium of two suites: Base (package core: a
# directory, a copy, the recording module, and LINES when given) and Docs
# (package docs: a bzip2 archive). Configuration 3 installs both.
small_medium() {
  local m=$1
  medium_new "$m"
  gen_file "$m/files/tool" 15000
  gen_file "$m/stage/doc/guide.txt" 2500
  gen_file "$m/stage/doc/notes.txt" 100
  {
    header "Small Product" SmallProd
    printf '%s\n' 'Package "core" "Program"' 'Mkdir "bin" 0755 0 0' \
      'Copy "files/tool" "bin/tool" 15000 0755 0 0' 'Function "record" "run_record.so" "core"'
    [ -z "${2-}" ] || printf '%s\n' "$2"
    echo 'Package "docs" "Manuals"'
    untar_line UntarZ "$m" docs.tar.bz2 "$m/stage"
    printf '%s\n' 'Suite "Base" core' 'Suite "Docs" docs' 'ConfigBegin' \
      '2 CusDlg "Custom" "" "" 1 10 11' '3 CusDlg "Typical" "" "" 1 10 11' \
      '10 Suite "Base" "" "" 1' '11 Suite "Docs" "" "" 1' 'ConfigEnd'
  } > "$m/cdinst.dat"
}

# install_small: small_medium in $SCRATCH/medium, installed into
# $SCRATCH/root; d is its destination.
install_small() {
  small_medium "$SCRATCH/medium"
  install_cmdline "$SCRATCH/medium" "$SCRATCH/root"
  expect_eq "first run" 0 "$status"
  d=$SCRATCH/root/SmallProd
}
