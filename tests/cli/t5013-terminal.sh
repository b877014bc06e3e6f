#!/usr/bin/env bash
# A run on a terminal that stops whatever writes on it from the background
# (stty tostop): the installer child, which leads a process group of its
# own, still writes there (here the question about a missing file), and the
# run comes to its end.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

small_medium "$SCRATCH/medium" 'Copy "files/missing" "bin/missing" 10 0644 0 0'
set +e
timeout "$HANG_SECONDS" script -qec "stty tostop; exec '$SETUP_BIN' -cmdline -noroot \
  -from '$SCRATCH/medium/cdinst.dat' -dest '$SCRATCH/root' 2> '$SCRATCH/err'" /dev/null \
  > "$SCRATCH/out"
status=$?
set -e
expect_eq "exit status" 1 "$status"
grep -q "Copyfile can't open file: files/missing" "$SCRATCH/out" ||
  fail "the child's question did not reach the terminal"
[ -f "$SCRATCH/root/SmallProd/bin/tool" ] || fail "the run did not go on"
