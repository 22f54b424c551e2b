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
export KEX_SHARED=${KEX_SHARED:-$(cd "$root/.." && pwd)/shared}
export QT_QPA_PLATFORM=offscreen
export CCACHE_BASEDIR=${TMPDIR:-/tmp}

patches=("$@")
if [ ${#patches[@]} -eq 0 ]; then
  mapfile -t patches < <(find "$root/tests/faults" -name '*.patch' | sort)
fi
for i in "${!patches[@]}"; do patches[$i]=$(realpath "${patches[$i]}"); done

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
  elif ctest --preset release -j "$jobs" >"$work/test.log" 2>&1; then
    echo "MISSED  $name"
    missed=$((missed + 1))
  else
    failed=$(grep -E '^\s+[0-9]+ - ' "$work/test.log" | sed -E 's/^\s+[0-9]+ - //; s/ \(.*//' |
      head -3 | paste -sd, -)
    echo "caught  $name  ($failed)"
    caught=$((caught + 1))
  fi
  git checkout -q -- . && git clean -qfd src
done
# The tree as HEAD again: the next run starts from a build of the code.
cmake --build --preset release -j "$jobs" >/dev/null 2>&1 || true
echo "faults: ${#patches[@]}, caught $caught, missed $missed, stale $stale, broken $broken"
[ "$missed" -eq 0 ]
