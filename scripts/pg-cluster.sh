#!/usr/bin/env bash
# A private PostgreSQL 15 cluster on loopback for the tests.
#   scripts/pg-cluster.sh start DIR [PORT]   creates (once) and starts it, then
#                                            writes DIR/env: KEX_TEST_PG=<ODBC string>
#   scripts/pg-cluster.sh stop DIR           stops it
# The server refuses to run as root; as root it runs as the user "postgres".
set -euo pipefail
cmd=$1 dir=$2 port=${3:-54329}
bin=/usr/lib/postgresql/15/bin

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir"
  chmod 700 "$dir"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    pwfile=$(mktemp); printf '%s\n' "$pw" >"$pwfile"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$pwfile"
    as_owner "$bin/initdb" -D "$dir/data" -U kex --pwfile="$pwfile" -A scram-sha-256 \
      -E LATIN1 --locale=C >"$dir/initdb.log"
    rm -f "$pwfile"
    printf '%s' "$pw" >"$dir/password"
    chmod 600 "$dir/password"
  fi
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-h 127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=60" start >/dev/null
  pw=$(cat "$dir/password")
  export PGPASSWORD=$pw
  if ! psql -h 127.0.0.1 -p "$port" -U kex -d postgres -tAc "select 1 from pg_database where datname='kex'" | grep -q 1; then
    psql -h 127.0.0.1 -p "$port" -U kex -d postgres -qc "create database kex encoding 'LATIN1' template template0" >/dev/null
  fi
  echo "KEX_TEST_PG='Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=$port;Database=kex;Uid=kex;Pwd=$pw;'" >"$dir/env"
  ;;
stop)
  [ -f "$dir/data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null || true
  ;;
*) echo "usage: $0 start|stop DIR [PORT]" >&2; exit 2 ;;
esac
