#!/usr/bin/env bash
# The main job: a command-line installation of the bundled sample medium.
set -euo pipefail
build=${1:-build}
echo "setup is built at $build/bin/setup; the command-line installation is not built yet, so there is nothing to demonstrate."
