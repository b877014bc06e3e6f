#!/usr/bin/env bash
# Runs that can't be started end with the run's own message, then "Error:
# during installation" and status 1, before anything is installed.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# No configuration 3: nothing to install from the command line.
small_medium "$SCRATCH/no3"
sed -i '/^3 CusDlg/d' "$SCRATCH/no3/cdinst.dat"
install_cmdline "$SCRATCH/no3" "$SCRATCH/root-no3"
expect_eq "no configuration 3: exit status" 1 "$status"
expect_err <<'EOF'
Invalid arguments to CommandLineInstall
Error: during installation
EOF
[ ! -e "$SCRATCH/root-no3" ] || fail "no configuration 3: the destination was made"

# The root destination is a file: the destination can't be made below it.
small_medium "$SCRATCH/file"
touch "$SCRATCH/root-file"
install_cmdline "$SCRATCH/file" "$SCRATCH/root-file"
expect_eq "root is a file: exit status" 1 "$status"
expect_out <<'EOF'
Unable to create install directory
Returning OK
EOF
expect_err <<'EOF'
Error: during installation
EOF
expect_eq "root is a file: toolchest" "" "$(cat "$HOME/.auxchestrc" 2>/dev/null)"

# A destination or setup description path that holds a newline: the history
# file and the toolchest line are read line by line, so nothing is started.
small_medium "$SCRATCH/plain"
nl=$'\n'
install_cmdline "$SCRATCH/plain" "$SCRATCH/root${nl}sinclude /elsewhere"
expect_eq "newline in -dest: exit status" 1 "$status"
expect_err <<'EOF'
Error: the destination holds a newline
EOF
mkdir "$SCRATCH/med${nl}ium"
cp -R "$SCRATCH/plain/." "$SCRATCH/med${nl}ium/"
install_cmdline "$SCRATCH/med${nl}ium" "$SCRATCH/root-nl"
expect_eq "newline in -from: exit status" 1 "$status"
expect_err <<'EOF'
Error: the setup description path holds a newline
EOF
expect_eq "newline: toolchest" "" "$(cat "$HOME/.auxchestrc" 2>/dev/null)"
[ ! -e "$SCRATCH/root-nl" ] || fail "newline in -from: the destination was made"

# The same through a link: the program uses the setup description's folder
# resolved, and the folder the link leads to holds a newline.
ln -s "med${nl}ium" "$SCRATCH/medlink"
install_cmdline "$SCRATCH/medlink" "$SCRATCH/root-link"
expect_eq "newline behind -from: exit status" 1 "$status"
expect_err <<'EOF2'
Error: the setup description path holds a newline
EOF2
[ ! -e "$SCRATCH/root-link" ] || fail "newline behind -from: the destination was made"

# An earlier installation whose history names, as its source, a folder that
# resolves to a name holding a newline: refused, and nothing written.
install_cmdline "$SCRATCH/plain" "$SCRATCH/root-his"
expect_eq "history source: first run" 0 "$status"
his=$SCRATCH/root-his/SmallProd/SetupFiles/.SmallProd.his
sed -i "4s|.*|$SCRATCH/medlink|" "$his"
cp "$his" "$SCRATCH/his.before"
cp "$SCRATCH/root-his/SmallProd/SetupFiles/setup.log" "$SCRATCH/log.before"
install_cmdline "$SCRATCH/plain" "$SCRATCH/root-his"
expect_eq "history source: exit status" 1 "$status"
expect_err <<'EOF2'
Error: the source directory holds a newline
EOF2
expect_file_eq "$SCRATCH/his.before" "$his"
expect_file_eq "$SCRATCH/log.before" "$SCRATCH/root-his/SmallProd/SetupFiles/setup.log"
