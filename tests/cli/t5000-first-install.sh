#!/usr/bin/env bash
# A first command-line installation, checked file by file: every kind of
# operation, the copy of the setup description, the history file, the log,
# the toolchest line, the module's calls and the final percentage.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

m=$SCRATCH/medium
medium_new "$m"
gen_file "$m/files/tool" 20480
gen_file "$m/files/readme.txt" 777
gen_file "$m/files/manual.z" 3000
gen_file "$m/stage/data/share/a.txt" 5000
gen_file "$m/stage/data/share/sub/b.txt" 12
gen_file "$m/stage/dataz/lib/c.txt" 300
gen_file "$m/stage/root/rootfile.txt" 40
gen_file "$m/stage/common/x/x.txt" 60
chmod 0640 "$m/stage/data/share/a.txt"
chmod 0700 "$m/stage/data/share/sub"

{
  header "Example Product" RunProd
  cat <<'EOF'
Package "core" "Program files"
Mkdir "bin" 0750 0 0
Copy "files/tool" "bin/tool" 20480 0755 0 0
Copy "files/readme.txt" "" 777 0644 0 0
SoftLink "bin" "tool" "tool-1"
HardLink "bin" "tool" "tool-hard"
Function "record" "run_record.so" "core-arg"
EOF
  echo 'Package "data" "Archives"'
  untar_line Untar "$m" data.tar "$m/stage/data"
  untar_line UntarZ "$m" dataz.tar.bz2 "$m/stage/dataz"
  echo 'Package "extras" "Beside the product"'
  untar_line Untar2 "$m" root.tar "$m/stage/root" "<RootDest>"
  untar_line UntarZ2 "$m" common.tar.bz2 "$m/stage/common/x" "<CommonDest>"
  cat <<'EOF'
CopyZ "files/manual.z" "" 3000 0444 0 0
Package "regs" "Registry"
RegData "HKEY_LOCAL_MACHINE" "Software\Example" "Path" "%dbin"
SelfReg "bin/tool"
Shortcut "ToolChest/Example" "Tool" "%s/bin/tool" ""
Suite "Base" core data
Suite "Extra" core extras regs
ConfigBegin
1 MainDlg "Setup" "Choose" "" 2 3
2 CusDlg "Custom" "Pick" "" 1 10 11
3 CusDlg "Typical" "All of it" "" 1 10 11
10 Suite "Base" "Program" "" 1
11 Suite "Extra" "Extras" "" 0
ConfigEnd
EOF
} > "$m/cdinst.dat"
# Extraction needs its directory: the common destination is there already,
# as an earlier product would have left it.
mkdir -p "$SCRATCH/root/Trevalis"

install_cmdline "$m" "$SCRATCH/root"
expect_eq "exit status" 0 "$status"
expect_out < /dev/null
expect_err < /dev/null

d=RunProd
expect_tree "$SCRATCH/root" <<EOF
d 755 7 $d
d 755 2 $d/SetupFiles
f 644 1 $d/SetupFiles/.RunProd.his
f 600 1 $d/SetupFiles/.RunProd.his.lock
f 644 1 $d/SetupFiles/setup.log
d 750 2 $d/bin
f 755 2 $d/bin/tool
l 777 1 $d/bin/tool-1 -> tool
f 755 2 $d/bin/tool-hard
f 644 1 $d/cdinst.dat
d 755 2 $d/files
f 444 1 $d/files/manual.z
f 644 1 $d/files/readme.txt
d 755 2 $d/lib
f 644 1 $d/lib/c.txt
d 755 3 $d/share
f 640 1 $d/share/a.txt
d 700 2 $d/share/sub
f 644 1 $d/share/sub/b.txt
d 755 2 Trevalis
f 644 1 Trevalis/x.txt
f 644 1 rootfile.txt
EOF
cmp "$m/files/tool" "$SCRATCH/root/$d/bin/tool" || fail "bin/tool differs"
cmp "$m/files/manual.z" "$SCRATCH/root/$d/files/manual.z" || fail "CopyZ changed the file"
cmp "$m/stage/data/share/a.txt" "$SCRATCH/root/$d/share/a.txt" || fail "share/a.txt differs"
cmp "$m/cdinst.dat" "$SCRATCH/root/$d/cdinst.dat" || fail "the setup description copy differs"
[ "$(stat -c %i "$SCRATCH/root/$d/bin/tool")" = "$(stat -c %i "$SCRATCH/root/$d/bin/tool-hard")" ] ||
  fail "tool-hard is not a hard link of tool"

# Each selected suite twice: once after the removal and once after the
# install TR_CUSTOM_INIT pass.
suites='Package "core" Installed
Package "data" Installed
Package "core" Installed
Package "extras" Installed
Package "regs" Installed'
expect_file_eq - "$SCRATCH/root/$d/SetupFiles/.RunProd.his" <<EOF
HistoryFileVersion 2
Example Product
3
$(realpath "$m")
$suites
$suites
EOF

log_body "$SCRATCH/root/$d/SetupFiles/setup.log" > log.actual
expect_file_eq - log.actual <<'EOF'

>>>>>>> SETUP Log File created on DATE <<<<<<<
Starting Installation
Installation Completed
EOF

expect_file_eq - "$HOME/.auxchestrc" <<EOF

sinclude $SCRATCH/root/.title
EOF

# The shared package runs once per install pass, under the first suite.
records > records.actual
expect_file_eq - records.actual <<EOF
record pass=2 delete=0 package=core suite=Base data=core-arg dest=$SCRATCH/root/$d/ inits=3
record pass=3 delete=0 package=core suite=Base data=core-arg dest=$SCRATCH/root/$d/ inits=4
record pass=4 delete=0 package=core suite=Base data=core-arg dest=$SCRATCH/root/$d/ inits=5
record pass=5 delete=0 package=core suite=Base data=core-arg dest=$SCRATCH/root/$d/ inits=6
EOF

# The total is the exact size of every package once plus the setup
# description; progress misses the module, RegData, SelfReg and Shortcut (1
# each) and adds the log's directory (1).
total=0
for f in files/tool files/readme.txt files/manual.z stage/data/share/a.txt stage/data/share/sub/b.txt \
         stage/dataz/lib/c.txt stage/root/rootfile.txt stage/common/x/x.txt cdinst.dat; do
  total=$((total + $(stat -c %s "$m/$f")))
done
total=$((total + 1 + 1 + 1 + 1))  # Mkdir, the two links, the module's read size
total=$((total + 1 + 1 + 1 + 1))  # the entries share, share/sub, lib; RegData
total=$((total + 1 + 1))          # SelfReg, Shortcut
expect_eq "final status" "$(awk -v t=$total 'BEGIN { printf "%.2f", (t - 3) / t * 100 }')" "$(last_status)"
