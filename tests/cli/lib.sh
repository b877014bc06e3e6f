# Shared helpers of the black-box tests, sourced by every tests/cli/t*.sh.
# Each test runs in a fresh scratch folder with HOME pointed into it; nothing
# touches the real home or system files. Environment from ctest: SETUP_BIN,
# TESTS_DIR, FIXTURE_BUILD_DIR, BUILD_DIR.
set -eu

: "${SETUP_BIN:?run through ctest}"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/trinst-cli.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
export HOME="$SCRATCH/home"
mkdir -p "$HOME"
unset TRINST_NOROOT TRINST_DEBUG TRINST_DEBUG_MODE TRINST_REDIRECT DISPLAY TR_LOCATION || true
cd "$SCRATCH"

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# alive PID: the process runs (it is neither gone nor a zombie).
alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# within WHAT COMMAND...: COMMAND succeeds within a minute.
within() {
  local what=$1 i
  shift
  for i in $(seq 600); do "$@" && return 0; sleep 0.1; done
  fail "$what"
}

# expect_file_eq EXPECTED_FILE ACTUAL_FILE: whole-file comparison with a diff
expect_file_eq() {
  diff -u "$1" "$2" >&2 || fail "$2 differs from $1"
}

# How long a run may take before it counts as one that would wait for ever:
# far past what any passing run needs, on a loaded machine or in the
# sanitizer build.
HANG_SECONDS=600

# run_setup ARGS...: runs the program, keeping stdout, stderr and status in
# $SCRATCH/out, $SCRATCH/err and $status; never fails by itself. With
# SETUP_LIMIT set (to $HANG_SECONDS), a program that runs longer than that
# many seconds is ended (status 124): a run that would wait for ever.
run_setup() {
  set +e
  ${SETUP_LIMIT:+timeout "$SETUP_LIMIT"} "$SETUP_BIN" "$@" >"$SCRATCH/out" 2>"$SCRATCH/err"
  status=$?
  set -e
}
