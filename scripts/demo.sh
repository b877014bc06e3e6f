#!/usr/bin/env bash
# The main job: a command-line installation of the bundled sample medium
# (build/examples/media) into a fresh folder below the build directory, then
# a listing of what was installed; with a display, the wizard then installs
# the same medium from its welcome page into a second folder. HOME points into that folder too, so that
# the toolchest line lands there and not in your own ~/.auxchestrc.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
setup=$build/bin/setup
medium=$build/examples/media
demo=$build/demo

[ -x "$setup" ] || { echo "demo: $setup is not built" >&2; exit 1; }
[ -f "$medium/cdinst.dat" ] || { echo "demo: the sample medium is not assembled in $medium" >&2; exit 1; }
rm -rf "$demo"
mkdir -p "$demo/home"

echo "Installing the sample medium $medium/cdinst.dat"
echo "into $demo/root (setup -cmdline -noroot):"
HOME=$demo/home "$setup" -cmdline -noroot -from "$medium/cdinst.dat" -dest "$demo/root"

echo
echo "Installed below $demo/root:"
(cd "$demo/root" && find . -mindepth 1 -printf '%M %8s  %P\n' | LC_ALL=C sort -k3)
echo
echo "History file:"
sed 's/^/    /' "$demo/root/Example/SetupFiles/.example.his"
echo "Toolchest line in $demo/home/.auxchestrc:"
grep '^sinclude' "$demo/home/.auxchestrc" | sed 's/^/    /'
echo
echo "Run it again and nothing is installed twice:"
echo "    HOME=$demo/home $setup -cmdline -noroot -from $medium/cdinst.dat -dest $demo/root"
if [ -n "${DISPLAY:-}" ]; then
  echo
  echo "A display is set: the wizard installs the same medium from its welcome page"
  echo "into $demo/wizard:"
  echo "    HOME=$demo/home $setup -noroot -from $medium/cdinst.dat -dest $demo/wizard"
  status=0
  HOME=$demo/home "$setup" -noroot -from "$medium/cdinst.dat" -dest "$demo/wizard" || status=$?
  case $status in
    0) echo "The wizard ended with status 0; a second start on $demo/wizard opens its maintenance dialog." ;;
    10) echo "The wizard was left (status 10)." ;;
    *) echo "The wizard ended with status $status." ;;
  esac
  echo "The maintenance dialog of the command-line installation above:"
  echo "    HOME=$demo/home $setup -noroot -from $medium/cdinst.dat -dest $demo/root"
else
  echo
  echo "With a display (DISPLAY set), make demo also runs the wizard on the same medium."
fi
