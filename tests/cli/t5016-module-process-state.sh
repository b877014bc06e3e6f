#!/usr/bin/env bash
# Modules that leave the process changed (tests/fixtures/modules/wanderer.c)
# move nothing of the installation's: a module that changes the working
# folder, from the size query on, with the medium and the destination given
# as relative paths; and one that sets SIGCHLD to ignored or reaps every
# child in a handler, before the archives are extracted and the setup
# description copied.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# run_with CASE LINE: a first installation of the small medium with LINE in
# its package core and the wanderer on the medium, started in $SCRATCH/CASE
# with the medium and the root destination as relative paths; d is its
# destination.
run_with() {
  local dir=$SCRATCH/$1
  rm -rf "$dir"
  mkdir -p "$dir/elsewhere"
  small_medium "$dir/medium" "$2"
  cp "$FIXTURE_BUILD_DIR/modules/wanderer.so" "$dir/medium/SetupFiles/"
  d=$dir/root/SmallProd
  set +e
  (cd "$dir" && exec timeout "$HANG_SECONDS" "$SETUP_BIN" -cmdline -noroot -from medium/cdinst.dat \
    -dest root) > "$SCRATCH/out" 2> "$SCRATCH/err"
  status=$?
  set -e
}

# history_of DEST: the source line of the history, then its package lines,
# sorted, each once.
history_of() {
  local his=$1/SetupFiles/.SmallProd.his
  [ -e "$his" ] || return 0
  sed -n 4p "$his"
  grep '^Package\|^Failed' "$his" | LC_ALL=C sort -u || true
}

while IFS='|' read -r name line; do
  run_with "$name" "$line"
  dir=$SCRATCH/$name
  expect_err < /dev/null
  expect_eq "$name: exit status" 0 "$status"
  expect_tree "$d" <<EOT
d 755 2 SetupFiles
f 644 1 SetupFiles/.SmallProd.his
f 600 1 SetupFiles/.SmallProd.his.lock
f 644 1 SetupFiles/setup.log
d 755 2 bin
f 755 1 bin/tool
f 644 1 cdinst.dat
d 755 2 doc
f 644 1 doc/guide.txt
f 644 1 doc/notes.txt
EOT
  expect_eq "$name: nothing elsewhere" "" "$(ls -A "$dir/elsewhere")"
  cmp "$dir/medium/cdinst.dat" "$d/cdinst.dat" || fail "$name: the description's copy differs"
  expect_eq "$name: history" "$dir/medium
Package \"core\" Installed
Package \"docs\" Installed" "$(history_of "$d")"
  grep -q '^Installation Completed$' "$d/SetupFiles/setup.log" || fail "$name: the log says no completion"
done <<EOT
wander|Function "wander" "wanderer.so" "$SCRATCH/wander/elsewhere"
ignore|Function "sigchld" "wanderer.so" "ignore"
reap|Function "sigchld" "wanderer.so" "reap"
EOT
