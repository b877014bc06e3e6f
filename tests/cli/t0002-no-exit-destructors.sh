#!/usr/bin/env bash
# A module's end code runs after the program's own end and may call any
# exported function: no static object of the program is destroyed at exit.
# Each one whose type has a destructor is held by trinst::Lasting
# (Installers/unix/ut/TRinstLasting.h); one that is not makes the program
# register its destructor with __cxa_atexit, which shows in its symbols.
. "$TESTS_DIR/cli/lib.sh"

registered=$(nm -D --undefined-only "$SETUP_BIN" | awk '{print $NF}' |
  grep -E '^__cxa_(thread_)?atexit' || true)
expect_eq "setup registers destructors to run at exit" "" "$registered"
