#!/usr/bin/env bash
# The libFuzzer targets of a sanitizer build (cmake --preset asan).
#
#   scripts/fuzz.sh [BUILD_DIR]
#       Replays, once each, every input kept in the repository for every
#       target: the seed corpus fuzz/corpus/<target>/ and the past findings
#       fuzz/repro/<target>/. The same inputs on every run; this is what the
#       test run does.
#   scripts/fuzz.sh --search SECONDS [BUILD_DIR]
#       Looks for new inputs: every target for SECONDS, KEX_JOBS at once (all
#       cores by default), each with inputs up to its length in fuzz/max_len.
#       A crashing input is written to fuzz/repro/<target>/; fix the fault and
#       commit the file. Run it before submitting a change to a parser. It
#       prints each target's coverage (libFuzzer's cov: edges, ft: features,
#       corp: inputs). --merge also makes the seed corpus its seeds named by
#       hand plus the fewest of its other inputs and the new ones that keep
#       all their coverage (libFuzzer's -merge=1), so that the replay stays
#       fast.
#   --target NAME (repeatable) runs only the named targets (fuzz_settings_file).
#
# BUILD_DIR defaults to build/asan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

search=0 seconds=0 merge=0 only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --search) search=1 seconds=${2:?--search needs a number of seconds}; shift 2 ;;
    --merge) merge=1; shift ;;
    --target) only+=("${2:?--target needs a target name}"); shift 2 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:-$root/build/asan}
jobs=${KEX_JOBS:-$(nproc)}

targets=()
for t in "$build"/fuzz/*/fuzz_*; do
  [ -x "$t" ] && [ -f "$t" ] || continue
  if [ ${#only[@]} -gt 0 ]; then
    case " ${only[*]} " in *" $(basename "$t") "*) ;; *) continue ;; esac
  fi
  targets+=("$t")
done
if [ ${#targets[@]} = 0 ]; then
  echo "fuzz.sh: no fuzz targets${only:+ named ${only[*]}} in $build/fuzz (build the asan preset)" >&2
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

# maxLen NAME: the target's input length cap of fuzz/max_len.
maxLen() {
  awk -v name="$1" '$1 == name { own = $2 } $1 == "default" { def = $2 }
    END { print (own != "" ? own : def != "" ? def : 4096) }' "$root/fuzz/max_len"
}

# coverage LOG [first]: the last (or first) coverage line libFuzzer wrote
# ("cov: ... ft: ... corp: ...").
coverage() {
  grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[a-zA-Z]*' "$1" |
    if [ "${2:-}" = first ]; then head -n 1; else tail -n 1; fi
}

# search TARGET: new inputs for SECONDS; with --merge, the corpus minimised.
search() {
  local target=$1 name work len
  name=$(basename "$target")
  work=$logs/$name.work
  len=$(maxLen "$name")
  mkdir -p "$work" "$root/fuzz/repro/$name" "$root/fuzz/corpus/$name"
  local corpus=$root/fuzz/corpus/$name
  if ! "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$len" \
    -print_final_stats=1 -artifact_prefix="$root/fuzz/repro/$name/" "$work" "$corpus" \
    >"$logs/$name.log" 2>&1; then
    return 1
  fi
  echo "fuzz: $name searched ${seconds}s (inputs up to $len bytes), $(find "$work" -type f | wc -l)" \
    "new inputs, from $(coverage "$logs/$name.log" first) to $(coverage "$logs/$name.log")"
  [ "$merge" = 1 ] || return 0
  # The seeds named by hand (a case a test reads, a past finding's kin) and
  # the fewest of the others and of the new inputs that keep all their
  # coverage, in place of the corpus; libFuzzer names what it keeps by its
  # content's SHA-1.
  local merged=$logs/$name.merged
  mkdir -p "$merged"
  find "$corpus" -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp -t "$merged" {} +
  "$target" -merge=1 -timeout=30 -rss_limit_mb=2048 -max_len="$len" "$merged" "$corpus" "$work" \
    >"$logs/$name.merge.log" 2>&1 || { cat "$logs/$name.merge.log" >>"$logs/$name.log"; return 1; }
  find "$corpus" -type f -delete
  find "$merged" -type f -exec mv -t "$corpus" {} +
  "$target" -runs=0 -rss_limit_mb=2048 -max_len="$len" "$corpus" >"$logs/$name.cov.log" 2>&1 ||
    { cat "$logs/$name.cov.log" >>"$logs/$name.log"; return 1; }
  echo "fuzz: $name corpus merged to $(find "$corpus" -type f | wc -l) inputs," \
    "$(coverage "$logs/$name.cov.log")"
}

export -f replay search maxLen coverage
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
