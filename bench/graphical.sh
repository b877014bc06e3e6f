#!/usr/bin/env bash
# The same installation of about 250 MB as bench/install.sh, through the
# graphical run (bench_graphical_run: the progress dialog following the
# child, the closing dialogs answered at once) against the command-line run,
# the two alternating in one run; prints the medians and their ratio (the
# graphical run's over the command line's). Starts its own X server.
#   bench/graphical.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
if [ -z "${TRINST_BENCH_X:-}" ]; then
  TRINST_BENCH_X=1 exec "$here/../tests/gui/xvfb-run.sh" bash "$0" "$build" "$rounds"
fi
setup=$build/bin/setup
graphical_bin=$build/bin/bench_graphical_run
for bin in "$setup" "$graphical_bin"; do
  [ -x "$bin" ] || { echo "bench: $bin is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/trinst-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
. "$here/lib-medium.sh"
bench_medium "$work"

cmdline() {
  HOME=$work/home "$setup" -cmdline -noroot -from "$m/cdinst.dat" -dest "$1" > "$work/out" 2>&1
}

graphical() {
  HOME=$work/home "$graphical_bin" "$m/cdinst.dat" "$1" > "$work/out.graphical" 2>&1 ||
    { echo "bench: the graphical run failed:" >&2; cat "$work/out.graphical" >&2; exit 1; }
}

bench_alternate "$work" "$rounds" graphical cmdline
diff -r "$work/dest/Bench/files" "$m/files" > /dev/null || { echo "bench: copies differ" >&2; exit 1; }
