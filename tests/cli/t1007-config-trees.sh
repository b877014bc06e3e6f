#!/usr/bin/env bash
# Configuration trees that the walks over them could never finish, or only
# after minutes and a history file of hundreds of megabytes, are refused when
# the setup description is read, naming the configuration, in every run and
# before anything is installed. A wide tree of 100,000 configurations is read,
# installed and read back within seconds.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

# medium_with NAME: a medium whose suite Base makes one directory, with the
# configuration lines read from stdin.
medium_with() {
  mkdir -p "$SCRATCH/$1"
  {
    header "Tree Product" TreeProd
    printf '%s\n' 'Package "core" "Program"' 'Mkdir "bin" 0755 0 0' 'Suite "Base" core' ConfigBegin
    cat
    echo ConfigEnd
  } > "$SCRATCH/$1/cdinst.dat"
}

# install_tree NAME: a command-line run of NAME's medium into NAME-root; a
# run that does not end counts as hanging.
install_tree() {
  SETUP_LIMIT=$HANG_SECONDS run_setup -cmdline -noroot -from "$SCRATCH/$1/cdinst.dat" -dest "$SCRATCH/$1-root"
}

# refused NAME MESSAGE: two runs, each refused with the message.
refused() {
  local run
  for run in 1 2; do
    install_tree "$1"
    expect_eq "$1, run $run: exit status" 1 "$status"
    printf '%s\nError: reading %s\n' "$2" "$SCRATCH/$1/cdinst.dat" | expect_err
  done
  [ ! -e "$SCRATCH/$1-root" ] || fail "$1: the refused run installed something"
}

# A main dialog before the custom dialog that lists it: the history reader's
# walk goes from the main dialog to the next configuration, and back.
medium_with cycle <<'EOF'
2 CusDlg "Custom" "" "" 1 10
4 MainDlg "Main" "" ""
3 CusDlg "Typical" "" "" 1 4 10
10 Suite "Base" "" "" 1
EOF
refused cycle "Error: config 4 leads back to itself"

# Custom dialogs 10 to 39 that each list the next two: a walk passes the
# suite once per path, some 3.5 million times.
awk 'BEGIN { print "3 CusDlg \"Typical\" \"\" \"\" 1 10 11"
             for (i = 10; i < 40; i++) printf "%d CusDlg \"c\" \"\" \"\" 1 %d %d\n", i, i + 1, (i + 2 < 40 ? i + 2 : 40)
             print "40 Suite \"Base\" \"\" \"\" 1" }' | medium_with doubling
refused doubling "Error: config 3 leads to more than 1000000 configurations and packages, counted once per path"

# A chain of 100,000 custom dialogs: the walks recurse once per level.
awk 'BEGIN { print "3 CusDlg \"Typical\" \"\" \"\" 1 10"
             for (i = 10; i < 100010; i++) printf "%d CusDlg \"c\" \"\" \"\" 1 %d\n", i, i + 1
             print "100010 Suite \"Base\" \"\" \"\" 1" }' | medium_with chain
refused chain "Error: config 3 opens a tree deeper than 1000 levels"

# Config 3 offers 2 custom dialogs of 196 custom dialogs of 255 suite
# configurations each: every one is looked up by id in every walk.
awk 'BEGIN { print "3 CusDlg \"Typical\" \"\" \"\" 1 10 11"; next_id = 12; suite = 10 + 2 + 2 * 196
             for (m = 10; m <= 11; m++) {
               line = m " CusDlg \"m\" \"\" \"\" 1"
               for (j = 0; j < 196; j++) { line = line " " next_id; lower[m, j] = next_id++ }
               print line
             }
             for (m = 10; m <= 11; m++) for (j = 0; j < 196; j++) {
               line = lower[m, j] " CusDlg \"l\" \"\" \"\" 1"
               for (k = 0; k < 255; k++) line = line " " suite++
               print line
             }
             for (s = 10 + 2 + 2 * 196; s < suite; s++) printf "%d Suite \"Base\" \"\" \"\" 1\n", s }' |
  medium_with wide
for run in first second; do
  install_tree wide
  expect_eq "wide, $run run: exit status" 0 "$status"
  expect_err < /dev/null
  # Each of the 99,960 suite configurations is recorded in both passes that
  # write the history.
  expect_eq "wide, $run run: history lines" 199920 \
    "$(grep -c '^Package "core" Installed$' "$SCRATCH/wide-root/TreeProd/SetupFiles/.TreeProd.his")"
done
[ -d "$SCRATCH/wide-root/TreeProd/bin" ] || fail "wide: the suite was not installed"
