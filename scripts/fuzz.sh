#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build for a few seconds each, from
# the seed corpus in fuzz/corpus/<target> when there is one.
#   scripts/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1 seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for target in "$build"/fuzz/*/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$work" "${seeds[@]}" \
    >"$work.log" 2>&1 || { tail -n 60 "$work.log"; echo "fuzz: $name found a fault" >&2; exit 1; }
  rm -rf "$work" "$work.log"
done
[ "$found" = 1 ] || echo "fuzz: no targets built"
