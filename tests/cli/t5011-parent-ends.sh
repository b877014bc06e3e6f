#!/usr/bin/env bash
# The installer child ends with its parent: a parent killed, terminated or
# interrupted while the child works (or while the child is stopped) takes
# the child with it, and with the child every command it started, however
# it detached itself, and the broken-off first installation leaves no
# history file.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"
set -m # background jobs of their own, which take SIGINT as a terminal would

# wait_for FILE: at most a minute (a loaded machine may be slow to start).
wait_for() {
  local i
  for i in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  fail "$1 did not appear"
}

# ends WHAT PID: the process is gone within a minute (killed if not). The
# commands below sleep as long before they leave their mark, so a command
# that outlived its parent is caught here, however slow the machine.
ends() {
  local i
  for i in $(seq 600); do alive "$2" || return 0; sleep 0.1; done
  kill -KILL "$2"
  fail "$1 outlived the parent"
}

# start_run DIR LINES: a run of a medium in DIR with LINES in its package
# core, in the background; parent is its process id.
start_run() {
  small_medium "$1/medium" "$2"
  "$SETUP_BIN" -cmdline -noroot -from "$1/medium/cdinst.dat" -dest "$1/root" \
    > "$1/out" 2> "$1/err" &
  parent=$!
}

# Each run has started a command that runs on in the background (its pid in
# "spawned") and a daemon in a session of its own (its pid in "daemon")
# before its child waits in the module.
for signal in KILL TERM INT STOP-CHILD; do
  dir=$SCRATCH/$signal
  start_run "$dir" "Function \"record_system\" \"run_record.so\" \"2 0 (sleep 60; touch $dir/late) & echo \$! > $dir/spawned; (setsid sh -c 'echo \$\$ > $dir/daemon; exec sleep 600' &)\"
Function \"record_wait\" \"run_record.so\" \"$dir/go\""
  wait_for "$dir/go.pid"
  child=$(cat "$dir/go.pid")
  case $signal in
    STOP-CHILD) kill -STOP "$child"; kill -KILL "$parent" ;;
    *) kill "-$signal" "$parent" ;;
  esac
  wait "$parent" 2>/dev/null || true
  ends "$signal: the installer child" "$child"
  ends "$signal: the command it started" "$(cat "$dir/spawned")"
  wait_for "$dir/daemon"
  ends "$signal: the daemon it started" "$(cat "$dir/daemon")"
  [ ! -e "$dir/late" ] || fail "$signal: the command went on after the parent ended"
  [ ! -e "$dir/root/SmallProd/SetupFiles/.SmallProd.his" ] ||
    fail "$signal: the broken-off run left a history file"
done

# The parent killed while its child waits for a module's command.
dir=$SCRATCH/system
start_run "$dir" "Function \"record_system\" \"run_record.so\" \"3 0 echo \$\$ > $dir/sh.new; mv $dir/sh.new $dir/sh; sleep 60; touch $dir/late\""
wait_for "$dir/sh"
kill -KILL "$parent"
wait "$parent" 2>/dev/null || true
ends "the module's command" "$(cat "$dir/sh")"
[ ! -e "$dir/late" ] || fail "the module's command went on after the parent ended"
