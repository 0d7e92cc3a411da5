# Sourced: starts a throwaway PostgreSQL on loopback in a temporary folder, exports
# TEST_PG_HOST, TEST_PG_PORT and TEST_PG_USER, and stops it again when the shell exits.
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
PGDIR=$(mktemp -d /tmp/freight-pg.XXXXXX)
PGPORT=${TEST_PG_PORT:-$(( 20000 + RANDOM % 20000 ))}

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$PGDIR"

stop_pg() {
  as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGDIR"
}
trap stop_pg EXIT

as_pg "$PGBIN/initdb" -D "$PGDIR/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$PGDIR/initdb.log" 2>&1 \
  || { cat "$PGDIR/initdb.log"; exit 1; }
as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/server.log" -w \
  -o "-p $PGPORT -k $PGDIR -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=60 ${PG_EXTRA_OPTIONS:-}" start >/dev/null \
  || { cat "$PGDIR/server.log"; exit 1; }

export TEST_PG_HOST=127.0.0.1 TEST_PG_PORT=$PGPORT TEST_PG_USER=postgres
