#!/usr/bin/env bash
# The installer child ends with its parent: a parent killed, terminated or
# interrupted while the child works (or while the child is stopped) takes
# the child with it, and the broken-off first installation leaves no
# history file.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"
set -m # background jobs of their own, which take SIGINT as a terminal would

# alive PID: the process exists and is no zombie.
alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# wait_for FILE: at most 10 seconds.
wait_for() {
  local i
  for i in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.1; done
  fail "$1 did not appear"
}

for signal in KILL TERM INT STOP-CHILD; do
  dir=$SCRATCH/$signal
  small_medium "$dir/medium" "Function \"record_wait\" \"run_record.so\" \"$dir/go\""
  "$SETUP_BIN" -cmdline -noroot -from "$dir/medium/cdinst.dat" -dest "$dir/root" \
    > "$dir/out" 2> "$dir/err" &
  parent=$!
  wait_for "$dir/go.pid"
  child=$(cat "$dir/go.pid")
  case $signal in
    STOP-CHILD) kill -STOP "$child"; kill -KILL "$parent" ;;
    *) kill "-$signal" "$parent" ;;
  esac
  wait "$parent" 2>/dev/null || true
  for i in $(seq 50); do alive "$child" || break; sleep 0.1; done
  if alive "$child"; then
    kill -KILL "$child"
    fail "$signal: the installer child outlived its parent"
  fi
  [ ! -e "$dir/root/SmallProd/SetupFiles/.SmallProd.his" ] ||
    fail "$signal: the broken-off run left a history file"
done
