#!/usr/bin/env bash
# A copy of the medium kept inside an installed product finds that
# installation's history above its own directory when the command line names
# no destination: the run goes to the installation it belongs to, rooted at
# the folder that holds its product directory (not at a folder of the same
# name higher up), and installs nothing. A -dest given is never overridden.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# The product directory's name also stands higher up in the path.
small_medium "$SCRATCH/medium"
install_cmdline "$SCRATCH/medium" "$SCRATCH/SmallProd/root"
expect_eq "first run" 0 "$status"
d=$SCRATCH/SmallProd/root/SmallProd
mkdir "$d/Setup-copy"
cp -R "$SCRATCH/medium" "$d/Setup-copy/sub"
tree "$d" | grep -v -e setup.log -e Setup-copy > tree.first
: > "$RUN_RECORD"

# Without -dest the root would be the default one: keep it out of reach, so
# that a search that went wrong can't write there.
if [ "$(id -u)" = 0 ]; then
  guard() { unshare --mount sh -c 'mount --bind /usr /usr && mount -o remount,bind,ro /usr && exec "$@"' guard "$@"; }
elif [ -w /usr ]; then
  echo "skipped the run without -dest: /usr is writable and there is no private mount"
  guard() { return 99; }
else
  guard() { "$@"; }
fi
set +e
guard "$SETUP_BIN" -cmdline -noroot -from "$d/Setup-copy/sub/cdinst.dat" > out 2> err
status=$?
set -e
if [ "$status" != 99 ]; then
  expect_eq "found: exit status" 0 "$status"
  expect_err < /dev/null
  [ ! -e "$SCRATCH/SmallProd/SetupFiles" ] || fail "a second installation was made beside the first"
  tree "$d" | grep -v -e setup.log -e Setup-copy > tree.second
  expect_file_eq tree.first tree.second
  expect_eq "found: module calls" "" "$(records)"
  expect_eq "found: banners" 2 "$(grep -c '^>>>>>>> SETUP Log File created on' "$d/SetupFiles/setup.log")"
  # The source recorded by the first run stays the source.
  expect_eq "found: history source" "$(realpath "$SCRATCH/medium")" "$(sed -n 4p "$d/SetupFiles/.SmallProd.his")"
fi

# With -dest the run goes there: a first installation from the copy.
install_cmdline "$d/Setup-copy/sub" "$SCRATCH/elsewhere"
expect_eq "-dest: exit status" 0 "$status"
expect_err < /dev/null
e=$SCRATCH/elsewhere/SmallProd
cmp "$SCRATCH/medium/files/tool" "$e/bin/tool" || fail "-dest: bin/tool was not installed"
expect_eq "-dest: history source" "$(realpath "$d/Setup-copy/sub")" "$(sed -n 4p "$e/SetupFiles/.SmallProd.his")"
expect_eq "-dest: module calls" "record pass=3 dest=$e/" \
  "$(records 'pass=3' | cut -d' ' -f1,2,7)"
tree "$d" | grep -v -e setup.log -e Setup-copy > tree.third
expect_file_eq tree.first tree.third
