#!/usr/bin/env bash
# A selected suite without packages installs nothing and is no failure: the
# run installs the other suites, ends with status 0 and records them.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

small_medium "$SCRATCH/medium"
sed -i -e 's/^Suite "Docs" docs$/&\nSuite "Empty"/' \
  -e 's/^3 CusDlg "Typical" "" "" 1 10 11$/3 CusDlg "Typical" "" "" 1 10 11 12/' \
  -e 's/^ConfigEnd$/12 Suite "Empty" "" "" 1\n&/' "$SCRATCH/medium/cdinst.dat"
grep -q '^12 Suite "Empty"' "$SCRATCH/medium/cdinst.dat" || fail "the fixture was not changed"
install_cmdline "$SCRATCH/medium" "$SCRATCH/root"
expect_eq "exit status" 0 "$status"
expect_err < /dev/null
d=$SCRATCH/root/SmallProd
cmp "$SCRATCH/medium/files/tool" "$d/bin/tool" || fail "bin/tool was not installed"
expect_eq "history" 'Package "core" Installed
Package "docs" Installed
Package "core" Installed
Package "docs" Installed' "$(tail -n +5 "$d/SetupFiles/.SmallProd.his")"
