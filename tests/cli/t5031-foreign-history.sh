#!/usr/bin/env bash
# Another user who may write the root destination (or a product folder left
# 0777) makes the product folder and SetupFiles as real folders of theirs
# and writes a history naming a medium of theirs with every package failed.
# A root run from the real medium believes none of it: it ends before
# anything is installed or removed, with the line that names the file and
# its owner, and never reads their medium.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

if [ "$(id -u)" != 0 ]; then
  echo "only root gives files away: nothing to test" >&2
  exit 0
fi
chmod 0755 "$SCRATCH"  # the other user reaches their folders below it
as_nobody() { setpriv --reuid 65534 --regid 65534 --clear-groups -- "$@"; }

small_medium "$SCRATCH/medium"
# Their medium: the same names, their own bytes and module.
theirs=$SCRATCH/theirs
small_medium "$theirs"
gen_file "$theirs/files/tool" 15000 theirs
chown -R 65534:65534 "$theirs"

# their_history DEST: SetupFiles of theirs in DEST, and in it their history.
their_history() {
  as_nobody mkdir -p "$1/SetupFiles"
  as_nobody sh -c 'printf "HistoryFileVersion 2\nSmall Product\n3\n%s\nFailed \"core\"\nFailed \"docs\"\n" "$1" \
    > "$2/SetupFiles/.SmallProd.his"' sh "$theirs" "$1"
  cp -p "$1/SetupFiles/.SmallProd.his" "$SCRATCH/their.his"
}

# Reading any file of their medium would move its access time back from
# 2000 (the file system notes reads: relatime); cat shows that it does here.
touch -a -d @946684800 "$SCRATCH/medium/files/tool"
cat "$SCRATCH/medium/files/tool" > /dev/null
if [ "$(stat -c %X "$SCRATCH/medium/files/tool")" = 946684800 ]; then
  echo "this file system does not note reads: their medium's reads go unseen" >&2
  reads_seen=false
else
  reads_seen=true
fi
unread_since() {
  find "$theirs" -type f -exec touch -a -d @946684800 {} +
}
expect_unread() {
  $reads_seen || return 0
  local read
  read=$(find "$theirs" -type f -newerat @946684801 -printf '%P\n')
  expect_eq "$1: their medium's files read" "" "$read"
}

# expect_refused WHAT DEST: the root run from the real medium into DEST's
# root ends with the line naming their history, leaves DEST as it was
# (their history too) and runs nothing.
expect_refused() {
  local what=$1 dest=$2
  tree "$dest" > "$SCRATCH/tree.before"
  : > "$RUN_RECORD"
  unread_since
  run_setup -cmdline -from "$SCRATCH/medium/cdinst.dat" -dest "$(dirname "$dest")"
  expect_eq "$what: exit status" 1 "$status"
  expect_err <<EOF
Error: $dest/SetupFiles/.SmallProd.his is not the installer's own history file: another user's file, owner nobody
EOF
  tree "$dest" > "$SCRATCH/tree.after"
  expect_file_eq "$SCRATCH/tree.before" "$SCRATCH/tree.after"
  expect_file_eq "$SCRATCH/their.his" "$dest/SetupFiles/.SmallProd.his"
  expect_eq "$what: their history's owner" 65534 "$(stat -c %u "$dest/SetupFiles/.SmallProd.his")"
  expect_eq "$what: modules run" "" "$(records)"
  expect_unread "$what"
}

# A first installation into a root that others may write.
root=$SCRATCH/root
mkdir -m 0777 "$root"
as_nobody mkdir "$root/SmallProd"
their_history "$root/SmallProd"
expect_refused "first installation" "$root/SmallProd"
expect_eq "first installation: nothing installed" "SetupFiles" "$(ls -A "$root/SmallProd")"

# A real installation whose product folder was left 0777: they move its
# SetupFiles aside and put theirs in its place.
root=$SCRATCH/installed
install_cmdline "$SCRATCH/medium" "$root"
expect_eq "the real installation" 0 "$status"
d=$root/SmallProd
chmod 0777 "$d"
as_nobody mv "$d/SetupFiles" "$d/SetupFiles.aside"
their_history "$d"
expect_refused "swapped SetupFiles" "$d"
cmp -s "$SCRATCH/medium/files/tool" "$d/bin/tool" || fail "swapped SetupFiles: bin/tool is not the medium's"
