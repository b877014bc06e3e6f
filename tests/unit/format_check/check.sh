#!/usr/bin/env bash
# The compile-time check of the formatter's formats: plain calls compile in
# C++ and C; a call with a conversion the formatter does not know fails to
# compile, with the check's message, for every checked function.
#   check.sh CXX CC INCLUDE_DIR...
set -eu
cxx=$1 cc=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
flags=(-Wall -Wextra -Werror -fsyntax-only)
for dir in "$@"; do flags+=("-I$dir"); done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trinst-format.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

"$cxx" -std=c++17 "${flags[@]}" "$here/good.cc" || fail "plain calls do not compile in C++"
"$cc" -std=c99 "${flags[@]}" "$here/good.c" || fail "plain calls do not compile in C"

# Each a call that the compiler's printf check accepts and the formatter
# gets wrong.
while IFS= read -r call; do
  printf '#include <cstdarg>\n#include "uiut.h"\nvoid bad(va_list ap) { (void)ap; %s; }\n' "$call" > "$scratch/bad.cc"
  if "$cxx" -std=c++17 "${flags[@]}" "$scratch/bad.cc" 2> "$scratch/err"; then
    fail "compiles: $call"
  fi
  grep -q "the installer's formatter knows only" "$scratch/err" || { cat "$scratch/err" >&2; fail "not refused by the check: $call"; }
done <<'CALLS'
TR_instStrPrint("%ld", 5L)
TR_instStrPrint("%s %lu", "x", 5UL)
TR_instStrPrint("%lld|%s", 5LL, "x")
TR_instStrPrint("%zu", sizeof(int))
TR_instStrPrint("%hd", 5)
TR_instStrPrint("%Lf", 1.0L)
TR_instStrPrint("%*d", 3, 4)
TR_instStrPrint("%.0f", 1.0)
TR_instStrPrint("%p", static_cast<void *>(nullptr))
TR_instStrPrint("%-+# 0-d", 1)
TR_instStrPrint("%.1000f", 1.0)
TR_instVStrprint("%ld", ap)
TR_instStrSystem("sleep %lu", 5UL)
TR_instStrPopen("echo %ld", "r", 5L)
TR_instDisplayMessage(nullptr, "OK", nullptr, nullptr, "Error: %s %ld", "x", 5L)
CALLS
