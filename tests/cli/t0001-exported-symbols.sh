#!/usr/bin/env bash
# Custom-action modules call back into the program by name: every function
# and datum listed in tests/cli/exports/*.txt must be in setup's dynamic
# symbol table, with C (unmangled) names.
. "$TESTS_DIR/cli/lib.sh"

nm -D --defined-only "$SETUP_BIN" | awk '{print $NF}' | sort -u > exported
missing=""
for list in "$TESTS_DIR"/cli/exports/*.txt; do
  while read -r name; do
    case "$name" in ''|'#'*) continue ;; esac
    grep -qx -- "$name" exported || missing="$missing $name"
  done < "$list"
done
[ -z "$missing" ] || fail "not exported:$missing"
