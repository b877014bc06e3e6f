#!/usr/bin/env bash
# Without -from the setup description is "cdinst.dat" beside the program,
# named the way the program was started; -from names it instead.
. "$TESTS_DIR/cli/lib.sh"

mkdir media
cp "$SETUP_BIN" media/setup

reads() { # EXPECTED_PATH: the command line tried to read that description
  expect_eq "status" 1 "$status"
  expect_eq "stdout" "Invalid .dat file $1" "$(cat "$SCRATCH/out")"
  expect_eq "stderr" "Error: reading $1" "$(cat "$SCRATCH/err")"
}

# Started by a bare file name from its own directory.
(cd media && PATH=. setup -cmdline -noroot >"$SCRATCH/out" 2>"$SCRATCH/err") && status=0 || status=$?
reads ./cdinst.dat
(cd media && ./setup -cmdline -noroot >"$SCRATCH/out" 2>"$SCRATCH/err") && status=0 || status=$?
reads ./cdinst.dat

SETUP_BIN="$SCRATCH/media/setup" run_setup -cmdline -noroot
reads "$SCRATCH/media/cdinst.dat"
SETUP_BIN=media/setup run_setup -noroot -cmdline -from other/setup.dat -dest "$SCRATCH/dest"
reads other/setup.dat

# A description that is there is read (it has no packages, so the sizes fail).
printf 'SetupVersion 1\nProductName P\nProductVersion 1\nProductDirectory D\nLogFile l\n' \
  > media/cdinst.dat
run_setup -noroot -cmdline -from media/cdinst.dat -dest "$SCRATCH/dest"
expect_eq "status" 1 "$status"
expect_eq "stderr" "Error: during setting installation size" "$(cat err)"
