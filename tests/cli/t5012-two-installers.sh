#!/usr/bin/env bash
# Two installers into one destination at once: the second says so and ends
# with status 1 before it writes anything (not even a log banner); the first
# goes on and records its own history alone. The lock is the run's alone:
# nothing a module started holds it once setup has ended.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

small_medium "$SCRATCH/first" "Function \"record_wait\" \"run_record.so\" \"$SCRATCH/go\""
small_medium "$SCRATCH/second"
"$SETUP_BIN" -cmdline -noroot -from "$SCRATCH/first/cdinst.dat" -dest "$SCRATCH/root" \
  > first.out 2> first.err &
first=$!
for i in $(seq 600); do [ -e "$SCRATCH/go.pid" ] && break; sleep 0.1; done
[ -e "$SCRATCH/go.pid" ] || { kill "$first"; fail "the first run did not start"; }

d=$SCRATCH/root/SmallProd
install_cmdline "$SCRATCH/second" "$SCRATCH/root"
touch "$SCRATCH/go"
expect_eq "second: exit status" 1 "$status"
expect_err <<EOF
Error: another installation into $d/ is running
Error: during installation
EOF

set +e
wait "$first"
status=$?
set -e
expect_eq "first: exit status" 0 "$status"
expect_eq "first: errors" "" "$(cat first.err)"
expect_eq "banners" 1 "$(grep -c '^>>>>>>> SETUP Log File created on' "$d/SetupFiles/setup.log")"
suites='Package "core" Installed
Package "docs" Installed'
expect_file_eq - "$d/SetupFiles/.SmallProd.his" <<EOF
HistoryFileVersion 2
Small Product
3
$(realpath "$SCRATCH/first")
$suites
$suites
EOF

# A module forks a process of its own at the end of the run, without exec
# (a product's daemon), which outlives setup: the lock was the run's alone,
# and the next run into the destination goes ahead.
small_medium "$SCRATCH/daemon" 'Function "fork_daemon" "late_writer.so" "'"$SCRATCH"'/daemon.pid"'
cp "$FIXTURE_BUILD_DIR/modules/late_writer.so" "$SCRATCH/daemon/SetupFiles/"
install_cmdline "$SCRATCH/daemon" "$SCRATCH/daemon-root"
expect_eq "daemon: exit status" 0 "$status"
for i in $(seq 600); do [ -s "$SCRATCH/daemon.pid" ] && break; sleep 0.1; done
daemon=$(cat "$SCRATCH/daemon.pid")
kill -0 "$daemon" || fail "daemon: the module's process is gone already"
install_cmdline "$SCRATCH/daemon" "$SCRATCH/daemon-root"
kill -0 "$daemon" || fail "daemon: the module's process ended before the second run"
kill "$daemon"
expect_eq "daemon: the second run's status" 0 "$status"
expect_err < /dev/null
