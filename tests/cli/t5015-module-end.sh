#!/usr/bin/env bash
# Module code at the process's end (tests/fixtures/modules/end_caller.c):
# a module's destructor, run after the program's own static objects are
# gone, calls exported functions in the installer and in its child alike,
# and reads nothing freed (the sanitizer build reports any such read and
# exits 1); so does the end a module's thread starts by calling exit in a
# pass. A module's end code that calls exit leaves the installer's status
# the run's, runs once and loses nothing it wrote on standard output.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

export END_RECORD="$SCRATCH/end"

# run_with CASE LINES [ENV...]: a first installation of the small medium with
# LINES in its package core and end_caller on the medium, in the
# environment with ENV; d is its destination.
run_with() {
  local name=$1 dir=$SCRATCH/$1
  rm -rf "$dir" "$END_RECORD"
  small_medium "$dir/medium" "$2"
  shift 2
  cp "$FIXTURE_BUILD_DIR/modules/end_caller.so" "$dir/medium/SetupFiles/"
  d=$dir/root/SmallProd
  run_again "$name" "$@"
}

# run_again CASE [ENV...]: the installation of CASE once more, over what
# the run before left.
run_again() {
  local dir=$SCRATCH/$1
  shift
  set +e
  env "$@" timeout "$HANG_SECONDS" "$SETUP_BIN" -cmdline -noroot -from "$dir/medium/cdinst.dat" \
    -dest "$dir/root" > "$SCRATCH/out" 2> "$SCRATCH/err"
  status=$?
  set -e
}

history_of() {
  grep '^Package\|^Failed' "$1/SetupFiles/.SmallProd.his" 2>/dev/null | LC_ALL=C sort -u || true
}

# What each call at the end gave: the log written, the helpers' texts, the
# history read. The run is recorded at the child's end line, so the child's
# end code and the installer's run side by side: in the order they came,
# the child's reading finds the history committed or not yet (either is
# right), the installer's finds it. The child may still be ending when setup
# exits: its line is waited for. The unload after the module's check, as
# the description is read, comes first and is left out.
ends() {
  local waited=0
  while [ "$(wc -l < "$END_RECORD" 2>/dev/null || echo 0)" -lt 3 ] && [ "$waited" -lt "$HANG_SECONDS" ]; do
    sleep 1
    waited=$((waited + 1))
  done
  tail -n +2 "$END_RECORD" | sed 's/ history=[01] / history=? /'
}
calls() {
  printf 'end log=0 logopen=1 path=/a/b/c dir=/a/b/ base=c text=end-7 list=0 exe=0 history=%s file=.SmallProd.his source=set\n' "$@"
}

# Both processes run the module's end code after a run that went well.
run_with done 'Function "noop" "end_caller.so" ""'
expect_eq "done: exit status" 0 "$status"
expect_err < /dev/null
expect_eq "done: history" 'Package "core" Installed
Package "docs" Installed' "$(history_of "$d")"
expect_eq "done: end calls" "$(calls ? ?)" "$(ends)"
[ "$(grep -c ' history=1 ' "$END_RECORD")" -ge 1 ] || fail "done: the installer found no history"
expect_eq "done: end lines in the log" 2 "$(grep -c '^end code of end_caller$' "$d/SetupFiles/setup.log")"

# A module's thread ends the child with exit in the install pass: its end
# code runs in that thread, reads nothing freed, and the run is broken off.
run_with thread 'Function "exit_thread" "end_caller.so" "3"'
expect_eq "thread: exit status" 1 "$status"
expect_eq "thread: stderr" "Error: during installation" "$(cat "$SCRATCH/err")"
expect_eq "thread: end calls" "$(calls ? ?)" "$(ends)"
expect_eq "thread: a history read" 0 "$(grep -c ' history=1 ' "$END_RECORD")"
[ ! -e "$d/SetupFiles/.SmallProd.his" ] || fail "thread: a history file"

# End code that calls exit with another status: the installer's status is
# still the run's, for a run that failed (exit 0 at the end) and for one
# that went well (exit 5 at the end).
run_with failed-exit0 'Function "noop" "end_caller.so" ""
Function "record_fail" "run_record.so" "bad"' END_EXIT=0
expect_eq "failed, end code exits 0: exit status" 1 "$status"
expect_eq "failed, end code exits 0: last error" "Error: during installation" "$(tail -n 1 "$SCRATCH/err")"
# Again over the history that failed run left (its failed package is read
# at start and at the end): the same status, and nothing freed read.
run_again failed-exit0
expect_eq "failed again: exit status" 1 "$status"
expect_eq "failed again: last error" "Error: during installation" "$(tail -n 1 "$SCRATCH/err")"
expect_eq "failed again: history" 'Failed "core"
Package "docs" Installed' "$(history_of "$d")"
run_with done-exit5 'Function "noop" "end_caller.so" ""' END_EXIT=5
expect_eq "done, end code exits 5: exit status" 0 "$status"
expect_err < /dev/null
expect_eq "done, end code exits 5: end calls" "$(calls ? ?)" "$(ends)"

# The same after setup's own exit(1), with end code that leaves a line in
# standard output's buffer and calls exit(7) in the installer and in its
# child: the status is still 1, each end code ran once, and both lines reach
# standard output (the child's may come after setup has ended).
run_with failed-exit7 'Function "noop" "end_caller.so" ""
Function "record_fail" "run_record.so" "bad"' END_EXIT=7
expect_eq "failed, end code exits 7: exit status" 1 "$status"
expect_eq "failed, end code exits 7: last error" "Error: during installation" "$(tail -n 1 "$SCRATCH/err")"
expect_eq "failed, end code exits 7: end calls" "$(calls ? ?)" "$(ends)"
exits_said() { grep -o 'end code exits 7' "$SCRATCH/out" | wc -l; }
for i in $(seq "$HANG_SECONDS"); do [ "$(exits_said)" -ge 2 ] && break; sleep 1; done
sleep 1  # a line said twice would follow at once
expect_eq "failed, end code exits 7: lines on standard output" 2 "$(exits_said)"
expect_eq "failed, end code exits 7: end calls, once each" 3 "$(wc -l < "$END_RECORD")"

# A run refused at its start, as the history is not the installer's own
# (writable by others): the reader keeps its refusal text for the caller,
# and the module's end code, reading the history again at the process's
# end, finds that text still there (the sanitizer build reports a double free
# when it is gone).
run_with refused 'Function "noop" "end_caller.so" ""'
expect_eq "refused: the first run" 0 "$status"
chmod 0666 "$d/SetupFiles/.SmallProd.his"
rm -f "$END_RECORD"
run_again refused
expect_eq "refused: exit status" 1 "$status"
expect_err <<EOF
Error: $d/SetupFiles/.SmallProd.his is not the installer's own history file: writable by group or others, owner $(id -un)
EOF
# No log was opened: the run ended before it.
expect_eq "refused: end calls" "$(calls 0 | sed 's/ logopen=1 / logopen=0 /')" "$(tail -n +2 "$END_RECORD")"
