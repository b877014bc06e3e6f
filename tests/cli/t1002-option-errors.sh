#!/usr/bin/env bash
# Every argument that is not one of the five options is refused by name,
# toolkit options included; -dest and -from need a value.
. "$TESTS_DIR/cli/lib.sh"

check() { # EXPECTED_STDERR ARGS...
  local expected=$1
  shift
  run_setup "$@"
  expect_eq "status of [$*]" 1 "$status"
  expect_eq "stderr of [$*]" "$expected" "$(cat err)"
  expect_eq "stdout of [$*]" "" "$(cat out)"
}

check "Error: option -dest requires an argument" -dest
check "Error: option -from requires an argument" -noroot -cmdline -from
check "Error: option -from requires an argument" -dest /opt -from
check "Error: invalid option '-display'" -display :0
check "Error: invalid option '-Noroot'" -Noroot
check "Error: invalid option '--version'" --version
check "Error: invalid option '-cmdline=1'" -cmdline=1
check "Error: invalid option ''" ""
check "Error: invalid option 'extra'" -noroot -cmdline extra
check "Error: invalid option 'cdinst.dat'" -from a.dat cdinst.dat
