#!/usr/bin/env bash
# A copy of the medium kept inside an installed product finds that
# installation's history above its own directory: the run goes to the
# installation it belongs to, not to the -dest given, and installs nothing.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

install_small
mkdir "$d/Setup-copy"
cp -R "$SCRATCH/medium" "$d/Setup-copy/sub"
tree "$d" | grep -v -e setup.log -e Setup-copy > tree.first
: > "$RUN_RECORD"

install_cmdline "$d/Setup-copy/sub" "$SCRATCH/elsewhere"
expect_eq "exit status" 0 "$status"
expect_err < /dev/null
[ ! -e "$SCRATCH/elsewhere" ] || fail "the -dest given was used: $(find "$SCRATCH/elsewhere")"
tree "$d" | grep -v -e setup.log -e Setup-copy > tree.second
expect_file_eq tree.first tree.second
expect_eq "module calls" "" "$(records)"
expect_eq "banners" 2 "$(grep -c '^>>>>>>> SETUP Log File created on' "$d/SetupFiles/setup.log")"
# The source recorded by the first run stays the source.
expect_eq "history source" "$(realpath "$SCRATCH/medium")" "$(sed -n 4p "$d/SetupFiles/.SmallProd.his")"
