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

# The lock stays the first run's whatever else in setup opens and closes
# the lock file meanwhile: a log that the setup description names after it,
# or a module's thread in setup that opens it and closes it again and again.
# The second installer is refused as before.
lock_name=SetupFiles/.SmallProd.his.lock
for way in log thread; do
  m=$SCRATCH/$way
  r=$SCRATCH/$way-root
  small_medium "$m" "Function \"record_wait\" \"run_record.so\" \"$m.go\"
Function \"reopen\" \"late_writer.so\" \"$r/SmallProd/$lock_name\""
  cp "$FIXTURE_BUILD_DIR/modules/late_writer.so" "$m/SetupFiles/"
  [ "$way" = thread ] || sed -i 's/^Function "reopen".*//' "$m/cdinst.dat"
  [ "$way" = log ] && sed -i "s|^LogFile .*|LogFile ${lock_name#SetupFiles/}|" "$m/cdinst.dat"
  "$SETUP_BIN" -cmdline -noroot -from "$m/cdinst.dat" -dest "$r" > "$way.out" 2> "$way.err" &
  first=$!
  for i in $(seq 600); do [ -e "$m.go.pid" ] && break; sleep 0.1; done
  [ -e "$m.go.pid" ] || { kill "$first"; fail "$way: the first run did not start"; }
  install_cmdline "$SCRATCH/second" "$r"
  touch "$m.go"
  expect_eq "$way: second: exit status" 1 "$status"
  expect_err <<EOT
Error: another installation into $r/SmallProd/ is running
Error: during installation
EOT
  set +e
  wait "$first"
  status=$?
  set -e
  expect_eq "$way: first: exit status" 0 "$status"
  # In the sanitizer build the leak check at the end notes the module's
  # thread, which still runs.
  sed -i '/^==[0-9]*==Running thread [0-9]* was not suspended\. False leaks are possible\.$/d' \
    "$way.err"
  expect_eq "$way: first: errors" "" "$(cat "$way.err")"
done
[ -s "$SCRATCH/log-root/SmallProd/$lock_name" ] || fail "log: nothing was logged into the lock file"

# Another user's file at the lock path, which they hold locked, is replaced
# by a new file of root's: root's run goes ahead, and their lock holds
# nothing of it.
chmod 0755 "$SCRATCH"  # the other user reaches their file below it
r=$SCRATCH/theirs-root
install_cmdline "$SCRATCH/second" "$r"
expect_eq "theirs: the first run" 0 "$status"
lock=$r/SmallProd/$lock_name
rm "$lock"
printf 'theirs\n' > "$lock"
chmod 0644 "$lock"
chown 65534:65534 "$lock"
setpriv --reuid 65534 --regid 65534 --clear-groups -- \
  sh -c 'exec 9< "$1" && flock -n 9 && echo held && exec sleep 600' sh "$lock" > held &
holder=$!
for i in $(seq 600); do [ -s held ] && break; sleep 0.1; done
[ -s held ] || { kill "$holder"; fail "theirs: their lock was not taken"; }
install_cmdline "$SCRATCH/second" "$r"
theirs=$(stat -L -c '%U %a' "/proc/$holder/fd/9")
kill "$holder"
expect_eq "theirs: exit status" 0 "$status"
expect_err < /dev/null
expect_eq "theirs: the lock file" "root 600 1" "$(stat -c '%U %a %h' "$lock")"
expect_eq "theirs: their file" "nobody 644" "$theirs"

# Two root runs into one destination started at once, again and again:
# exactly one runs, the other is refused with the message.
small_medium "$SCRATCH/pair" "Function \"record_wait\" \"run_record.so\" \"$SCRATCH/pair.go\""
r=$SCRATCH/pair-root
: > barrier
for i in $(seq 100); do
  rm -rf "$r" "$SCRATCH/pair.go" "$SCRATCH/pair.go.pid"
  exec 8> barrier
  flock -x 8
  pids=()
  for n in 1 2; do
    (exec 8>&-; flock -s 9; exec 9<&-; exec "$SETUP_BIN" -cmdline -noroot -from "$SCRATCH/pair/cdinst.dat" \
      -dest "$r" > "pair$n.out" 2> "pair$n.err") 9< barrier &
    pids+=($!)
  done
  exec 8>&-  # both start
  set +e
  wait -n -p ended "${pids[@]}"
  loser_status=$?
  touch "$SCRATCH/pair.go"
  for n in 1 2; do [ "${pids[n-1]}" = "$ended" ] && loser=$n || winner=$n; done
  wait "${pids[winner-1]}"
  winner_status=$?
  set -e
  expect_eq "pair $i: the first to end" 1 "$loser_status"
  expect_eq "pair $i: its errors" "Error: another installation into $r/SmallProd/ is running
Error: during installation" "$(cat "pair$loser.err")"
  expect_eq "pair $i: the other's status" 0 "$winner_status"
  expect_eq "pair $i: the other's errors" "" "$(cat "pair$winner.err")"
  expect_eq "pair $i: the history" 2 "$(grep -c '^Package "core"' "$r/SmallProd/SetupFiles/.SmallProd.his")"
done
