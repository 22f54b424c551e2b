#!/usr/bin/env bash
# The demo on a fresh Debian 12 machine: installs what is missing, builds the
# program (release preset), creates the demo database korvane.db in the
# working folder when there is none (or it holds no tables), and runs
# afixcdl1 on it: in the terminal when there is no display (or with
# --console), in its window otherwise. The run ends with "Malos: " and the
# count, and leaves malos5.xls in the working folder.
#   KORVANE_DEMO_DOCUMENTS=N   size of a new demo database (default 400)
# Other arguments go to afixcdl1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(pwd)

"$root/scripts/install-deps.sh" --no-readers

(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target afixcdl1 korvane-demo-db)
bin="$root/build/release"

# A korvane.db that holds the tables is kept; a missing one, or the empty
# file a run of afixcdl1 on no database leaves, gets the demo tables.
if [ -z "${KORVANE_DEFAULTDATASOURCE:-}" ]; then
  "$bin/data/korvane-demo-db" --if-missing --documents "${KORVANE_DEMO_DOCUMENTS:-400}" \
    "$work/korvane.db"
fi

args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then args=(--console "${args[@]}"); fi
cd "$work"
exec "$bin/apps/afixcdl1/afixcdl1" "${args[@]}"
