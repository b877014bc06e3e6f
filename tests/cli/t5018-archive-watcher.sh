#!/usr/bin/env bash
# The private folders of a run's archives are made and removed by one
# watcher, setup's own child in a process group of its own, for the whole
# run: not a process for each archive. A watcher killed during a run
# (SIGKILL or SIGTERM) leaves nothing: the child removes the folder it was
# using itself, and an archive after it fails with a line that says why,
# so that the run ends with an error. The watcher ends with the child, not
# with a daemon that a module forked and that holds the child's descriptors.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# The decompressor first writes down which processes hold a private folder
# of the run open (pid, parent and group), then kills that process with $KILL when
# asked to, waits for it to be gone, and decompresses. setup finds it first
# on its fixed PATH, in a mount namespace of the run's own.
mkdir -p "$SCRATCH/bin"
cat > "$SCRATCH/bin/bunzip2" <<'EOF'
#!/bin/sh
holders=$(for fd in /proc/[0-9]*/fd/*; do
  case $(readlink "$fd" 2>/dev/null) in
    "$HOLD"/root/*/.untar-*/*) ;;
    "$HOLD"/root/*/.untar-*) p=${fd#/proc/}; echo "${p%%/*}" ;;
  esac
done | sort -u)
for p in $holders; do echo "$p $(ps -o ppid=,pgid= -p "$p" | xargs)"; done >> "$HOLD/holders"
if [ -n "${KILL-}" ] && [ ! -e "$HOLD/killed" ]; then
  touch "$HOLD/killed"
  kill "-$KILL" $holders
  for i in $(seq 600); do
    gone=1
    for p in $holders; do [ -e "/proc/$p" ] && [ "$(cut -d' ' -f3 "/proc/$p/stat")" != Z ] && gone=; done
    [ -n "$gone" ] && break
    sleep 0.1
  done
fi
exec bzip2 -dc
EOF
chmod +x "$SCRATCH/bin/bunzip2"

private_folders() { find "$1" -name '.untar-*'; }

# medium M ARCHIVES [LINES]: ARCHIVES bzip2 archives, each in a package of
# its own, a/<n>/f in archive n, and LINES in the last package.
medium() {
  local m=$1 n
  medium_new "$m"
  {
    header "Small Product" SmallProd
    for n in $(seq "$2"); do
      rm -rf "$m/stage"
      gen_file "$m/stage/a/$n/f" 100 "file $n"
      echo "Package \"p$n\" \"\""
      untar_line UntarZ "$m" "a$n.tar.bz2" "$m/stage"
    done
    [ -z "${3-}" ] || printf '%s\n' "$3"
    printf 'Suite "All"'; for n in $(seq "$2"); do printf ' p%s' "$n"; done; echo
    printf '%s\n' 'ConfigBegin' '3 CusDlg "Typical" "" "" 1 10' '10 Suite "All" "" "" 1' 'ConfigEnd'
  } > "$m/cdinst.dat"
}

# install DIR: the run of DIR/medium into DIR/root in the background; its
# pid in $setup.
install() {
  unshare --mount --propagation private sh -c 'mount --bind "$1/bin" /usr/local/sbin && shift &&
    exec "$@"' sh "$SCRATCH" "$SETUP_BIN" -cmdline -noroot -from "$1/medium/cdinst.dat" \
    -dest "$1/root" > "$1/out" 2> "$1/err" &
  setup=$!
}

ended() {
  set +e
  wait "$1"
  status=$?
  set -e
}

# One watcher for the whole run: the same process held each of the five
# folders, setup's child leading a group of its own.
dir=$SCRATCH/one
export HOLD=$dir
medium "$dir/medium" 5
install "$dir"
ended "$setup"
expect_eq "one: exit status" 0 "$status"
expect_eq "one: folders held" 5 "$(wc -l < "$dir/holders")"
read -r watcher ppid pgid < "$dir/holders"
expect_eq "one: the watcher's parent" "$setup" "$ppid"
expect_eq "one: the watcher's group" "$watcher" "$pgid"
expect_eq "one: watchers" "$watcher $setup $watcher" "$(sort -u "$dir/holders")"
expect_eq "one: left" "" "$(private_folders "$dir/root")"
for n in 1 2 3 4 5; do
  [ -e "$dir/root/SmallProd/a/$n/f" ] || fail "one: archive $n is not in place"
done
within "one: the watcher outlived the run" eval '! alive "$watcher"'

# The watcher killed while the first archive's folder is in use: the child
# removes it, the archive is in place, the second fails, the run with it.
for sig in KILL TERM; do
  dir=$SCRATCH/$sig
  export HOLD=$dir KILL=$sig
  medium "$dir/medium" 2
  install "$dir"
  ended "$setup"
  unset KILL
  [ -e "$dir/killed" ] || fail "$sig: the watcher was not killed"
  [ "$status" != 0 ] || fail "$sig: the run that lost its watcher ended 0"
  expect_eq "$sig: left" "" "$(private_folders "$dir/root")"
  [ -e "$dir/root/SmallProd/a/1/f" ] || fail "$sig: the first archive is not in place"
  [ ! -e "$dir/root/SmallProd/a/2" ] || fail "$sig: the second archive went in"
  grep -q "^Error: Untar couldn't make a private folder in $dir/root/SmallProd/ for \
$(realpath "$dir/medium")/a2.tar.bz2: the process that watches it is gone\$" "$dir/err" ||
    fail "$sig: no line for the second archive: $(cat "$dir/err")"
done

# A module forks a daemon at the end of the run that holds every descriptor
# of the child and lives on: the watcher ends with the child all the same.
dir=$SCRATCH/daemon
export HOLD=$dir
medium "$dir/medium" 1 "Function \"fork_daemon\" \"late_writer.so\" \"$dir/daemon.pid\""
cp "$FIXTURE_BUILD_DIR/modules/late_writer.so" "$dir/medium/SetupFiles/"
install "$dir"
ended "$setup"
expect_eq "daemon: exit status" 0 "$status"
read -r watcher ppid pgid < "$dir/holders"
within "daemon: no daemon" test -s "$dir/daemon.pid"
daemon=$(cat "$dir/daemon.pid")
within "daemon: the watcher waits for the module's daemon" eval '! alive "$watcher"'
alive "$daemon" || fail "daemon: the module's daemon is gone already: this shows nothing"
kill "$daemon"
expect_eq "daemon: left" "" "$(private_folders "$dir/root")"
