#!/usr/bin/env bash
# Registers the SQLite and PostgreSQL ODBC drivers with unixODBC under the
# names the project uses ("SQLite3", "PostgreSQL ANSI", "PostgreSQL Unicode"),
# when they are not registered yet. Needs root for the system-wide list;
# without it, prints what is missing and leaves the list alone.
set -euo pipefail
libdir=/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)/odbc

register() {  # name driver-file
  local name=$1 file=$2
  if odbcinst -q -d -n "$name" >/dev/null 2>&1; then return; fi
  if [ ! -f "$libdir/$file" ]; then
    echo "odbc-drivers: $libdir/$file is missing" >&2
    return 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "odbc-drivers: driver $name is not registered (run as root to register)" >&2
    return 0
  fi
  local tmpl
  tmpl=$(mktemp)
  printf '[%s]\nDescription=%s\nDriver=%s\nSetup=%s\n' "$name" "$name" "$libdir/$file" "$libdir/$file" >"$tmpl"
  odbcinst -i -d -f "$tmpl" >/dev/null
  rm -f "$tmpl"
  echo "odbc-drivers: registered $name"
}

register "SQLite3" libsqlite3odbc.so
register "PostgreSQL ANSI" psqlodbca.so
register "PostgreSQL Unicode" psqlodbcw.so
