#!/usr/bin/env bash
# Custom-action modules in a command-line run: a module built with the C
# compiler reads the records the parser built, field by field, and finds the
# environment that main prepared; a module that fails its checks or its size
# query stops the run with its message; a module's unload code finds the
# setup description whole, or none.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

modules="$FIXTURE_BUILD_DIR/modules"
mkdir -p medium/SetupFiles
for m in valid_walker valid_env valid_actions bad_version; do
  cp "$modules/$m.so" medium/SetupFiles/
done

# The module's view of every record, against the description. The run
# after the sizes is not this test's business: only the view is compared.
sed "s#@OUT@#$SCRATCH/walk.out#" "$TESTS_DIR/fixtures/modules/valid_walker.dat" > medium/cdinst.dat
run_setup -noroot -cmdline -from "$SCRATCH/medium/cdinst.dat" -dest "$SCRATCH/dest"
[ -f walk.out ] || fail "the module wrote nothing: $(cat err)"
sed "s#$SCRATCH#@DIR@#g" walk.out > walk.seen
expect_file_eq "$TESTS_DIR/fixtures/modules/valid_walker.expected" walk.seen

header='SetupVersion 1
ProductName Example
ProductVersion 3
ProductDirectory Example
LogFile setup.log
Package "tools" ""'

# The environment: LD_LIBRARY_PATH emptied, the fixed PATH, and the two
# settings main reads.
printf '%s\nFunction "writeEnvironment" "valid_env.so" "%s"\n' "$header" "$SCRATCH/env.out" \
  > medium/env.dat
LD_LIBRARY_PATH=/nowhere run_setup -noroot -cmdline -from medium/env.dat -dest "$SCRATCH/dest"
cat > expected <<'EOT'
LD_LIBRARY_PATH=[]
PATH=/usr/local/sbin:/usr/sbin:/sbin:/bin:/sbin:/usr/bin:/usr/sbin:/usr/local/bin:/usr/local/sbin:/usr/bin/X11:/usr/X11R6/bin:/root/bin
TR_instDebug=0
TR_instRedirect=[> /dev/null]
EOT
expect_file_eq expected env.out
TRINST_DEBUG_MODE= TRINST_REDIRECT= run_setup -noroot -cmdline -from medium/env.dat -dest "$SCRATCH/dest"
sed -e 's/^TR_instDebug=0/TR_instDebug=1/' -e 's/^TR_instRedirect=.*/TR_instRedirect=[]/' expected > expected2
expect_file_eq expected2 env.out

# A module of another version: its message as lines, the module named by
# its absolute path (the source is made absolute at start), then the read
# error with the description as given.
printf '%s\nFunction "customAction" "bad_version.so" ""\n' "$header" > medium/bad.dat
run_setup -noroot -cmdline -from medium/bad.dat -dest "$SCRATCH/dest"
expect_eq "status" 1 "$status"
cat > expected <<EOT
Error: version number of module is invalid
Module: $SCRATCH/medium/SetupFiles/bad_version.so
Package: tools
Current version: 2.000000
Required version: 1.100000
Error: reading medium/bad.dat
EOT
expect_file_eq expected err

# A size query that fails ends the run at once.
printf '%s\nFunction "customFail" "valid_actions.so" "7"\n' "$header" > medium/fail.dat
run_setup -noroot -cmdline -from medium/fail.dat -dest "$SCRATCH/dest"
expect_eq "status" 1 "$status"
expect_eq "stderr" "Error: Internal error getting size of package 'tools' (customFail)" "$(cat err)"

# A FIFO, a device or a directory in place of a module is no module: the
# load error at once (a FIFO would hold the load until a writer came), then
# the read error. Each run is given far more time than a refusal takes.
mkfifo medium/SetupFiles/fifo.so
ln -s /dev/zero medium/SetupFiles/device.so
mkdir medium/SetupFiles/folder.so
for m in fifo device folder; do
  printf '%s\nFunction "customAction" "%s.so" ""\n' "$header" "$m" > medium/$m.dat
  started=$(date +%s)
  SETUP_LIMIT=$HANG_SECONDS run_setup -noroot -cmdline -from medium/$m.dat -dest "$SCRATCH/dest"
  expect_eq "$m: status" 1 "$status"
  printf 'Error: unable to load %s/medium/SetupFiles/%s.so\nError: reading medium/%s.dat\n' "$SCRATCH" "$m" "$m" > expected
  expect_file_eq expected err
  echo "$m: refused in $(( $(date +%s) - started )) s"
done

# A module whose unload code reads the first suite's name and looks
# configuration 2 up through the program: the check after
# reading unloads it before there is a setup description, the installer
# child's end and the installer's own release of the record with the record
# whole. The run ends as finished, with its history.
small_medium "$SCRATCH/unload/medium" 'Function "noop" "unload_reader.so" ""'
cp "$modules/unload_reader.so" "$SCRATCH/unload/medium/SetupFiles/"
export UNLOAD_RECORD=$SCRATCH/unload.out
install_cmdline "$SCRATCH/unload/medium" "$SCRATCH/unload/root"
expect_eq "unload: exit status" 0 "$status"
expect_err < /dev/null
expect_eq "unload: history" 'Package "core" Installed
Package "docs" Installed' \
  "$(grep '^Package' "$SCRATCH/unload/root/SmallProd/SetupFiles/.SmallProd.his" | LC_ALL=C sort -u)"
expect_eq "unload: what the unload code read" "no setup description
suite Base config 2 1
suite Base config 2 1" "$(LC_ALL=C sort "$UNLOAD_RECORD")"
