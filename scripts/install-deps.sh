#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the demo
# need. Non-interactive and idempotent: packages already present are skipped.
# Usage: scripts/install-deps.sh [--no-readers]
#   --no-readers  leaves out the outside readers of the conformance tests
# The readers (tests/tools/sheetread drives them): LibreOffice Calc headless,
# Gnumeric, xlrd, openpyxl and dbfread from Debian; SheetJS and dbffile from
# npm, at fixed versions, into $KEX_READERS_DIR/node (default
# ${XDG_CACHE_HOME:-~/.cache}/kex-readers/node), never a global folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format
  # the manual pages, made from the programs' --help
  help2man
  libgtest-dev libgmock-dev libbenchmark-dev
  # data access: unixODBC, the SQLite and PostgreSQL drivers, a PostgreSQL 15 server
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc sqlite3 postgresql-15
  # the libpq floor of the repair benchmark, and libxlsxwriter, the report
  # benchmark's peer (benchmark-only code)
  libpq-dev libxlsxwriter-dev
  # user interface and printing
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libcups2-dev cups-client
  # Qt's own dialogs (file picker, print dialog) in Spanish: qtbase_es.qm of Qt 6
  qt6-translations-l10n
  # the components under a real X server: Xvfb, the openbox window manager,
  # xdotool for the keys, xwd/xprop/xwininfo for the screenshots and windows
  xvfb openbox xdotool x11-apps x11-utils
  # a private CUPS scheduler for the printing tests (started by the tests themselves)
  cups-daemon
  # files, XML, crypto, network
  libxml2-dev libxml2-utils libssl-dev libcurl4-openssl-dev libzip-dev
  # electronic invoicing: QR images; the openssl command makes the test
  # certificates, xmlsec1 verifies our signatures, zbarimg decodes our QR codes
  libqrencode-dev libpng-dev libjpeg62-turbo-dev openssl xmlsec1 zbar-tools
  # the conformance tests' reader script
  python3
  # time-zone rules: the ISO moment is tested under named local zones
  tzdata
  # mail: an SMTP server on loopback for the mail tests, and openssl for their certificates
  python3-aiosmtpd openssl
  # locale definitions: the regional separators are tested under locales compiled by the test
  locales
)
# xrtf2pdf's word processor (pdftotext checks what it wrote): Writer without the
# desktop parts, unless the full one is there already
dpkg-query -W -f='${Status}' libreoffice-writer 2>/dev/null | grep -q 'install ok installed' ||
  packages+=(libreoffice-writer-nogui)
packages+=(poppler-utils)
with_readers=1
[ "${1:-}" = "--no-readers" ] && with_readers=0
if [ "$with_readers" = 1 ]; then
  packages+=(gnumeric python3-xlrd python3-openpyxl python3-dbfread libreoffice-base-drivers)
  # the report pictures: LibreOffice prints the sheets to PDF, pdftoppm makes PNG pages
  packages+=(poppler-utils)
  # Calc without the desktop parts, unless the full one is there already
  dpkg-query -W -f='${Status}' libreoffice-calc 2>/dev/null | grep -q 'install ok installed' ||
    packages+=(libreoffice-calc-nogui)
fi
# SheetJS and dbffile (readers, benchmark baseline) run on node; Debian's only when there is none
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
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}"
fi

"$here/odbc-drivers.sh"

if [ "$with_readers" = 1 ]; then
  node_dir=${KEX_READERS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kex-readers}/node
  npm_wanted=(xlsx@0.18.5 dbffile@1.13.0)
  npm_missing=()
  for package in "${npm_wanted[@]}"; do
    name=${package%@*} version=${package##*@}
    grep -qs "\"version\": *\"$version\"" "$node_dir/node_modules/$name/package.json" ||
      npm_missing+=("$package")
  done
  if [ ${#npm_missing[@]} -gt 0 ]; then
    echo "installing into $node_dir: ${npm_missing[*]}"
    mkdir -p "$node_dir"
    [ -f "$node_dir/package.json" ] || echo '{ "name": "kex-readers", "private": true }' >"$node_dir/package.json"
    npm install --prefix "$node_dir" --no-audit --no-fund --save-exact --loglevel=error "${npm_missing[@]}"
  fi
  for reader in libreoffice gnumeric sheetjs xlrd openpyxl dbfread dbffile; do
    "$here/../tests/tools/sheetread" --check "$reader"
  done
fi
