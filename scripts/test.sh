#!/usr/bin/env bash
# The whole test run on a fresh Debian 12 machine: installs what is missing,
# builds, starts a private PostgreSQL 15 on loopback, runs all of ctest, then
# the sanitizer build (ASan/UBSan) with its unit tests and a short run of every
# fuzz target, and stops what it started.
#   KEX_SKIP_SANITIZE=1  skips the sanitizer build
#   KEX_JOBS=N           parallel build and test jobs (default: number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${KEX_JOBS:-$(nproc)}
export KEX_SHARED=${KEX_SHARED:-$(cd "$root/.." && pwd)/shared}

"$root/scripts/install-deps.sh"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

pgdir=${KEX_PG_DIR:-/tmp/kex-pg-$(id -u)}
port=${KEX_PG_PORT:-54329}
"$root/scripts/pg-cluster.sh" stop "$pgdir" 2>/dev/null || true
"$root/scripts/pg-cluster.sh" start "$pgdir" "$port"
trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
set -a; . "$pgdir/env"; set +a
export KEX_REQUIRE_DB=1 KEX_REQUIRE_READERS=1
export QT_QPA_PLATFORM=offscreen

ctest --preset release -j "$jobs"

if [ "${KEX_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan -j "$jobs" -L 'unit|db'
  "$root/scripts/fuzz.sh" "$root/build/asan" "${KEX_FUZZ_SECONDS:-20}"
fi
echo "all tests passed"
