#!/usr/bin/env bash
# layer_probes.sh BUILD_DIR PROBE HEADER [PROBE HEADER ...]
# Builds each probe target and passes only when every one fails to compile
# because its header cannot be found from that layer. A probe that compiles,
# or fails for another reason, fails the test and is named.
set -uo pipefail
build=$1; shift
failed=0
while [ $# -ge 2 ]; do
  probe=$1 header=$2; shift 2
  if out=$(cmake --build "$build" --target "$probe" 2>&1); then
    echo "FAIL $probe: $header compiled, so the layer reaches it"
    failed=1
  elif grep -Eq "${header//./\\.}.? (No such file or directory|file not found)" <<<"$out"; then
    echo "ok   $probe: $header not found"
  else
    echo "FAIL $probe: did not compile for another reason:"
    echo "$out" | tail -n 20
    failed=1
  fi
done
exit $failed
