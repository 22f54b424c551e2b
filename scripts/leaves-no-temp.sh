#!/usr/bin/env bash
# Runs a command with TMPDIR set to a fresh folder and fails when the command
# fails or leaves anything there: a test or fuzz run cleans up after itself.
#   scripts/leaves-no-temp.sh COMMAND [ARG...]
set -uo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp "$@"
status=$?
[ "$status" = 0 ] || { echo "leaves-no-temp: '$*' failed ($status)" >&2; exit "$status"; }
left=$(cd "$tmp" && find . -mindepth 1 | head -n 20)
if [ -n "$left" ]; then
  echo "leaves-no-temp: '$*' left in the temporary folder:" >&2
  echo "$left" >&2
  exit 1
fi
echo "leaves-no-temp: nothing left by $1"
