#!/usr/bin/env bash
# Times the custom options page of 256 entries (bench_custom_page): opening
# it, building it again, and following one check box. Starts its own X
# server with mwm.
#   bench/custom_page.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-20}
bin=$build/bin/bench_custom_page
[ -x "$bin" ] || { echo "bench: $bin is not built" >&2; exit 1; }
exec "$here/../tests/gui/xvfb-run.sh" "$bin" "$rounds"
