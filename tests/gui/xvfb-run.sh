#!/usr/bin/env bash
# Runs a command in a private X server: Xvfb on a display it picks itself
# (-displayfd), with the Motif window manager, HOME in a scratch folder.
# Stops what it started, by pid: the command, then Xvfb, then waits for mwm
# (which ends when its server goes). Exits with the command's status.
#   xvfb-run.sh COMMAND [ARG...]
set -u

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trinst-xvfb-XXXXXX") || exit 125
xvfb_pid="" mwm_pid=""

cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$mwm_pid" ] && wait "$mwm_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "xvfb-run: $*" >&2
  [ -s "$scratch/xvfb.log" ] && sed 's/^/xvfb-run: Xvfb: /' "$scratch/xvfb.log" >&2
  exit 125
}

mkfifo "$scratch/displayfd" || die "can't make a fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$scratch/displayfd" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
# Generous: on a loaded machine the server may take its time to come up.
read -r -t 120 display <"$scratch/displayfd" || true
[ -n "$display" ] || die "Xvfb did not start"

export DISPLAY=":$display"
mkdir -m 700 "$scratch/home"
export HOME="$scratch/home"

mwm >"$scratch/mwm.log" 2>&1 &
mwm_pid=$!
for _ in $(seq 1 2400); do
  xprop -root _MOTIF_WM_INFO >/dev/null 2>&1 && break
  kill -0 "$mwm_pid" 2>/dev/null || die "mwm did not start"
  sleep 0.05
done
xprop -root _MOTIF_WM_INFO >/dev/null 2>&1 || die "mwm did not come up"

"$@"
exit $?
