#!/usr/bin/env bash
# Runs a command with a throw-away PostgreSQL server for the data-layer tests:
# a fresh cluster in a folder of its own, listening only on a Unix socket in
# that folder, stopped and removed when the command ends (also when it fails
# or is interrupted). The command finds it in ZQ_PG_CONNINFO.
#
#   scripts/with-postgres.sh ctest --output-on-failure
#
# ZQ_PG=off runs the command without a server (the tests then skip
# PostgreSQL); a ZQ_PG_CONNINFO already set is used as it is.
set -uo pipefail

if [ "${ZQ_PG:-}" = off ] || [ -n "${ZQ_PG_CONNINFO:-}" ]; then
  exec "$@"
fi

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "with-postgres: PostgreSQL is not installed (run scripts/setup.sh, or set ZQ_PG=off)" >&2
  exit 1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/zq-pg.XXXXXX")
chmod 755 "$dir"
# PostgreSQL refuses to run as root: then the server runs as the postgres
# user the package created.
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$dir"
  as_server=(runuser -u postgres --)
fi

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT TERM

if ! "${as_server[@]}" "$bin/initdb" -D "$dir/data" -A trust -U zq -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2
  exit 1
fi
if ! "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
     -o "-k $dir -c listen_addresses= -c fsync=off -c max_connections=200" start >/dev/null; then
  cat "$dir/server.log" >&2
  exit 1
fi

export ZQ_PG_CONNINFO="host=$dir user=zq dbname=postgres"
"$@"
exit $?
