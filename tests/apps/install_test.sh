#!/usr/bin/env bash
# The installed programs, as a user gets them:
#   install_test.sh prefix BUILD   cmake --install into a fresh prefix, then
#                                  the demo on the installed afixcdl1 (as
#                                  scripts/demo.sh runs it) and the installed
#                                  kex finding its data in share/korvane
#   install_test.sh deb BUILD      cpack -G DEB, and the package's contents
set -euo pipefail
mode=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every installed file that a user needs, under a root ("" or ./usr).
expect_layout() {
  local listing=$1 root=$2
  for f in bin/afixcdl1 bin/kex bin/korvane-demo-db lib/libkex.so share/korvane/_sdtdata.dbf \
    share/man/man1/afixcdl1.1.gz share/man/man1/kex.1.gz; do
    grep -qx "$root$f" <<<"$listing" || fail "$root$f is not installed"
  done
}

case $mode in
prefix)
  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  expect_layout "$(cd "$prefix" && find . -type f | sed 's|^\./||')" ""
  # The programs find libkex through their own run path, not the build's.
  libs=$(ldd "$prefix/bin/afixcdl1")  # whole: see the manual pages' check below
  if grep -qF "$build" <<<"$libs"; then fail "afixcdl1 uses the build's libkex: $libs"; fi
  grep -qF "$prefix/bin/../lib/libkex.so" <<<"$libs" ||
    fail "afixcdl1 does not load the installed libkex: $libs"

  work=$scratch/work
  mkdir "$work"
  cd "$work"
  "$prefix/bin/korvane-demo-db" --if-missing --documents 40 korvane.db >/dev/null
  : >empty.conf
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u KORVANE_DEFAULTDATASOURCE -u KORVANE_DEFAULTUSER \
    -u KORVANE_DEFAULTPASSWORD KORVANE_CONF="$work/empty.conf" \
    "$prefix/bin/afixcdl1" --console </dev/null >out.txt 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "afixcdl1 exited with $status: $(cat out.txt)"
  last=$(tr '\r' '\n' <out.txt | grep -v '^$' | tail -n 1)
  [[ $last == *"Malos: "* ]] || fail "the run did not end with Malos: ($last)"
  [ -s malos5.xls ] || fail "no malos5.xls"

  # kex finds the data objects' metadata in share/korvane.
  out=$(KORVANE_CONF="$work/empty.conf" "$prefix/bin/kex" call sdtNew '"dgi_Emisor"' 2>&1) ||
    fail "kex could not make a data object: $out"
  [ "$out" = "(dgi_Emisor)" ] || fail "kex printed $out"
  # The manual pages are readable roff with the programs' options.
  # (Read whole, not piped into grep -q: under pipefail a writer cut off
  # by grep's early exit fails the check that matched.)
  grep -qF -- '\-\-dry\-run' <<<"$(zcat "$prefix/share/man/man1/afixcdl1.1.gz")" || fail "afixcdl1(1)"
  grep -q '^\.SH NAME' <<<"$(zcat "$prefix/share/man/man1/kex.1.gz")" || fail "kex(1)"
  ;;
deb)
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$scratch/cpack.log")"
  deb=$(ls "$scratch"/*.deb)
  expect_layout "$(dpkg-deb -c "$deb" | awk '{print $6}')" "./usr/"
  grep -q libsqliteodbc <<<"$(dpkg-deb -f "$deb" Depends)" || fail "no dependency on the SQLite driver"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo ok
