#!/usr/bin/env bash
# The root check: a user other than root is refused unless -noroot or
# TRINST_NOROOT (any value, the empty one included) lifts the check; option
# errors and -v come first. Runs the program as an unprivileged user.
. "$TESTS_DIR/cli/lib.sh"

# The unprivileged user must reach the program: a copy in a readable folder.
chmod 755 "$SCRATCH"
cp "$SETUP_BIN" "$SCRATCH/setup"
chmod 755 "$SCRATCH/setup"
if [ "$(id -u)" = 0 ]; then
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
  as_user() { "$@"; }
fi

run_user() { # ARGS... (environment assignments first, through env)
  set +e
  as_user env "$@" >"$SCRATCH/out" 2>"$SCRATCH/err"
  status=$?
  set -e
}

root_error="Error: you need to be root to run this program"

run_user ./setup
expect_eq "status" 1 "$status"
expect_eq "stderr" "$root_error" "$(cat err)"

# Every option is read before the check.
run_user ./setup -cmdline -dest /opt -bogus
expect_eq "option error first" "Error: invalid option '-bogus'" "$(cat err)"
run_user ./setup -cmdline -v
expect_eq "-v first" "Setup Version=1211-15:13" "$(cat err)"
run_user ./setup -dest /opt -cmdline
expect_eq "after all options" "$root_error" "$(cat err)"

# Lifted by -noroot, or by TRINST_NOROOT even when empty: the command line
# goes on (here to a setup description that is not there).
for lift in "./setup -noroot" "TRINST_NOROOT= ./setup" "TRINST_NOROOT=yes ./setup"; do
  # shellcheck disable=SC2086
  run_user $lift -cmdline -from missing.dat
  expect_eq "status with [$lift]" 1 "$status"
  expect_eq "stderr with [$lift]" "Error: reading missing.dat" "$(cat err)"
  expect_eq "stdout with [$lift]" "Invalid .dat file missing.dat" "$(cat out)"
done
