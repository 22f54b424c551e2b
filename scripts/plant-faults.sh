#!/usr/bin/env bash
# Plants faults one at a time and says which the test suite catches.
#
#   scripts/plant-faults.sh [PATCH...]      (default: every tests/faults/*.patch)
#
# Each patch is one small fault in src/ (a wrong bound, a dropped check, a
# swapped argument). For each, in a private worktree of HEAD: the patch is
# applied, the release build brought up to date, all of ctest run, and the
# tree put back. A fault is "caught" when a test fails, "MISSED" when every
# test passes, "stale" when the patch no longer applies to the code (mend or
# drop it) and "broken" when the tree does not build with it. The summary
# line counts each; the exit status is 1 when a fault was missed.
#
# The tests need what scripts/test.sh gives them: a PostgreSQL on loopback
# (its environment exported: PGHOST, PGPORT, ...) and the outside readers.
#   KEX_JOBS=N  build and test jobs (default: number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KEX_JOBS:-$(nproc)}
# The shared folder lies beside the main clone (also for a worktree of it).
main_clone=$(cd "$(git -C "$root" rev-parse --path-format=absolute --git-common-dir)/.." && pwd)
export KEX_SHARED=${KEX_SHARED:-$(cd "$main_clone/.." && pwd)/shared}
export QT_QPA_PLATFORM=offscreen
export CCACHE_BASEDIR=${TMPDIR:-/tmp}

case ${1:-} in
-h | --help)
  sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"
  exit 0
  ;;
-*)
  echo "plant-faults.sh: unknown option $1 (--help)" >&2
  exit 2
  ;;
esac
patches=("$@")
if [ ${#patches[@]} -eq 0 ]; then
  mapfile -t patches < <(find "$root/tests/faults" -name '*.patch' | sort)
fi
for i in "${!patches[@]}"; do patches[i]=$(realpath "${patches[$i]}"); done

work=$(mktemp -d "${TMPDIR:-/tmp}/kex-faults.XXXXXX")
tree="$work/tree"
cleanup() {
  git -C "$root" worktree remove --force "$tree" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
git -C "$root" worktree add --detach "$tree" HEAD >/dev/null
cd "$tree"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" >/dev/null

# failing_tests LOG: the names of the tests that failed in a ctest log.
# (None is no failure: grep's status is not the script's.)
failing_tests() { { grep -E '^\s+[0-9]+ - ' "$1" || true; } | sed -E 's/^\s+[0-9]+ - //; s/ \(.*//' | sort; }

# The tests that fail without any fault (a missing service, say) catch
# nothing: a fault counts as caught only by a test that passed here.
ctest --preset release -j "$jobs" >"$work/baseline.log" 2>&1 || true
failing_tests "$work/baseline.log" >"$work/baseline.failed"
if [ -s "$work/baseline.failed" ]; then
  echo "failing before any fault (not counted): $(paste -sd, "$work/baseline.failed")"
fi

caught=0 missed=0 stale=0 broken=0
for patch in "${patches[@]}"; do
  name=$(basename "$patch" .patch)
  if ! git apply "$patch" 2>/dev/null; then
    echo "stale   $name"
    stale=$((stale + 1))
    continue
  fi
  if ! cmake --build --preset release -j "$jobs" >"$work/build.log" 2>&1; then
    echo "broken  $name"
    broken=$((broken + 1))
  else
    ctest --preset release -j "$jobs" >"$work/test.log" 2>&1 || true
    failed=$(failing_tests "$work/test.log" | comm -23 - "$work/baseline.failed" | head -3 |
      paste -sd, -)
    if [ -z "$failed" ]; then
      echo "MISSED  $name"
      missed=$((missed + 1))
    else
      echo "caught  $name  ($failed)"
      caught=$((caught + 1))
    fi
  fi
  git checkout -q -- . && git clean -qfd src
done
# The tree as HEAD again: the next run starts from a build of the code.
cmake --build --preset release -j "$jobs" >/dev/null 2>&1 || true
echo "faults: ${#patches[@]}, caught $caught, missed $missed, stale $stale, broken $broken"
[ "$missed" -eq 0 ]
