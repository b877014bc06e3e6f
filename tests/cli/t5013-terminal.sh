#!/usr/bin/env bash
# A run on a terminal is one job of the shell, as any command is: setup,
# the installer child and what its modules start share setup's process
# group, nothing takes the terminal, and signals act as the administrator
# left them. Each case runs in a real terminal (script(1)), under an
# interactive shell (job control on) or a script (job control off): a
# module's command that asks there gets what is typed, Ctrl-Z, bg and fg
# stop and resume the whole run and cut no module's sleep short, stty
# tostop stops nothing in the foreground, a signal ignored at start stays
# ignored (nohup and a hang-up, a script's background job and Ctrl-C),
# a script's background run leaves the script its terminal, also when it is
# killed, Ctrl-C ends the run and all it started, and the shell keeps its
# terminal and its settings.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"
trap '' PIPE  # a terminal gone before its input ends fails the test, not this script

# wait_for FILE: at most a minute (a loaded machine may be slow to start).
wait_for() {
  local i
  for i in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# gone WHAT PID: the process ends within a minute (killed if not).
gone() {
  local i
  for i in $(seq 600); do alive "$2" || return 0; sleep 0.1; done
  kill -KILL "$2"
  fail "$1 runs on"
}

# A terminal of its own for the case in DIR, with an interactive shell
# ("interactive") or the script DIR/script.sh ("script") in it; what is
# typed goes through DIR/in (press, line), what it shows lands in DIR/screen.
# term is the process id of script(1), whose end hangs the terminal up.
open_terminal() {
  local dir=$1 how=$2 command
  mkfifo "$dir/in"
  case $how in
    interactive) command="bash --norc --noprofile -i" ;;
    script) command="sh '$dir/script.sh'" ;;
  esac
  # As a terminal that a user opens: Ctrl-C and Ctrl-\ are not ignored
  # there, as they are in this script's background.
  env --default-signal=INT,QUIT script -qec "$command" /dev/null < "$dir/in" \
    > "$dir/screen" 2>&1 &
  term=$!
  exec 3> "$dir/in"
}
press() { printf '%s' "$1" >&3; }
line() { printf '%s\n' "$1" >&3; }
# close_terminal: the shell leaves, the terminal closes (within a minute).
close_terminal() {
  line exit
  exec 3>&-
  local i
  for i in $(seq 600); do alive "$term" || break; sleep 0.1; done
  alive "$term" && kill -KILL "$term"
  wait "$term" 2>/dev/null || true
}

# run_line DIR: the command line of a run of DIR/medium into DIR/root.
run_line() {
  printf "'%s' -cmdline -noroot -from '%s' -dest '%s'" "$SETUP_BIN" "$1/medium/cdinst.dat" "$1/root"
}

history_of() { cat "$1/root/SmallProd/SetupFiles/.SmallProd.his" 2>/dev/null || true; }
installed() {
  history_of "$1" | grep -q '^Package "core" Installed$' || fail "$2: no history of the run"
}

# sleep_medium DIR SECONDS: a medium whose module sleeps SECONDS in the
# install pass, in the child's own process, and keeps in DIR/slept what the
# sleep left unslept (DIR/slept.pid once it sleeps).
sleep_medium() {
  small_medium "$1/medium" "Function \"record_sleep\" \"run_record.so\" \"3 0 $2 $1/slept\""
}

# ask_medium DIR: a medium whose module, in the install pass, runs a
# command that asks on the terminal and keeps the answer in DIR/answer.
ask_medium() {
  small_medium "$1/medium" "Function \"record_system\" \"run_record.so\" \"3 0 printf 'Accept? '; touch $1/asking; read answer; echo \$answer > $1/answer\""
}

# The child's question about a missing file reaches a terminal that stops
# whatever writes on it from the background (stty tostop): the run is in
# its foreground, and goes on.
dir=$SCRATCH/question
mkdir -p "$dir"
small_medium "$dir/medium" 'Copy "files/missing" "bin/missing" 10 0644 0 0'
set +e
timeout "$HANG_SECONDS" script -qec "stty tostop; exec $(run_line "$dir") 2> '$dir/err'" /dev/null \
  > "$dir/out"
status=$?
set -e
expect_eq "question: exit status" 1 "$status"
grep -q "Copyfile can't open file: files/missing" "$dir/out" ||
  fail "question: the child's question did not reach the terminal"
[ -f "$dir/root/SmallProd/bin/tool" ] || fail "question: the run did not go on"

# stty tostop in an interactive shell stops no run in its foreground: setup
# writes its "Status:" lines on a terminal that is its own.
dir=$SCRATCH/tostop
mkdir -p "$dir"
small_medium "$dir/medium"
open_terminal "$dir" interactive
line "stty tostop; $(run_line "$dir") 2> '$dir/err'; echo \"status \$?\" > '$dir/status'; stty -tostop"
wait_for "$dir/status" || fail "tostop: the run did not end"
close_terminal
expect_eq "tostop: setup's status" "status 0" "$(cat "$dir/status")"
installed "$dir" tostop

# A module's command that asks on the terminal of a run in the foreground
# gets what is typed there, under a script and under an interactive shell.
dir=$SCRATCH/ask
mkdir -p "$dir"
ask_medium "$dir"
set +e
printf 'yes\n' | timeout "$HANG_SECONDS" script -qec "exec $(run_line "$dir") 2> '$dir/err'" \
  /dev/null > "$dir/out"
status=$?
set -e
expect_eq "ask: exit status" 0 "$status"
expect_eq "ask: the answer" yes "$(cat "$dir/answer" 2>/dev/null)"
expect_eq "ask: errors" "" "$(cat "$dir/err")"
installed "$dir" ask

dir=$SCRATCH/ask-shell
mkdir -p "$dir"
ask_medium "$dir"
open_terminal "$dir" interactive
line "$(run_line "$dir") 2> '$dir/err'; echo \"status \$?\" > '$dir/status'"
wait_for "$dir/asking" || fail "ask-shell: the question was never asked"
line yes
wait_for "$dir/status" || fail "ask-shell: the run did not end"
close_terminal
expect_eq "ask-shell: setup's status" "status 0" "$(cat "$dir/status")"
expect_eq "ask-shell: the answer" yes "$(cat "$dir/answer")"
installed "$dir" ask-shell

# The same run started in the background of an interactive shell: the
# command that asks stops the whole job, setup with it, as any job that
# reads its terminal from the background; brought to the foreground, it
# gets the answer, and the run ends.
dir=$SCRATCH/job
mkdir -p "$dir"
ask_medium "$dir"
open_terminal "$dir" interactive
line "$(run_line "$dir") 2> '$dir/err' &"
line "echo \$! > '$dir/setup.pid'"
wait_for "$dir/asking" || fail "job: the question was never asked"
wait_for "$dir/setup.pid" || fail "job: no process id"
stopped() { [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = T ]; }
for i in $(seq 600); do stopped "$(cat "$dir/setup.pid")" && break; sleep 0.1; done
stopped "$(cat "$dir/setup.pid")" || fail "job: setup's job did not stop"
line fg
sleep 1
line yes
wait_for "$dir/answer" || fail "job: the question was never answered"
wait_for "$dir/root/SmallProd/SetupFiles/.SmallProd.his" || fail "job: the run did not end"
close_terminal
expect_eq "job: the answer" yes "$(cat "$dir/answer")"
installed "$dir" job

# Ctrl-Z while a module sleeps stops the whole run, bg and fg send it on:
# the module's sleep is not cut short, the run ends, and the shell keeps
# its terminal (it reads the next command) and its settings.
dir=$SCRATCH/stop
mkdir -p "$dir"
sleep_medium "$dir" 4
open_terminal "$dir" interactive
line "stty -a > '$dir/stty.before'"
line "$(run_line "$dir") 2> '$dir/err'; echo \"status \$?\" >> '$dir/status'"
wait_for "$dir/slept.pid" || fail "stop: the module never slept"
sleep 0.5
press $'\032'
wait_for "$dir/status" || fail "stop: setup's job did not stop"
line bg
sleep 0.5
line fg
wait_for "$dir/slept" || fail "stop: the module's sleep did not end"
wait_for "$dir/root/SmallProd/SetupFiles/.SmallProd.his" || fail "stop: the run did not end"
line "stty -a > '$dir/stty.after'; echo alive > '$dir/alive'"
wait_for "$dir/alive" || fail "stop: the shell lost its terminal"
close_terminal
expect_eq "stop: setup's job" "status 148" "$(head -n 1 "$dir/status")"
expect_eq "stop: the module's sleep left unslept" 0 "$(cat "$dir/slept")"
expect_file_eq "$dir/stty.before" "$dir/stty.after"
expect_eq "stop: errors" "" "$(cat "$dir/err")"
installed "$dir" stop

# Ctrl-Z, then bg: the run ends in the background, and the shell keeps
# its terminal (it reads the next command) and its settings.
dir=$SCRATCH/stop-bg
mkdir -p "$dir"
sleep_medium "$dir" 2
open_terminal "$dir" interactive
line "stty -a > '$dir/stty.before'"
line "$(run_line "$dir") 2> '$dir/err'; echo \"status \$?\" >> '$dir/status'"
wait_for "$dir/slept.pid" || fail "stop-bg: the module never slept"
sleep 0.5
press $'\032'
wait_for "$dir/status" || fail "stop-bg: setup's job did not stop"
line bg
wait_for "$dir/root/SmallProd/SetupFiles/.SmallProd.his" || fail "stop-bg: the run did not end"
line "wait; stty -a > '$dir/stty.after'; echo alive > '$dir/alive'"
wait_for "$dir/alive" || fail "stop-bg: the shell lost its terminal"
close_terminal
expect_file_eq "$dir/stty.before" "$dir/stty.after"
expect_eq "stop-bg: errors" "" "$(cat "$dir/err")"
installed "$dir" stop-bg

# nohup, then the terminal hangs up (an ssh session closed): the run goes
# on to its end, SIGHUP ignored as nohup left it.
dir=$SCRATCH/nohup
mkdir -p "$dir"
sleep_medium "$dir" 2
open_terminal "$dir" interactive
line "cd '$dir' && nohup sh -c \"$(run_line "$dir") > '$dir/out' 2> '$dir/err'; echo \\\$? > '$dir/status'\" &"
wait_for "$dir/slept.pid" || fail "nohup: the module never slept"
kill -KILL "$term"
wait "$term" 2>/dev/null || true
exec 3>&-
wait_for "$dir/status" || fail "nohup: the run did not end"
expect_eq "nohup: setup's status" 0 "$(cat "$dir/status")"
installed "$dir" nohup

# A hang-up of the terminal while a module's command runs, SIGHUP not
# ignored: the run is broken off, the command and a daemon it started in a
# session of its own end with it, and the first installation records
# nothing.
dir=$SCRATCH/hangup
mkdir -p "$dir"
small_medium "$dir/medium" "Function \"record_system\" \"run_record.so\" \"3 0 setsid sh -c 'echo \$\$ > $dir/daemon; exec sleep 600' & echo \$\$ > $dir/sh.new; mv $dir/sh.new $dir/sh; sleep 600; touch $dir/late\""
open_terminal "$dir" interactive
line "echo \$\$ > '$dir/shell'; $(run_line "$dir") 2> '$dir/err'"
wait_for "$dir/sh" || fail "hangup: the module's command never ran"
wait_for "$dir/daemon" || fail "hangup: the daemon never ran"
setup=$(ps -o pid= --ppid "$(cat "$dir/shell")" | tr -d ' ')
[ -n "$setup" ] || fail "hangup: no setup under the shell"
kill -KILL "$term"
wait "$term" 2>/dev/null || true
exec 3>&-
gone "hangup: setup" "$setup"
gone "hangup: the module's command" "$(cat "$dir/sh")"
gone "hangup: the daemon it started" "$(cat "$dir/daemon")"
[ ! -e "$dir/late" ] || fail "hangup: the command went on"
[ -z "$(history_of "$dir")" ] || fail "hangup: a history file"

# A script's background run has SIGINT ignored: Ctrl-C, which reaches the
# script, leaves it running to its end.
dir=$SCRATCH/script-interrupt
mkdir -p "$dir"
sleep_medium "$dir" 2
cat > "$dir/script.sh" <<EOF
trap 'echo interrupted > "$dir/trapped"' INT
$(run_line "$dir") > '$dir/out' 2> '$dir/err' &
pid=\$!
while :; do wait \$pid; st=\$?; kill -0 \$pid 2>/dev/null || break; done
echo \$st > '$dir/status'
EOF
open_terminal "$dir" script
wait_for "$dir/slept.pid" || fail "script-interrupt: the module never slept"
press $'\003'
wait_for "$dir/status" || fail "script-interrupt: the run did not end"
exec 3>&-
wait "$term" 2>/dev/null || true
[ -e "$dir/trapped" ] || fail "script-interrupt: Ctrl-C did not reach the script"
expect_eq "script-interrupt: setup's status" 0 "$(cat "$dir/status")"
installed "$dir" script-interrupt

# A script's background run leaves the script its terminal: the script's
# read gets what is typed while the run goes on.
dir=$SCRATCH/script-read
mkdir -p "$dir"
sleep_medium "$dir" 3
cat > "$dir/script.sh" <<EOF
$(run_line "$dir") > '$dir/out' 2> '$dir/err' &
pid=\$!
read typed
echo "\$typed" > '$dir/got'
wait \$pid
echo \$? > '$dir/status'
EOF
open_terminal "$dir" script
wait_for "$dir/slept.pid" || fail "script-read: the module never slept"
line hello
wait_for "$dir/got" || fail "script-read: the script's read got nothing"
wait_for "$dir/status" || fail "script-read: the run did not end"
exec 3>&-
wait "$term" 2>/dev/null || true
expect_eq "script-read: what the script read" hello "$(cat "$dir/got")"
expect_eq "script-read: setup's status" 0 "$(cat "$dir/status")"
installed "$dir" script-read

# setup killed in a script's background (SIGKILL: nothing of setup's runs
# then): the script's next read still gets what is typed, the module's
# command ends with the run, and the first installation records nothing.
dir=$SCRATCH/script-kill
mkdir -p "$dir"
small_medium "$dir/medium" "Function \"record_system\" \"run_record.so\" \"3 0 echo \$\$ > $dir/sh.new; mv $dir/sh.new $dir/sh; sleep 600\""
cat > "$dir/script.sh" <<EOF
$(run_line "$dir") > '$dir/out' 2> '$dir/err' &
echo \$! > '$dir/setup.pid'
read typed
echo "\$typed" > '$dir/got'
EOF
open_terminal "$dir" script
wait_for "$dir/sh" || fail "script-kill: the module's command never ran"
kill -KILL "$(cat "$dir/setup.pid")"
line after
wait_for "$dir/got" || fail "script-kill: the script's read got nothing"
exec 3>&-
wait "$term" 2>/dev/null || true
expect_eq "script-kill: what the script read" after "$(cat "$dir/got")"
gone "script-kill: the module's command" "$(cat "$dir/sh")"
[ -z "$(history_of "$dir")" ] || fail "script-kill: a history file"

# Ctrl-C while a module's command runs (in system(), which ignores
# interrupts in the child): setup ends by the interrupt, the command and a
# daemon it started in a session of its own end with the run, the first
# installation records nothing, and the terminal is the shell's again,
# under a script and under an interactive shell.
for how in script interactive; do
  dir=$SCRATCH/interrupt-$how
  mkdir -p "$dir"
  small_medium "$dir/medium" "Function \"record_system\" \"run_record.so\" \"3 0 setsid sh -c 'echo \$\$ > $dir/daemon; exec sleep 600' & echo \$\$ > $dir/sh.new; mv $dir/sh.new $dir/sh; sleep 600; touch $dir/late\""
  after="echo \$? > '$dir/status'; ps -o pgid=,tpgid= -p \$\$ > '$dir/terminal'; stty -a > '$dir/stty.after'"
  if [ "$how" = script ]; then
    # Ctrl-C reaches the script too, as any command's job: its trap lets
    # it go on once setup has ended.
    printf '%s\n' "trap 'echo interrupted > $dir/trapped' INT" "stty -a > '$dir/stty.before'" \
      "$(run_line "$dir") 2> '$dir/err'" "$after" > "$dir/script.sh"
    open_terminal "$dir" script
  else
    open_terminal "$dir" interactive
    line "stty -a > '$dir/stty.before'"
    line "$(run_line "$dir") 2> '$dir/err'"
  fi
  wait_for "$dir/sh" || fail "interrupt-$how: the module's command never ran"
  wait_for "$dir/daemon" || fail "interrupt-$how: the daemon never ran"
  press $'\003'
  # The shell reads its next line once setup has ended.
  [ "$how" = script ] || line "$after"
  wait_for "$dir/stty.after" || fail "interrupt-$how: setup did not end, or the shell lost its terminal"
  if [ "$how" = interactive ]; then
    close_terminal
  else
    exec 3>&-
    wait "$term" 2>/dev/null || true
  fi
  expect_eq "interrupt-$how: setup's status" 130 "$(cat "$dir/status")"
  # Without job control the script's group is the terminal's foreground
  # again (with it, the shell read the next command).
  if [ "$how" = script ]; then
    read -r pgid tpgid < "$dir/terminal"
    expect_eq "interrupt-$how: the terminal's foreground" "$pgid" "$tpgid"
  fi
  expect_file_eq "$dir/stty.before" "$dir/stty.after"
  gone "interrupt-$how: the module's command" "$(cat "$dir/sh")"
  gone "interrupt-$how: the daemon it started" "$(cat "$dir/daemon")"
  [ ! -e "$dir/late" ] || fail "interrupt-$how: the command went on"
  [ -z "$(history_of "$dir")" ] || fail "interrupt-$how: a history file"
done
