#!/usr/bin/env bash
# The command-line run reads the setup description with a turning mark, and
# reports a description that can't be read, sizes that can't be computed,
# and (with TRINST_DEBUG, TRINST_DEBUG_MODE) where the parse stopped.
. "$TESTS_DIR/cli/lib.sh"

header='SetupVersion 1
ProductName Example
ProductVersion 3
ProductDirectory Example
LogFile setup.log'

# Five body lines (and the empty one after the last newline); no
# configuration 3, so the installation run refuses to start.
cat > cdinst.dat <<EOT
$header
Package "core" "Program files"
Mkdir "bin" 0755 0 0
# a comment turns the mark too
Suite "Base" core
ConfigEnd
EOT
run_setup -noroot -cmdline -from cdinst.dat -dest "$SCRATCH/dest"
printf 'Parsing config file [%s]\r' '|' '/' '-' '\' '|' '/' > expected
printf '\n' >> expected
expect_file_eq expected out
expect_eq "status" 1 "$status"
expect_eq "last error" "Error: during installation" "$(tail -n 1 err)"

# A header that is refused.
printf 'SetupVersion 2\n' > bad.dat
run_setup -noroot -cmdline -from bad.dat
expect_eq "status" 1 "$status"
expect_eq "stdout" "Invalid .dat file bad.dat" "$(cat out)"
expect_eq "stderr" "Error: reading bad.dat" "$(cat err)"

# A body line that fails, with its line number and the line itself.
printf '%s\nPackage "p" "d"\nBogus "x"\n' "$header" > body.dat
run_setup -noroot -cmdline -from body.dat
expect_eq "stderr without debug" "Error: reading body.dat" "$(cat err)"
TRINST_DEBUG= run_setup -noroot -cmdline -from body.dat
expect_eq "stderr with TRINST_DEBUG" "Error at line 7
Error: reading body.dat" "$(cat err)"
TRINST_DEBUG_MODE= run_setup -noroot -cmdline -from body.dat
expect_eq "stderr with TRINST_DEBUG_MODE" 'Error: AddLineToCDinst
Line=Bogus "x"
Error: reading body.dat' "$(cat err)"
expect_eq "status" 1 "$status"

# No packages: the sizes can't be computed.
printf '%s\n' "$header" > empty.dat
run_setup -noroot -cmdline -from empty.dat -dest "$SCRATCH/dest"
expect_eq "status" 1 "$status"
expect_eq "stderr" "Error: during setting installation size" "$(cat err)"
expect_eq "stdout" "Parsing config file [|]" "$(tr '\r' '\n' < out | head -n 1)"

# Only a regular file is read as a description: a device that never ends, a
# FIFO without a writer and a directory are refused at once instead of
# holding the run for ever.
mkfifo fifo.dat
mkdir dir.dat
ln -s /dev/zero zero-link.dat
for from in /dev/zero fifo.dat dir.dat zero-link.dat; do
  set +e
  timeout "$HANG_SECONDS" "$SETUP_BIN" -noroot -cmdline -from "$from" -dest "$SCRATCH/dest" >out 2>err
  status=$?
  set -e
  expect_eq "$from: status" 1 "$status"
  expect_eq "$from: stderr" "Error: reading $from" "$(cat err)"
  expect_eq "$from: stdout" "" "$(cat out)"
done
[ ! -e "$SCRATCH/dest" ] || fail "a refused description created the destination"
