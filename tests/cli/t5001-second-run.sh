#!/usr/bin/env bash
# A second command-line run over the same destination finds the history
# file, keeps exactly the installed suites selected and installs nothing: the
# files stay as they are, the history is rewritten alike, the log gets a
# second banner and the toolchest line is not added twice.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

install_small
cp "$d/SetupFiles/.SmallProd.his" history.first
echo "changed by the user" > "$d/bin/tool"
rm "$d/doc/notes.txt"
tree "$SCRATCH/root" | grep -v setup.log > tree.first
: > "$RUN_RECORD"

install_cmdline "$SCRATCH/medium" "$SCRATCH/root"
expect_eq "exit status" 0 "$status"
expect_out < /dev/null
expect_err < /dev/null
tree "$SCRATCH/root" | grep -v setup.log > tree.second
expect_file_eq tree.first tree.second
expect_eq "bin/tool" "changed by the user" "$(cat "$d/bin/tool")"
expect_file_eq history.first "$d/SetupFiles/.SmallProd.his"
expect_eq "module calls" "" "$(records)"
# Only the setup description is copied again: the whole total.
expect_eq "final status" "100.00" "$(last_status)"

log_body "$d/SetupFiles/setup.log" > log.actual
expect_file_eq - log.actual <<'LOG'

>>>>>>> SETUP Log File created on DATE <<<<<<<
Starting Installation
Installation Completed

>>>>>>> SETUP Log File created on DATE <<<<<<<
Starting Installation
Installation Completed
LOG
expect_eq "sinclude lines" 1 "$(grep -c '^sinclude ' "$HOME/.auxchestrc")"
