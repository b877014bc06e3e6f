#!/usr/bin/env bash
# Registry and self-registration commands run the product's own tools,
# installed by the medium, in a destination whose path holds a blank, a
# quote and a semicolon: each value arrives as one word and nothing of it is
# run by the shell. The registry file is made readable at the end.
. "$TESTS_DIR/cli/lib.sh"
. "$TESTS_DIR/cli/lib-media.sh"

m=$SCRATCH/medium
lines=""
for t in mainwin/mw/bin-i86_linux/mwperl mainwin/mw/scripts/mwgeneric.pl \
         mainwin/mw/bin-linux_optimized/regkey bin/cmdreg; do
  src=$TESTS_DIR/fixtures/tools/Application/$t
  mkdir -p "$m/tools/$(dirname "$t")"
  cp "$src" "$m/tools/$t"
  lines+="Copy \"tools/$t\" \"Application/$t\" $(stat -c %s "$src") 0755 0 0"$'\n'
done
lines+='Copy "files/tool" "bin/it'\''s here" 15000 0755 0 0
RegData "HKEY_LOCAL_MACHINE" "Software\Small" "Path" "%dbin"
RegData "HKEY_CURRENT_USER" "It'\''s \"quoted\"" "$(touch INJECTED-value)" "a;b `touch INJECTED-tick`"
SelfReg "bin/tool"
SelfReg "bin/it'\''s here"'
small_medium "$m" "$lines"

# expect_commands ROOT: what the registry and the self-registration tools
# recorded in the destination below ROOT (an absolute root), each value one
# word; one self-registration command for both files, in the order of the
# install pass.
expect_commands() {
  local d="$1/SmallProd/"
  expect_file_eq - "${d}Application/registry" <<END
-r
HKEY_LOCAL_MACHINE
Software\\Small
Path
${d}bin
--
-r
HKEY_CURRENT_USER
It's \\"quoted\\"
\$(touch INJECTED-value)
a;b \`touch INJECTED-tick\`
--
END
  expect_file_eq - "${d}Application/cmdreg.log" <<END
TR_COMMONDIR=$1/Trevalis/
${d}bin/tool
${d}bin/it's here
--
END
}

root="$SCRATCH/a b'c;touch INJECTED-dest;d"
export DISPLAY=unused:0 # the commands run without any X connection
umask 077
install_cmdline "$m" "$root"
umask 022
expect_eq "exit status" 0 "$status"
expect_err < /dev/null
expect_commands "$root"
expect_eq "registry mode" 644 "$(stat -c %a "$root/SmallProd/Application/registry")"
expect_eq "files made by the shell" "" "$(find "$SCRATCH" -name 'INJECTED*')"

# A relative destination that begins with '-' reaches no command as an
# option, and the commands, which change into the destination first, get
# it as an absolute path that names the same folder from there.
small_medium "$SCRATCH/dash-medium" "$lines"
cp -r "$m/tools" "$SCRATCH/dash-medium/"
install_cmdline "$SCRATCH/dash-medium" -x
expect_eq "dash: exit status" 0 "$status"
expect_err < /dev/null
[ -x "-x/SmallProd/bin/tool" ] || fail "dash: not installed below -x"
expect_commands "$(pwd -P)/-x"
