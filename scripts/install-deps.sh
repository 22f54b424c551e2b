#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the demo
# need. Non-interactive and idempotent: packages already present are skipped.
# Usage: scripts/install-deps.sh [--no-readers]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # data access: unixODBC, the SQLite and PostgreSQL drivers, a PostgreSQL 15 server
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc sqlite3 postgresql-15
  # user interface and printing
  qt6-base-dev libgl-dev libcups2-dev cups-client
  # a private CUPS scheduler for the printing tests (started by the tests themselves)
  cups-daemon
  # files, XML, crypto, network
  libxml2-dev libssl-dev libcurl4-openssl-dev libzip-dev
  # test readers of our own
  python3 python3-dbfread
  # time-zone rules: the ISO moment is tested under named local zones
  tzdata
)
# benchmark baselines: SheetJS runs on node; take Debian's only when there is none
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$here/odbc-drivers.sh"

if [ "${1:-}" != "--no-readers" ]; then
  shared=${KEX_SHARED:-"$here/../../shared"}
  if [ -x "$shared/tools/install-readers" ]; then
    "${sudo_cmd[@]}" bash "$shared/tools/install-readers"
  else
    echo "note: $shared/tools/install-readers not found; conformance tests will fail" >&2
  fi
fi
