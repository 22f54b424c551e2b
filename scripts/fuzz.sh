#!/usr/bin/env bash
# The libFuzzer targets of a sanitizer build (cmake --preset asan).
#
#   scripts/fuzz.sh [BUILD_DIR]
#       Replays, once each, every input kept in the repository for every
#       target: the seed corpus fuzz/corpus/<target>/ and the past findings
#       fuzz/repro/<target>/. The same inputs on every run; this is what the
#       test run does.
#   scripts/fuzz.sh --search SECONDS [BUILD_DIR]
#       Looks for new inputs: every target for SECONDS, as many at once as the
#       machine has cores. A crashing input is written to fuzz/repro/<target>/;
#       fix the fault and commit the file. Run it before submitting a change to
#       a parser. --merge also adds the new inputs that reach new code to the
#       seed corpus.
#
# BUILD_DIR defaults to build/asan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

search=0 seconds=0 merge=0
while [ $# -gt 0 ]; do
  case "$1" in
    --search) search=1 seconds=${2:?--search needs a number of seconds}; shift 2 ;;
    --merge) merge=1; shift ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:-$root/build/asan}
jobs=${KEX_JOBS:-$(nproc)}

targets=()
for t in "$build"/fuzz/*/fuzz_*; do
  [ -x "$t" ] && [ -f "$t" ] && targets+=("$t")
done
if [ ${#targets[@]} = 0 ]; then
  echo "fuzz.sh: no fuzz targets in $build/fuzz (build the asan preset)" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# replay TARGET: every kept input of the target, once.
replay() {
  local target=$1 name inputs=()
  name=$(basename "$target")
  for dir in "$root/fuzz/corpus/$name" "$root/fuzz/repro/$name"; do
    [ -d "$dir" ] || continue
    while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$dir" -type f -print0 | sort -z)
  done
  if [ ${#inputs[@]} = 0 ]; then
    echo "fuzz: $name has no seed corpus (fuzz/corpus/$name)" >"$logs/$name.log"
    return 1
  fi
  if "$target" -timeout=30 -rss_limit_mb=2048 "${inputs[@]}" >"$logs/$name.log" 2>&1; then
    echo "fuzz: $name replayed ${#inputs[@]} inputs"
  else
    return 1
  fi
}

# search TARGET: new inputs for SECONDS.
search() {
  local target=$1 name work
  name=$(basename "$target")
  work=$logs/$name.work
  mkdir -p "$work" "$root/fuzz/repro/$name"
  local seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  if "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$root/fuzz/repro/$name/" "$work" "${seeds[@]}" \
    >"$logs/$name.log" 2>&1; then
    echo "fuzz: $name searched ${seconds}s, $(find "$work" -type f | wc -l) new inputs"
    if [ "$merge" = 1 ] && [ ${#seeds[@]} = 1 ]; then
      "$target" -merge=1 "${seeds[0]}" "$work" >>"$logs/$name.log" 2>&1
    fi
  else
    return 1
  fi
}

export -f replay search
export root logs seconds merge
mode=replay
[ "$search" = 1 ] && mode=search
failed=()
while IFS= read -r line; do
  case "$line" in
    FAILED\ *) failed+=("${line#FAILED }") ;;
    *) echo "$line" ;;
  esac
done < <(printf '%s\0' "${targets[@]}" |
  xargs -0 -n 1 -P "$jobs" bash -c '"$0" "$1" || echo "FAILED $(basename "$1")"' "$mode")

# Folders for findings that stayed empty are not kept.
[ "$search" = 1 ] && find "$root/fuzz/repro" -mindepth 1 -type d -empty -delete
for name in "${failed[@]}"; do
  echo "---- fuzz: $name failed:" >&2
  tail -n 60 "$logs/$name.log" >&2
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}" >&2
  [ "$search" = 1 ] && echo "fuzz: the crashing inputs are in fuzz/repro/<target>/" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, none failed"
