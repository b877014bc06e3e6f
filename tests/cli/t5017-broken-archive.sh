#!/usr/bin/env bash
# A run broken off while tar extracts a large archive leaves nothing of it:
# the private folder tar wrote into goes, whether the parent was interrupted,
# terminated or killed while the child was stopped (it goes as the child
# ends), or the child was killed or crashed (it is gone when setup ends). A
# folder of root's that only looks like a private one is never touched. The
# process that removes the folder, setup's own and in no group of the run's,
# holds neither the update pipe nor any other descriptor of the run, and
# ends with its work.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"
set -m # background jobs of their own, which take SIGINT as a terminal would

# The decompressor hands tar the first 3 MB of the archive and then holds
# it there, as a slow medium would, until it is ended; it says when it
# holds. setup finds it first on its fixed PATH, in a mount namespace of
# the run's own.
mkdir -p "$SCRATCH/bin"
cat > "$SCRATCH/bin/bunzip2" <<'EOF'
#!/bin/sh
bzip2 -dc > "$HOLD/stream" && head -c 3000000 "$HOLD/stream"
touch "$HOLD/holding"
exec sleep 600
EOF
chmod +x "$SCRATCH/bin/bunzip2"

# private_folders DIR: the folders below DIR whose name is a private one's.
private_folders() { find "$1" -name '.untar-*' | grep -v "$1/.untar-0123456789abcdef" || true; }
none_left() { [ -z "$(private_folders "$1")" ]; }
tar_wrote() { [ -n "$(find "$1" -path '*/.untar-*/x/doc/big' -size +1k)" ]; }

# The installer child: setup's child in setup's process group.
child_of() {
  local p
  for p in $(ps -o pid= --ppid "$1"); do
    [ "$(ps -o pgid= -p "$p" | tr -d ' ')" = "$1" ] && { echo "$p"; return; }
  done
}

# watcher_of SETUP CHILD: the watcher, setup's own child (not the
# installer child) that leads a process group of its own.
watcher_of() {
  local p
  for p in $(ps -o pid= --ppid "$1"); do
    [ "$p" != "$2" ] && [ "$(ps -o pgid= -p "$p" | tr -d ' ')" = "$p" ] && { echo "$p"; return; }
  done
}

for way in INT TERM STOP-CHILD KILL-CHILD SEGV-CHILD; do
  dir=$SCRATCH/$way
  export HOLD=$dir
  m=$dir/medium
  medium_new "$m"
  gen_file "$m/stage/doc/big" 8000000
  gen_file "$m/stage/doc/small" 100
  {
    header "Small Product" SmallProd
    echo 'Package "docs" "Manuals"'
    untar_line UntarZ "$m" docs.tar.bz2 "$m/stage"
    printf '%s\n' 'Suite "Docs" docs' 'ConfigBegin' '3 CusDlg "Typical" "" "" 1 10' \
      '10 Suite "Docs" "" "" 1' 'ConfigEnd'
  } > "$m/cdinst.dat"
  prod=$dir/root/SmallProd
  mkdir -p "$prod/.untar-0123456789abcdef"
  echo mine > "$prod/.untar-0123456789abcdef/keep"
  unshare --mount --propagation private sh -c 'mount --bind "$1/bin" /usr/local/sbin && shift &&
    exec "$@"' sh "$SCRATCH" "$SETUP_BIN" -cmdline -noroot -from "$m/cdinst.dat" -dest "$dir/root" \
    > "$dir/out" 2> "$dir/err" &
  parent=$!
  within "$way: the decompressor did not start" test -e "$dir/holding"
  within "$way: tar wrote nothing" tar_wrote "$prod"
  child=$(child_of "$parent")
  watcher=$(watcher_of "$parent" "$child")
  [ -n "$watcher" ] || fail "$way: no watcher"
  # It holds the extraction folder, the private folder, its socket to the
  # child, the folder's hold, the child's process and /dev/null: no pipe,
  # no lock file, no terminal.
  fds=$(for fd in /proc/"$watcher"/fd/*; do readlink "$fd"; done |
    sed -e 's/:\[[0-9]*\]$//' -e 's/\.untar-[0-9a-f]*$/.untar-N/' | LC_ALL=C sort | xargs)
  expect_eq "$way: the watcher's descriptors" "/dev/null /dev/null /dev/null \
$prod $prod/.untar-N anon_inode:[pidfd] socket socket" "$fds"
  case $way in
    STOP-CHILD) kill -STOP "$child"; kill -KILL "$parent" ;;
    *-CHILD) kill "-${way%-CHILD}" "$child" ;;
    *) kill "-$way" "$parent" ;;
  esac
  set +e
  wait "$parent" 2>/dev/null
  status=$?
  set -e
  [ "$status" != 0 ] || fail "$way: the broken-off run ended 0"
  case $way in
    KILL-CHILD | SEGV-CHILD)
      # The parent breaks the run off and ends once the folder is gone.
      expect_eq "$way: private folders left when setup ended" "" "$(private_folders "$prod")" ;;
    *)
      within "$way: the private folder stays: $(private_folders "$prod")" none_left "$prod" ;;
  esac
  within "$way: the watcher outlived its work" eval '! alive "$watcher"'
  expect_eq "$way: the folder that looks private" mine "$(cat "$prod/.untar-0123456789abcdef/keep")"
  [ ! -e "$prod/doc/big" ] || fail "$way: the broken-off archive was put in place"
done
