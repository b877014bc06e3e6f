#!/usr/bin/env bash
# What lies where the installer writes: a link planted in the destination
# or the home never lets the run write, truncate or change the mode of the
# file it names; a FIFO never holds the run; a copy that fails leaves no
# partial file and fails the run; a FIFO as a source is no file to wait on;
# whatever the umask, the installer's own files (history, log, lock) are
# writable by the installer alone and never wider than the umask or an
# administrator made them.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# victim NAME: a read-only file outside the destination for a link to name.
victim() {
  printf 'precious\n' > "$SCRATCH/$1"
  chmod 0400 "$SCRATCH/$1"
}
expect_victim() {
  expect_eq "$1: contents" precious "$(cat "$SCRATCH/$1")"
  expect_eq "$1: mode" 400 "$(stat -c %a "$SCRATCH/$1")"
}

# Links at a copy target, the setup description's copy, the log, an archive
# entry and the registry in the destination, and at .auxchestrc in the home.
small_medium "$SCRATCH/medium"
d=$SCRATCH/root/SmallProd
mkdir -p "$d/bin" "$d/doc" "$d/SetupFiles" "$d/Application"
for place in bin/tool cdinst.dat SetupFiles/setup.log doc/guide.txt Application/registry; do
  name=victim-${place//\//-}
  victim "$name"
  ln -s "$SCRATCH/$name" "$d/$place"
done
victim victim-auxchestrc
ln -s "$SCRATCH/victim-auxchestrc" "$HOME/.auxchestrc"
install_cmdline "$SCRATCH/medium" "$SCRATCH/root"
expect_eq "links: exit status" 0 "$status"
expect_err <<EOF
Unable to open shortcut file: $HOME/.auxchestrc
EOF
for name in victim-bin-tool victim-cdinst.dat victim-SetupFiles-setup.log victim-doc-guide.txt \
  victim-Application-registry victim-auxchestrc; do
  expect_victim "$name"
done
# In the destination the link gives way to the file; the registry's link
# and the home's are left alone.
cmp -s "$SCRATCH/medium/files/tool" "$d/bin/tool" || fail "bin/tool is not the medium's file"
cmp -s "$SCRATCH/medium/cdinst.dat" "$d/cdinst.dat" || fail "cdinst.dat is not the medium's file"
cmp -s "$SCRATCH/medium/stage/doc/guide.txt" "$d/doc/guide.txt" || fail "doc/guide.txt is not the archive's file"
expect_eq "log" "Installation Completed" "$(tail -n 1 "$d/SetupFiles/setup.log")"
for f in bin/tool cdinst.dat SetupFiles/setup.log doc/guide.txt; do
  [ -f "$d/$f" ] && [ ! -L "$d/$f" ] || fail "$f is not a regular file"
done
[ -L "$d/Application/registry" ] || fail "the registry's link was not left alone"
[ -L "$HOME/.auxchestrc" ] || fail ".auxchestrc was not left alone"
rm "$HOME/.auxchestrc"

# A FIFO at a copy target: the copy's error line, not a run that never ends.
small_medium "$SCRATCH/fifo/medium"
d=$SCRATCH/fifo/root/SmallProd
mkdir -p "$d/bin"
mkfifo "$d/bin/tool"
SETUP_LIMIT=$HANG_SECONDS install_cmdline "$SCRATCH/fifo/medium" "$SCRATCH/fifo/root"
expect_eq "fifo: exit status" 1 "$status"
expect_err <<EOF
Error: Copyfile can't create file $d/bin/tool
Error: during installation
EOF
[ -p "$d/bin/tool" ] || fail "fifo: the FIFO was replaced"

# A FIFO as a copy source on the medium: the copy's read error at once, not
# a run that waits for a writer; the other files are installed.
small_medium "$SCRATCH/fifosrc/medium"
rm "$SCRATCH/fifosrc/medium/files/tool"
mkfifo "$SCRATCH/fifosrc/medium/files/tool"
d=$SCRATCH/fifosrc/root/SmallProd
SETUP_LIMIT=$HANG_SECONDS install_cmdline "$SCRATCH/fifosrc/medium" "$SCRATCH/fifosrc/root"
expect_eq "fifo source: exit status" 1 "$status"
expect_err <<EOF
Error: Copyfile failed reading file $(realpath "$SCRATCH/fifosrc/medium")/files/tool
Error: during installation
EOF
[ ! -e "$d/bin/tool" ] || fail "fifo source: a file was made for it"
[ -f "$d/doc/guide.txt" ] || fail "fifo source: the archive was not installed"

# The disk fills during the copy of the setup description (the file size
# limit of 16 KiB stands in for it; the description is the one file above
# it): the run fails and no partial copy stays.
small_medium "$SCRATCH/full/medium"
printf '#%019999d\n' 0 >> "$SCRATCH/full/medium/cdinst.dat"
d=$SCRATCH/full/root/SmallProd
set +e
(trap '' XFSZ; ulimit -f 16; exec "$SETUP_BIN" -cmdline -noroot \
  -from "$SCRATCH/full/medium/cdinst.dat" -dest "$SCRATCH/full/root") \
  > "$SCRATCH/out" 2> "$SCRATCH/err"
status=$?
set -e
expect_eq "full: exit status" 1 "$status"
expect_err <<EOF
Error: Copyfile writing file $d/cdinst.dat
Error: during installation
EOF
[ ! -e "$d/cdinst.dat" ] || fail "full: a partial cdinst.dat stayed"
[ -f "$d/bin/tool" ] || fail "full: the files before it were not installed"
expect_eq "full: log" "Error during the installation" "$(tail -n 1 "$d/SetupFiles/setup.log")"

# The installer's own files are never writable by group or others (the
# history names the folder later runs load modules from); otherwise the
# history and the log keep the mode that the umask gives a new file or that
# an administrator gave the earlier one, the history never wider than the
# umask allows, and the lock is 0600. Each case: the umask, the modes of
# the log and of the history that an earlier installation left ("-": none;
# a history comes from an installation with umask 022), the modes of
# history, log and lock after the run. A history that group or others may
# write is not the installer's own: the run ends before it begins ("refused")
# and the history stays as it was.
modes() { stat -c '%a' "$1/.SmallProd.his" "$1/setup.log" "$1/.SmallProd.his.lock" | xargs; }
n=0
while read -r mask log history after; do
  n=$((n + 1))
  small_medium "$SCRATCH/umask$n/medium"
  f=$SCRATCH/umask$n/root/SmallProd/SetupFiles
  mkdir -p "$f"
  if [ "$history" != - ]; then
    (umask 022; install_cmdline "$SCRATCH/umask$n/medium" "$SCRATCH/umask$n/root"; exit "$status") ||
      fail "history $history: the earlier installation's status $?"
    chmod "$history" "$f/.SmallProd.his"
  fi
  if [ "$log" != - ]; then
    echo "an earlier run" >> "$f/setup.log"
    chmod "$log" "$f/setup.log"
  fi
  if [ "$after" = refused ]; then
    cp -p "$f/.SmallProd.his" "$SCRATCH/history.before"
    (umask "$mask"; install_cmdline "$SCRATCH/umask$n/medium" "$SCRATCH/umask$n/root"
      expect_eq "history $history: exit status" 1 "$status"
      expect_err <<EOT
Error: $f/.SmallProd.his is not the installer's own history file: writable by group or others, owner $(id -un)
EOT
    )
    expect_file_eq "$SCRATCH/history.before" "$f/.SmallProd.his"
    expect_eq "history $history: mode" "$history" "$(stat -c %a "$f/.SmallProd.his")"
    continue
  fi
  (umask "$mask"; install_cmdline "$SCRATCH/umask$n/medium" "$SCRATCH/umask$n/root"; exit "$status") ||
    fail "umask $mask, log $log, history $history: exit status $?"
  expect_eq "umask $mask, log $log, history $history: modes" "$after" "$(modes "$f")"
done <<'EOF'
000 - - 644 644 600
000 666 - 644 644 600
077 - - 600 600 600
022 600 - 644 600 600
022 640 - 644 640 600
022 644 600 600 644 600
022 644 640 640 644 600
022 644 664 refused
000 644 666 refused
077 644 644 600 644 600
EOF

# Folders that another user replaced by links to their own folders before
# a first installation (bin/, which the package's Mkdir and Copy reach, and
# doc/, which the archive's entries reach), and the folder of the
# installer's own files: nothing is written through them, each is named in
# an error line, and the run fails. Only a link of another user is refused:
# one of the running user is followed.
if [ "$(id -u)" = 0 ]; then
  theirs=$SCRATCH/theirs
  plant() {
    rm -rf "$theirs" && mkdir -p "$theirs" && printf 'their notes\n' > "$theirs/notes.txt"
    chmod 0666 "$theirs/notes.txt"
    ln -s "$theirs" "$1" && chown -h 65534:65534 "$1"
  }
  expect_theirs() {
    expect_eq "$1: their folder" "${2:-notes.txt}" "$(ls -A "$theirs")"
    expect_eq "$1: their file" "their notes" "$(cat "$theirs/notes.txt")"
    expect_eq "$1: its mode" 666 "$(stat -c %a "$theirs/notes.txt")"
  }
  for folder in bin doc; do
    small_medium "$SCRATCH/planted-$folder/medium"
    d=$SCRATCH/planted-$folder/root/SmallProd
    mkdir -p "$d"
    plant "$d/$folder"
    install_cmdline "$SCRATCH/planted-$folder/medium" "$SCRATCH/planted-$folder/root"
    expect_eq "planted $folder: exit status" 1 "$status"
    grep -qxF "Error: Not following $d/$folder: a link that another user made" "$SCRATCH/err" ||
      fail "planted $folder: no error line names the link: $(cat "$SCRATCH/err")"
    expect_theirs "planted $folder"
  done
  # The folders the run derives from the root, the product folder and the
  # common destination (an archive goes there), are reached from the root
  # like any other: another user's link in their place is refused; root's
  # is followed.
  for folder in SmallProd Trevalis; do
    m=$SCRATCH/derived-$folder/medium
    r=$SCRATCH/derived-$folder/root
    gen_file "$m/common/shared.txt" 300
    small_medium "$m" "$(untar_line Untar2 "$m" common.tar "$m/common" "<CommonDest>")"
    mkdir -p "$r"
    # An archive's folder is not made by the run.
    [ "$folder" = Trevalis ] || mkdir "$r/Trevalis"
    plant "$r/$folder"
    install_cmdline "$m" "$r"
    expect_eq "derived $folder: exit status" 1 "$status"
    grep -qxF "Error: Not following $r/$folder: a link that another user made" "$SCRATCH/err" ||
      fail "derived $folder: no error line names the link: $(cat "$SCRATCH/err")"
    expect_theirs "derived $folder"
    chown -h 0:0 "$r/$folder"
    install_cmdline "$m" "$r"
    expect_eq "derived $folder, a link of root: exit status" 0 "$status"
    case $folder in
      SmallProd) [ -f "$theirs/bin/tool" ] && [ -f "$theirs/SetupFiles/.SmallProd.his" ] ;;
      Trevalis) cmp -s "$m/common/shared.txt" "$theirs/shared.txt" ;;
    esac || fail "derived $folder: a link of root was not followed: $(ls -AR "$theirs")"
  done

  small_medium "$SCRATCH/planted-own/medium"
  d=$SCRATCH/planted-own/root/SmallProd
  mkdir -p "$d"
  # Their notes stand where the log would go.
  plant "$d/SetupFiles"
  ln "$theirs/notes.txt" "$theirs/setup.log"
  install_cmdline "$SCRATCH/planted-own/medium" "$SCRATCH/planted-own/root"
  expect_eq "planted SetupFiles: exit status" 1 "$status"
  expect_err <<EOT
Error: Not following $d/SetupFiles: a link that another user made
EOT
  expect_theirs "planted SetupFiles" "notes.txt
setup.log"
  chown -h 0:0 "$d/SetupFiles"
  install_cmdline "$SCRATCH/planted-own/medium" "$SCRATCH/planted-own/root"
  expect_eq "SetupFiles, a link of root: exit status" 0 "$status"
  [ -f "$theirs/.SmallProd.his" ] || fail "a link of root was not followed"
fi

# Entries of an archive that lie below a link of another user to a folder
# of root's, whether the Untar line lists them or not: an archive that lists
# none of its entries (man/guide.txt and a folder man/sub of mode 0777,
# without man itself), and one that lists lib/y but not extra/x.txt. The
# link is named in an error line, the package fails, and root's files keep
# their bytes and modes; the archive's other entries are in place.
if [ "$(id -u)" = 0 ]; then
  while read -r kind link listed; do
    m=$SCRATCH/archive-$kind/medium
    stage=$SCRATCH/archive-$kind/stage
    mkdir -p "$stage/man/sub" "$stage/extra" "$stage/lib" "$m"
    printf 'guide\n' > "$stage/man/guide.txt"
    printf 'x\n' > "$stage/extra/x.txt"
    printf 'y\n' > "$stage/lib/y"
    chmod 0777 "$stage/man/sub"
    (cd "$stage" && tar --no-recursion -cf "$m/links.tar" man/guide.txt man/sub extra/x.txt lib/y)
    line="Untar \"links.tar\" $(stat -c %s "$m/links.tar")"
    [ "$listed" = - ] || line="$line \"$listed\" 2"
    small_medium "$m" "$line"
    d=$SCRATCH/archive-$kind/root/SmallProd
    roots=$SCRATCH/archive-$kind/roots
    mkdir -p "$d" "$roots/sub"
    printf 'secret\n' > "$roots/guide.txt"
    printf 'secret\n' > "$roots/x.txt"
    chmod 0600 "$roots/guide.txt" "$roots/x.txt"
    chmod 0700 "$roots/sub"
    ln -s "$roots" "$d/$link" && chown -h 65534:65534 "$d/$link"
    install_cmdline "$m" "$SCRATCH/archive-$kind/root"
    expect_eq "$kind: exit status" 1 "$status"
    expect_err <<EOT
Error: Not following $d/$link: a link that another user made
Error: during installation
EOT
    grep -qxF 'Failed "core"' "$d/SetupFiles/.SmallProd.his" || fail "$kind: core is not failed"
    expect_eq "$kind: root's files" "600 secret 600 secret 700" \
      "$(cd "$roots" && echo $(stat -c %a guide.txt) $(cat guide.txt) $(stat -c %a x.txt) $(cat x.txt) \
        $(stat -c %a sub))"
    expect_eq "$kind: the rest" "y" "$(cat "$d/lib/y")"
  done <<'EOT'
unlisted man -
partly extra lib/y
EOT
fi
