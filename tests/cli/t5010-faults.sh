#!/usr/bin/env bash
# Faults during a command-line installation: each one is reported as the
# operation words it, the run ends with "Error: during installation" and
# status 1 (a failed run is never reported as success, also when the failing
# operation does not count in the child's own status), and a child that lives
# to the end of its run and counts the fault writes "Error during the
# installation" last in the log. The history of a run that reached its end
# lists what it installed and names the package that failed, which the next
# run installs; a child that died leaves none.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# history_of NAME: the packages the history lists and the ones it names
# failed, as "installed ... failed ..."; "none" without a history file.
history_of() {
  local his=$SCRATCH/$1/root/SmallProd/SetupFiles/.SmallProd.his
  [ -e "$his" ] || { echo none; return; }
  echo "installed $(sed -n 's/^Package "\(.*\)" Installed$/\1/p' "$his" | sort -u | xargs)" \
    "failed $(sed -n 's/^Failed "\(.*\)"$/\1/p' "$his" | xargs)"
}

# run_fault NAME LAST_LOG_LINE HISTORY [SETUP_PREFIX...]: installs
# $SCRATCH/NAME's medium into its root and compares standard error with
# stdin, and the history with HISTORY (as history_of says it).
# LAST_LOG_LINE "-" leaves the log alone.
run_fault() {
  local name=$1 last=$2 history=$3
  shift 3
  cat > "$SCRATCH/$name.err"
  set +e
  "$@" "$SETUP_BIN" -cmdline -noroot -from "$SCRATCH/$name/medium/cdinst.dat" \
    -dest "$SCRATCH/$name/root" > "$SCRATCH/out" 2> "$SCRATCH/err"
  status=$?
  set -e
  expect_eq "$name: exit status" 1 "$status"
  expect_file_eq "$SCRATCH/$name.err" "$SCRATCH/err"
  cp "$SCRATCH/$name.out" "$SCRATCH/out.expected" 2>/dev/null || : > "$SCRATCH/out.expected"
  plain_out > "$SCRATCH/out.plain"
  expect_file_eq "$SCRATCH/out.expected" "$SCRATCH/out.plain"
  [ "$last" = - ] ||
    expect_eq "$name: last log line" "$last" "$(tail -n 1 "$SCRATCH/$name/root/SmallProd/SetupFiles/setup.log")"
  expect_eq "$name: history" "$history" "$(history_of "$name")"
  [ ! -e "$SCRATCH/$name/root/SmallProd/SetupFiles/.SmallProd.his.new" ] ||
    fail "$name: the scratch history stays"
}

# A missing source file: the question is printed and answered Continue,
# which is an error of the run.
small_medium "$SCRATCH/missing/medium"
mv "$SCRATCH/missing/medium/files/tool" "$SCRATCH/tool.saved"
echo "Copyfile can't open file: files/toolReturning Continue" > "$SCRATCH/missing.out"
run_fault missing "Error during the installation" "installed docs failed core" <<'EOF'
Error: Copyfile can't open file: files/tool
Error: during installation
EOF
[ -e "$SCRATCH/missing/root/SmallProd/doc/guide.txt" ] || fail "missing: the rest was not installed"
# With the file back, the next run installs what the failed one left out,
# and only that: the manuals installed before are not extracted again.
mv "$SCRATCH/tool.saved" "$SCRATCH/missing/medium/files/tool"
echo "kept" > "$SCRATCH/missing/root/SmallProd/doc/guide.txt"
install_cmdline "$SCRATCH/missing/medium" "$SCRATCH/missing/root"
expect_eq "missing, then mended: exit status" 0 "$status"
cmp "$SCRATCH/missing/medium/files/tool" "$SCRATCH/missing/root/SmallProd/bin/tool" ||
  fail "missing, then mended: bin/tool was not installed"
expect_eq "missing, then mended: the manuals" kept "$(cat "$SCRATCH/missing/root/SmallProd/doc/guide.txt")"
expect_eq "missing, then mended: history" "installed core docs failed " "$(history_of missing)"

# A missing CopyZ source: its copy does not count, but the skipped file
# fails the run, in the child's status and log too.
small_medium "$SCRATCH/missingz/medium" 'CopyZ "files/manual.z" "" 3000 0444 0 0'
echo "Copyfile can't open file: files/manual.zReturning Continue" > "$SCRATCH/missingz.out"
run_fault missingz "Error during the installation" "installed docs failed core" <<'EOF'
Error: Copyfile can't open file: files/manual.z
Error: during installation
EOF

# A registry tool that fails: its error line fails the run (the RegData
# result does not count either).
m=$SCRATCH/registry/medium
lines=""
for t in mainwin/mw/bin-i86_linux/mwperl mainwin/mw/scripts/mwgeneric.pl \
         mainwin/mw/bin-linux_optimized/regkey; do
  src=$TESTS_DIR/fixtures/tools/Application/$t
  mkdir -p "$m/tools/$(dirname "$t")"
  cp "$src" "$m/tools/$t"
  lines+="Copy \"tools/$t\" \"Application/$t\" $(stat -c %s "$src") 0755 0 0"$'\n'
done
small_medium "$m" "${lines}RegData \"HKEY_LOCAL_MACHINE\" \"Software\\Small\" \"Path\" \"%dbin\""
run_fault registry - "installed docs failed core" env DISPLAY=unused:0 REGKEY_FAIL=1 <<EOF
regkey: failing as told
Error: Error: adding rootkey=HKEY_LOCAL_MACHINE keyname=Software\\Small, keyvalue=Path, value=$SCRATCH/registry/root/SmallProd/bin
Error: during installation
EOF

# A damaged archive: tar fails on it.
small_medium "$SCRATCH/corrupt/medium"
yes "not a tar archive" | head -c 3000 | bzip2 > "$SCRATCH/corrupt/medium/docs.tar.bz2"
run_fault corrupt "Error during the installation" "installed core failed docs" <<EOF
Error: Untar failed extracting $(realpath "$SCRATCH/corrupt/medium")/docs.tar.bz2
Error: during installation
EOF

# A bzip2 archive cut in half whose first stream ends between two entries,
# so that tar itself meets a clean end: bunzip2's failure fails the package
# (bunzip2 says why on standard error in its own words).
small_medium "$SCRATCH/cut/medium"
m=$SCRATCH/cut/medium
head -c 100000 /dev/urandom > "$m/stage/doc/notes.txt"
(cd "$m/stage" && tar --no-recursion -cf "$SCRATCH/cut.tar" doc doc/guide.txt doc/notes.txt)
half=$((512 + 512 + 2560))
{ head -c $half "$SCRATCH/cut.tar" | bzip2; tail -c +$((half + 1)) "$SCRATCH/cut.tar" | bzip2; } > "$SCRATCH/cut.bz2"
head -c $(($(stat -c %s "$SCRATCH/cut.bz2") / 2)) "$SCRATCH/cut.bz2" > "$m/docs.tar.bz2"
install_cmdline "$m" "$SCRATCH/cut/root"
expect_eq "cut: exit status" 1 "$status"
expect_eq "cut: error lines" "Error: Untar failed extracting $(realpath "$m")/docs.tar.bz2
Error: during installation" "$(grep '^Error: ' "$SCRATCH/err")"
expect_eq "cut: history" "installed core failed docs" "$(history_of cut)"
expect_eq "cut: last log line" "Error during the installation" \
  "$(tail -n 1 "$SCRATCH/cut/root/SmallProd/SetupFiles/setup.log")"

# A module that fails in every pass, after an error line of its own.
small_medium "$SCRATCH/module/medium" 'Function "record_fail" "run_record.so" "bad"'
run_fault module "Error during the installation" "installed docs failed core" <<'EOF'
Error: record_fail: bad failed in pass 2
Error: record_fail: bad failed in pass 3
Error: record_fail: bad failed in pass 4
Error: record_fail: bad failed in pass 5
Error: during installation
EOF

# An error text that holds a newline arrives as two lines: the error, and a
# line with the path that only repeats the status.
small_medium "$SCRATCH/newline/medium" 'Copy "files/tool" "blocker" 15000 0644 0 0
Copy "files/tool" "blocker/inner" 15000 0644 0 0'
run_fault newline "Error during the installation" "installed docs failed core" <<'EOF'
Error: Copyfile can't create destination directory for:
Error: during installation
EOF

# The installer child dies by a signal halfway: no end line in the log, and
# no success.
small_medium "$SCRATCH/killed/medium" 'Function "record_kill" "run_record.so" "die"'
run_fault killed "Starting Installation" none <<'EOF'
Error: during installation
EOF
expect_eq "killed: calls" "record_kill pass=3" "$(records record_kill | tail -n 1 | cut -d' ' -f1-2)"

# A full disk below the destination: a tmpfs of 1 MiB in a private mount
# namespace, filled by a copy of 2 MiB.
if [ "$(id -u)" = 0 ]; then
  small_medium "$SCRATCH/full/medium" 'Copy "files/big" "data/big" 2097152 0644 0 0'
  gen_file "$SCRATCH/full/medium/files/big" 2097152
  mkdir -p "$SCRATCH/full/root/SmallProd/data"
  data=$SCRATCH/full/root/SmallProd/data
  run_fault full "Error during the installation" "installed docs failed core" \
    unshare --mount sh -c 'mount -t tmpfs -o size=1m tmpfs "$0" && exec "$@"' "$data" <<EOF
Error: Copyfile writing file $data/big
Error: during installation
EOF
else
  echo "skipped the full disk: it needs root for a private mount"
fi
