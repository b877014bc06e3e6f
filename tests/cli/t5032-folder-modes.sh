#!/usr/bin/env bash
# The folders a run makes end as tar -x leaves an archive's folders, under
# the administrator's umask, which the run leaves as it is: for root a
# declared folder has its bits whole and one made on the way 0755; for a
# user other than root (-noroot) the bits less the umask, as that user's own
# tar gives them. The archive's own folders are tar's.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

[ "$(id -u)" = 0 ] || { echo "needs root to run as root and as another user"; exit 0; }

# The other user must reach the program and the medium.
chmod 755 "$SCRATCH"
cp "$SETUP_BIN" "$SCRATCH/setup"
chmod 755 "$SCRATCH/setup"

m=$SCRATCH/medium
mkdir -p "$m"
gen_file "$m/files/tool" 3000
gen_file "$m/stage/arch/f.txt" 10
gen_file "$m/stage/deep/a/g.txt" 20
chmod 1777 "$m/stage/arch"
# The archive holds its folder arch but not deep and deep/a.
(cd "$m/stage" && tar -cf "$m/data.tar" arch arch/f.txt deep/a/g.txt)
{
  header "Modes" ModeProd
  cat <<EOF
Package "core" "Program"
Mkdir "spool" 01777 0 0
Mkdir "shared" 02775 0 0
Mkdir "private/key" 0700 0 0
Copy "files/tool" "bin/tool" 3000 0755 0 0
SoftLink "bin" "tool" "links/tool-1"
Package "data" "Archive"
Untar "data.tar" $(stat -c %s "$m/data.tar") "arch" 0 "arch/f.txt" 10 "deep/a/g.txt" 20
Suite "Base" core data
ConfigBegin
2 CusDlg "Custom" "" "" 1 10
3 CusDlg "Typical" "" "" 1 10
10 Suite "Base" "" "" 1
ConfigEnd
EOF
} > "$m/cdinst.dat"
chmod -R a+rX "$m"

# The folders looked at, in the order of the modes below.
folders="ModeProd ModeProd/SetupFiles ModeProd/spool ModeProd/shared ModeProd/private
  ModeProd/private/key ModeProd/bin ModeProd/bin/links ModeProd/arch ModeProd/deep ModeProd/deep/a"

# expect_modes USER UMASK MODES: a run as USER (0 or 65534) under UMASK into
# a fresh root destination of that user's leaves the folders with MODES.
expect_modes() {
  local user=$1 mask=$2 root=$SCRATCH/root-$1-$2 home=$SCRATCH/home-$1-$2
  mkdir "$root" "$home"
  chown "$user:$user" "$root" "$home"
  set +e
  setpriv --reuid="$user" --regid="$user" --clear-groups \
    env HOME="$home" bash -c 'umask "$1" && shift && exec "$@"' umask "$mask" \
    "$SCRATCH/setup" -cmdline -noroot -from "$m/cdinst.dat" -dest "$root" \
    >"$SCRATCH/out" 2>"$SCRATCH/err"
  status=$?
  set -e
  expect_eq "exit status as $user under $mask" 0 "$status"
  expect_err < /dev/null
  # Words of the table, one blank between them.
  # shellcheck disable=SC2086
  expect_eq "modes as $user under $mask" "$(echo $3)" "$(cd "$root" && stat -c %a $folders | xargs)"
}

# Root: declared bits whole; 0755 on the way (private, bin, links) and for
# the installer's own (the product folder, SetupFiles); the archive's
# folder whole, and tar's own on the way (deep, deep/a) 0777 less the umask.
#                        product Setup spool shared private key bin links arch deep deep/a
expect_modes 0     027 "755     755   1777  2775   755     700 755 755   1777 750  750"
expect_modes 0     022 "755     755   1777  2775   755     700 755 755   1777 755  755"
# Another user: the permission bits less the umask, set-id and sticky bits
# dropped, as their tar drops them.
expect_modes 65534 027 "750     750   750   750    750     700 750 750   750  750  750"
expect_modes 65534 022 "755     755   755   755    755     700 755 755   755  755  755"
