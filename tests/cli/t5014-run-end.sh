#!/usr/bin/env bash
# The end of a command-line run against modules whose code goes on past
# their calls (tests/fixtures/modules/late_writer.c): no module thread
# crashes the child or the installer; what the child or its modules write
# after the child's own end line neither kills the child nor changes the
# outcome; a child gone without its end line ends the run at once, though a
# command it started holds the pipe; and a package the child records as
# failed fails the run, whatever a module left unfinished before its error
# line. The run is recorded on the child's end line, whatever the child's
# unload code does after it, and a history the child could not write whole
# is never put in place.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# run_with CASE LINES [ENV...]: a first installation of the small medium
# with LINES (backslash escapes expanded) in its package core and the late
# writer on the medium, in the environment with ENV (as env takes it); d
# is its destination.
run_with() {
  local dir=$SCRATCH/$1 lines
  lines=$(printf '%b' "$2")
  shift 2
  rm -rf "$dir"
  small_medium "$dir/medium" "$lines"
  cp "$FIXTURE_BUILD_DIR/modules/late_writer.so" "$dir/medium/SetupFiles/"
  d=$dir/root/SmallProd
  set +e
  env "$@" TRINST_REDIRECT='> /dev/null 2>&1' timeout "$HANG_SECONDS" "$SETUP_BIN" -cmdline \
    -noroot -from "$dir/medium/cdinst.dat" -dest "$dir/root" > "$SCRATCH/out" 2> "$SCRATCH/err"
  status=$?
  set -e
}

# history_of DEST: the package lines of the history, sorted, each once.
history_of() {
  grep '^Package\|^Failed' "$1/SetupFiles/.SmallProd.his" 2>/dev/null | LC_ALL=C sort -u || true
}

installed='Package "core" Installed
Package "docs" Installed'

# A run that reached its end stays finished, each case a few times over: a
# thread started at the size query runs on in the installer while it ends;
# one started in the last pass runs on in the child while it ends, or
# writes on the pipe until the process ends; the unload code writes on the
# stream it kept (a line, and more than the pipe holds); standard output
# pointed at the pipe is flushed as the child ends; the unload code crashes
# the child after its end line.
while IFS='|' read -r name line; do
  for i in 1 2 3; do
    run_with "$name" "$line"
    expect_eq "$name $i: exit status" 0 "$status"
    # In the sanitizer build the leak check of the child, forked after the
    # size query's thread started, notes that thread, which no fork copies.
    sed -i '/^==[0-9]*==Running thread [0-9]* was not suspended\. False leaks are possible\.$/d' \
      "$SCRATCH/err"
    expect_err < /dev/null
    expect_eq "$name $i: history" "$installed" "$(history_of "$d")"
    grep -q '^Installation Completed$' "$d/SetupFiles/setup.log" ||
      fail "$name $i: the log says no completion"
  done
done <<'EOT'
size-thread|Function "thread" "late_writer.so" "1 0"
child-thread|Function "thread" "late_writer.so" "5 0"
writing-thread|Function "thread" "late_writer.so" "5 1"
unload-line|Function "keep" "late_writer.so" "1"
unload-lines|Function "keep" "late_writer.so" "5000"
stdout|Function "stdout_line" "late_writer.so" ""
unload-crash|Function "crash" "late_writer.so" "unload"
EOT

# gone WHAT PID: the process has ended, or does within half a minute (it
# would sleep on for a minute); it is killed if not.
gone() {
  local i state
  for i in $(seq 300); do
    state=$(sed 's/.*) //' "/proc/$2/stat" 2>/dev/null | cut -d' ' -f1) || return 0
    [ -n "$state" ] && [ "$state" != Z ] || return 0
    sleep 0.1
  done
  kill -KILL "$2"
  fail "$1 runs on"
}

# A child gone without its end line (a module ends it, or crashes it, in
# the last pass) while a command it started in the background holds the
# pipe for a minute: the run is broken off at once, the command with it,
# and the first installation records nothing.
while IFS='|' read -r name line; do
  started=$(date +%s)
  run_with "$name" "Function \"record_system\" \"run_record.so\" \"5 0 sleep 60 >&\$RECORD_UPDATE_FD 2>/dev/null & echo \$! > $SCRATCH/$name.spawned\"\n$line"
  took=$(( $(date +%s) - started ))
  gone "$name: the command holding the pipe" "$(cat "$SCRATCH/$name.spawned")"
  expect_eq "$name: exit status" 1 "$status"
  expect_eq "$name: stderr" "Error: during installation" "$(cat "$SCRATCH/err")"
  [ "$took" -lt 30 ] || fail "$name: the run waited ${took}s for the command"
  [ ! -e "$d/SetupFiles/.SmallProd.his" ] || fail "$name: a history file"
  [ ! -e "$d/SetupFiles/.SmallProd.his.new" ] || fail "$name: a scratch history"
  echo "$name: broken off in ${took}s"
done <<'EOT'
exit|Function "record_exit" "run_record.so" "5 0 0"
crash|Function "crash" "late_writer.so" "5 0"
EOT

# A module leaves "+0 step" without its newline just before an operation
# whose failure only its error line tells: a CopyZ onto a folder, a RegData
# whose registry tool is missing (registry commands run with DISPLAY set).
# The error line reaches the terminal, the package is recorded failed and
# the run fails.
unfinished='Function "unfinished" "late_writer.so" ""'
while IFS='|' read -r name lines env error; do
  run_with "$name" "$lines" $env
  expect_eq "$name: exit status" 1 "$status"
  expect_eq "$name: stderr" "Error: $error
Error: during installation" "$(cat "$SCRATCH/err")"
  expect_eq "$name: history" 'Failed "core"
Package "docs" Installed' "$(history_of "$d")"
done <<EOT
copyz|Mkdir "files/tool" 0755 0 0\n$unfinished\nCopyZ "files/tool" "" 15000 0644 0 0|-u DISPLAY|Copyfile can't create file $SCRATCH/copyz/root/SmallProd/files/tool
regdata|$unfinished\nRegData "HKEY_LOCAL_MACHINE" "Software\\\\Small" "Path" "%dbin"|DISPLAY=:4095|Error: adding rootkey=HKEY_LOCAL_MACHINE keyname=Software\\Small, keyvalue=Path, value=$SCRATCH/regdata/root/SmallProd/bin
EOT

# A module's thread writes "+0 step" without a newline, as fast as it can,
# from the pass before the CopyZ onto a folder on: the parent may never
# read that error line as one (it does not, in most runs), but the child's
# own account of its failures reaches the parent with its end line, and the
# run fails.
for i in 1 2 3 4 5; do
  run_with flood "Function \"thread\" \"late_writer.so\" \"2 2\"\nMkdir \"files/tool\" 0755 0 0\nCopyZ \"files/tool\" \"\" 15000 0644 0 0"
  expect_eq "flood $i: exit status" 1 "$status"
  expect_eq "flood $i: last error" "Error: during installation" "$(tail -n 1 "$SCRATCH/err")"
  expect_eq "flood $i: history" 'Failed "core"
Package "docs" Installed' "$(history_of "$d")"
done

# wait_mark FILE: the file appears within a minute (the child's unload code
# wrote it as its last step); 1 if it never does.
wait_mark() {
  local i
  for i in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# The run is recorded on the child's end line, not on the child's end: a
# module whose unload code sleeps (a product's clean-up that waits on a
# service) holds nothing. setup ends while it sleeps, the history in place
# and the lock free (a second run into the destination goes ahead at
# once), and the unload code, setup gone, still runs to its end.
mark=$SCRATCH/slow-end.mark
run_with slow-end 'Function "slow_end" "late_writer.so" "10"' LATE_WRITER_MARK="$mark"
[ ! -e "$mark" ] || fail "slow end: setup waited for the module's unload code"
expect_eq "slow end: exit status" 0 "$status"
expect_eq "slow end: history" "$installed" "$(history_of "$d")"
[ ! -e "$d/SetupFiles/.SmallProd.his.new" ] || fail "slow end: a scratch history is left"
set +e
timeout "$HANG_SECONDS" "$SETUP_BIN" -cmdline -noroot -from "$SCRATCH/slow-end/medium/cdinst.dat" \
  -dest "$SCRATCH/slow-end/root" > "$SCRATCH/out" 2> "$SCRATCH/err"
again=$?
set -e
[ ! -e "$mark" ] || fail "slow end: the second run came after the unload code ended"
expect_eq "slow end: the second run's status" 0 "$again"
expect_err < /dev/null
wait_mark "$mark" || fail "slow end: the unload code did not run to its end"

# After its end line the child writes more than the pipe holds on the
# stream a module kept (its unload code), which nobody reads any more: the
# writes fail, and the child runs on to its end instead of dying of
# SIGPIPE; the run stays settled.
mark=$SCRATCH/unload-lines.mark
run_with unload-lines-end 'Function "keep" "late_writer.so" "5000"' LATE_WRITER_MARK="$mark"
expect_eq "unload lines: exit status" 0 "$status"
expect_eq "unload lines: history" "$installed" "$(history_of "$d")"
wait_mark "$mark" || fail "unload lines: the child died writing after its end line"

# A child that can't write its history whole (a module left it no
# descriptor to open another file with, when the history is rewritten at
# the end) reaches its end line, but the scratch history it filled in its
# passes is never put in place: the history from before (whose failed
# package the run installs again) stays as it was, the same file, and no
# scratch is left.
dir=$SCRATCH/no-files
rm -rf "$dir"
small_medium "$dir/medium" 'Function "no_files" "late_writer.so" ""'
cp "$FIXTURE_BUILD_DIR/modules/late_writer.so" "$dir/medium/SetupFiles/"
d=$dir/root/SmallProd
mkdir -p "$d/SetupFiles"
printf 'HistoryFileVersion 2\nSmall Product\n3\n%s\nPackage "docs" Installed\nFailed "core"\n' \
  "$(realpath "$dir/medium")" > "$d/SetupFiles/.SmallProd.his"
cp "$d/SetupFiles/.SmallProd.his" "$SCRATCH/before.his"
inode=$(stat -c %i "$d/SetupFiles/.SmallProd.his")
set +e
LATE_WRITER_NO_FILES=1 timeout "$HANG_SECONDS" "$SETUP_BIN" -cmdline -noroot \
  -from "$dir/medium/cdinst.dat" -dest "$dir/root" > "$SCRATCH/out" 2> "$SCRATCH/err"
status=$?
set -e
expect_eq "no files: exit status" 1 "$status"
grep -q "^Error: Unable to open $d/*SetupFiles/.SmallProd.his.new$" "$SCRATCH/err" ||
  fail "no files: the child did not say so: $(cat "$SCRATCH/err")"
[ -f "$d/bin/tool" ] || fail "no files: the run did not install"
expect_file_eq "$SCRATCH/before.his" "$d/SetupFiles/.SmallProd.his"
expect_eq "no files: the history file" "$inode" "$(stat -c %i "$d/SetupFiles/.SmallProd.his")"
[ ! -e "$d/SetupFiles/.SmallProd.his.new" ] || fail "no files: a scratch history is left"
