#!/usr/bin/env bash
# A run on a terminal: the installer child, which leads a process group of
# its own, still writes there on a terminal that stops whatever writes on
# it from the background (stty tostop; here the question about a missing
# file); the run's group holds the terminal's foreground while it lasts, so
# that a module's command that asks there gets the answer; Ctrl-Z and
# Ctrl-C act on setup as a whole, and the terminal goes back to the shell.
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

# wait_for FILE: at most a minute (a loaded machine may be slow to start).
wait_for() {
  local i
  for i in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# ask_medium DIR: a medium whose module, in the install pass, runs a
# command that asks on the terminal and keeps the answer in DIR/answer.
ask_medium() {
  small_medium "$1/medium" "Function \"record_system\" \"run_record.so\" \"3 0 printf 'Accept? '; touch $1/asking; read answer; echo \$answer > $1/answer\""
}

# A question that a module's command asks on the terminal of a run started
# in its foreground gets what the user types there: the run's group is the
# terminal's foreground while the run lasts.
ask_medium "$SCRATCH/ask"
set +e
printf 'yes\n' | timeout "$HANG_SECONDS" script -qec "exec '$SETUP_BIN' -cmdline -noroot \
  -from '$SCRATCH/ask/medium/cdinst.dat' -dest '$SCRATCH/ask/root' 2> '$SCRATCH/ask/err'" /dev/null \
  > "$SCRATCH/ask/out"
status=$?
set -e
expect_eq "asked: exit status" 0 "$status"
expect_eq "asked: the answer" yes "$(cat "$SCRATCH/ask/answer" 2>/dev/null)"
expect_eq "asked: errors" "" "$(cat "$SCRATCH/ask/err")"
grep -q '^Package "core" Installed$' "$SCRATCH/ask/root/SmallProd/SetupFiles/.SmallProd.his" ||
  fail "asked: no history of the run"

# The same run started in the background of an interactive shell: the
# command that asks stops the run, and setup's job with it, as the shell
# shows; brought to the foreground, the run gets the terminal and the
# answer, and ends.
ask_medium "$SCRATCH/job"
mkfifo "$SCRATCH/job/in"
trap '' PIPE  # a shell gone before its input ends fails the test, not this script
set +e
timeout "$HANG_SECONDS" script -qec "bash --norc --noprofile -i" /dev/null < "$SCRATCH/job/in" \
  > "$SCRATCH/job/out" 2>&1 &
shell=$!
exec 3> "$SCRATCH/job/in"
printf '%s\n' "'$SETUP_BIN' -cmdline -noroot -from '$SCRATCH/job/medium/cdinst.dat' -dest '$SCRATCH/job/root' 2> '$SCRATCH/job/err' &" >&3
wait_for "$SCRATCH/job/asking" || fail "job: the question was never asked"
sleep 1
printf 'fg\n' >&3
sleep 1
printf 'yes\n' >&3
wait_for "$SCRATCH/job/answer" || fail "job: the question was never answered"
printf 'exit\n' >&3
exec 3>&-
wait "$shell"
set -e
trap - PIPE
expect_eq "job: the answer" yes "$(cat "$SCRATCH/job/answer" 2>/dev/null)"
for i in $(seq 600); do
  [ -e "$SCRATCH/job/root/SmallProd/SetupFiles/.SmallProd.his" ] && break
  sleep 0.1
done
grep -q '^Package "core" Installed$' "$SCRATCH/job/root/SmallProd/SetupFiles/.SmallProd.his" ||
  fail "job: no history of the run"

# Ctrl-Z while the question waits stops setup's job as a whole, as the
# shell shows (status 148: stopped by SIGTSTP); fg resumes it with the
# terminal, the answer reaches the question and the run ends.
ask_medium "$SCRATCH/stop"
mkfifo "$SCRATCH/stop/in"
trap '' PIPE
set +e
timeout "$HANG_SECONDS" script -qec "bash --norc --noprofile -i" /dev/null < "$SCRATCH/stop/in" \
  > "$SCRATCH/stop/out" 2>&1 &
shell=$!
exec 3> "$SCRATCH/stop/in"
printf '%s\n' "'$SETUP_BIN' -cmdline -noroot -from '$SCRATCH/stop/medium/cdinst.dat' -dest '$SCRATCH/stop/root' 2> '$SCRATCH/stop/err'; echo \"status \$?\" >> '$SCRATCH/stop/status'" >&3
wait_for "$SCRATCH/stop/asking" || fail "stop: the question was never asked"
sleep 0.5
printf '\032' >&3
wait_for "$SCRATCH/stop/status" || fail "stop: setup's job did not stop"
printf 'fg\n' >&3
sleep 1
printf 'yes\n' >&3
wait_for "$SCRATCH/stop/answer" || fail "stop: the question was never answered"
wait_for "$SCRATCH/stop/root/SmallProd/SetupFiles/.SmallProd.his" || fail "stop: the run did not end"
printf 'exit\n' >&3
exec 3>&-
wait "$shell"
set -e
trap - PIPE
expect_eq "stop: setup's job" "status 148" "$(cat "$SCRATCH/stop/status")"
expect_eq "stop: errors" "" "$(cat "$SCRATCH/stop/err")"
expect_eq "stop: the answer" yes "$(cat "$SCRATCH/stop/answer")"
grep -q '^Package "core" Installed$' "$SCRATCH/stop/root/SmallProd/SetupFiles/.SmallProd.his" ||
  fail "stop: no history of the run"

# Ctrl-C on the terminal, while the run's group holds it and a module's
# command runs (in system(), which the child ignores interrupts in): setup
# ends by the interrupt as it did when its own group held the terminal,
# the command with it, the first installation records nothing, and the
# terminal is back with the shell that started setup.
dir=$SCRATCH/interrupt
small_medium "$dir/medium" "Function \"record_system\" \"run_record.so\" \"3 0 echo \$\$ > $dir/sh.new; mv $dir/sh.new $dir/sh; sleep 60; touch $dir/late\""
mkfifo "$dir/in"
set +e
timeout "$HANG_SECONDS" script -qec "sh -c \"'$SETUP_BIN' -cmdline -noroot -from '$dir/medium/cdinst.dat' -dest '$dir/root' 2> '$dir/err'; echo \\\$? > '$dir/status'; ps -o pgid=,tpgid= -p \\\$\\\$ > '$dir/terminal'\"" /dev/null < "$dir/in" > "$dir/out" &
run=$!
exec 3> "$dir/in"
wait_for "$dir/sh" || fail "interrupt: the module's command never ran"
printf '\003' >&3
wait_for "$dir/terminal"
exec 3>&-
wait "$run"
set -e
expect_eq "interrupt: setup's status" 130 "$(cat "$dir/status")"
read -r pgid tpgid < "$dir/terminal"
expect_eq "interrupt: the terminal's foreground" "$pgid" "$tpgid"
sh=$(cat "$dir/sh")
for i in $(seq 600); do kill -0 "$sh" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$sh" 2>/dev/null || { kill "$sh"; fail "interrupt: the module's command runs on"; }
[ ! -e "$dir/late" ] || fail "interrupt: the command went on"
[ ! -e "$dir/root/SmallProd/SetupFiles/.SmallProd.his" ] || fail "interrupt: a history file"
