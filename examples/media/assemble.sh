#!/usr/bin/env bash
# Assembles the sample medium in the build tree: copies the texts, makes the
# tar and bzip2 archives from trees/, copies the stand-in product tools and
# writes cdinst.dat from cdinst.dat.in with the sizes and archive entries
# filled in. The custom-action module is built by CMake into SetupFiles/.
#   assemble.sh SOURCE_DIR MEDIUM_DIR TOOLS_DIR
set -euo pipefail
src=$1 out=$2 tools=$3

rm -rf "$out/files" "$out/doc" "$out/archives" "$out/tools"
mkdir -p "$out/SetupFiles" "$out/archives" "$out/tools"
cp "$src/SetupFiles/eula.txt" "$out/SetupFiles/"
cp -R "$src/files" "$src/doc" "$out/"
cp -R "$tools/Application" "$out/tools/"

# The same bytes on every build: sorted entries, fixed times and owners.
tar_of() { (cd "$1" && tar --no-recursion --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - $2); }

# archive NAME TREE: makes archives/NAME and prints the rest of its Untar
# line: the archive, its size and every entry (directories with size 0).
archive() {
  local name=$1 tree=$src/trees/$2 list entry
  list=$(cd "$tree" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
  case $name in
    *.bz2) tar_of "$tree" "$list" | bzip2 -9 > "$out/archives/$name" ;;
    *) tar_of "$tree" "$list" > "$out/archives/$name" ;;
  esac
  printf '"archives/%s" %s' "$name" "$(stat -c %s "$out/archives/$name")"
  for entry in $list; do
    if [ -d "$tree/$entry" ]; then printf ' "%s" 0' "$entry"
    else printf ' "%s" %s' "$entry" "$(stat -c %s "$tree/$entry")"; fi
  done
}

declare -A trees=([docs.tar]=docs [samples.tar.bz2]=samples [rootdest.tar]=rootdest
                  [common.tar.bz2]=common)
while IFS= read -r line; do
  while [[ $line =~ @SIZE:([^@]*)@ ]]; do
    line=${line/"${BASH_REMATCH[0]}"/$(stat -c %s "$out/${BASH_REMATCH[1]}")}
  done
  if [[ $line =~ @TAR:archives/([^@]*)@ ]]; then
    name=${BASH_REMATCH[1]}
    line=${line/"${BASH_REMATCH[0]}"/$(archive "$name" "${trees[$name]}")}
  fi
  printf '%s\n' "$line"
done < "$src/cdinst.dat.in" > "$out/cdinst.dat.new"
mv "$out/cdinst.dat.new" "$out/cdinst.dat"
