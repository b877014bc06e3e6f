#!/usr/bin/env bash
# -v and -version print the version stamp on standard error and end with
# status 1 at once; only an option read before them can stop that.
. "$TESTS_DIR/cli/lib.sh"

stamp='Setup Version=1211-15:13'
for opt in -v -version; do
  run_setup "$opt"
  expect_eq "$opt status" 1 "$status"
  expect_eq "$opt stderr" "$stamp" "$(cat err)"
  expect_eq "$opt stdout" "" "$(cat out)"
done

# The arguments after it are never examined.
run_setup -v -bogus -dest
expect_eq "-v -bogus status" 1 "$status"
expect_eq "-v -bogus stderr" "$stamp" "$(cat err)"

# An argument before it is.
run_setup -bogus -v
expect_eq "-bogus -v status" 1 "$status"
expect_eq "-bogus -v stderr" "Error: invalid option '-bogus'" "$(cat err)"

# -dest takes the next argument, whatever it looks like.
run_setup -dest -v -noroot
expect_eq "-dest -v status" 1 "$status"
if grep -q "$stamp" err; then fail "-dest -v printed the version: $(cat err)"; fi
