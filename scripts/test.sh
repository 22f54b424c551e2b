#!/usr/bin/env bash
# The whole test run on a fresh Debian 12 machine: installs what is missing,
# checks the formatting, builds with warnings as errors, starts a private
# PostgreSQL 15 on loopback, runs all of ctest, then the sanitizer build
# (ASan/UBSan, stopping at the first finding) with its unit and database
# tests and a replay of every fuzz target's kept inputs, and stops what it
# started. The same inputs on every run: the search for new fuzz inputs is
# scripts/fuzz.sh --search, run by hand.
#
# Nothing may skip for want of a database or an outside reader here
# (KEX_REQUIRE_DB, KEX_REQUIRE_READERS). Tests that need the published
# documents in $KEX_SHARED/reference (default ../shared beside the clone) skip
# without them, each saying so; KEX_REQUIRE_SHARED=1 (CI) makes them fail,
# and then any skipped test fails the run.
#   KEX_SKIP_SANITIZE=1  leaves out the sanitizer build
#   KEX_JOBS=N           parallel build and test jobs (default: number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${KEX_JOBS:-$(nproc)}
export KEX_SHARED=${KEX_SHARED:-$(cd "$root/.." && pwd)/shared}
export KEX_REQUIRE_DB=1 KEX_REQUIRE_READERS=1
export QT_QPA_PLATFORM=offscreen

"$root/scripts/install-deps.sh"

echo "== formatting"
find src apps tests bench fuzz -name '*.cc' -o -name '*.h' -o -name '*.cpp' | sort |
  xargs clang-format --dry-run -Werror

# run_ctest PRESET ARGS...: ctest; with KEX_REQUIRE_SHARED=1 a skipped test fails the run.
run_ctest() {
  local log
  log=$(mktemp)
  ctest --preset "$@" 2>&1 | tee "$log"
  if [ "${KEX_REQUIRE_SHARED:-0}" = 1 ] && grep -q '(Skipped)' "$log"; then
    echo "test.sh: tests were skipped, and here nothing may skip:" >&2
    grep '(Skipped)' "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

echo "== release build"
cmake --preset release -DKEX_WERROR=ON >/dev/null
cmake --build --preset release -j "$jobs"

pgdir=${KEX_PG_DIR:-/tmp/kex-pg-$(id -u)}
port=${KEX_PG_PORT:-54329}
"$root/scripts/pg-cluster.sh" stop "$pgdir" 2>/dev/null || true
"$root/scripts/pg-cluster.sh" start "$pgdir" "$port"
trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
set -a; . "$pgdir/env"; set +a

run_ctest release -j "$jobs"

if [ "${KEX_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "== sanitizer build"
  cmake --preset asan -DKEX_WERROR=ON >/dev/null
  cmake --build --preset asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp \
    run_ctest asan -j "$jobs" -L 'unit|db'
  "$root/scripts/fuzz.sh" "$root/build/asan"
fi
echo "all tests passed"
