#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and benchmarks, in a folder of its own, on 127.0.0.1.
#
#   pg-cluster.sh start DIR   creates DIR/data, starts the server on a free loopback port and prints
#                             the port; exit 77 (and a reason on stderr) when PostgreSQL is not installed
#   pg-cluster.sh restart DIR stops it at once and starts it again on the same port
#   pg-cluster.sh stop DIR    stops it (immediately) and removes DIR
#
# PostgreSQL refuses to run as root: under root the cluster belongs to the "postgres" system user
# (made by Debian's postgresql package) and the commands run through runuser. Connect as user "fk",
# no password (trust on the loopback socket only). Tests run without fsync (nothing outlives them);
# FK_PG_FSYNC=on keeps it, for benchmarks.
set -euo pipefail

action=${1:-}
dir=${2:-}
[ -n "$action" ] && [ -n "$dir" ] || { echo "usage: $0 start|restart|stop DIR" >&2; exit 2; }

bindir=${FK_PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for candidate in /usr/lib/postgresql/*/bin; do
    [ -x "$candidate/initdb" ] && bindir=$candidate
  done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "PostgreSQL server programs (initdb, pg_ctl) not found; install the postgresql package" >&2
  exit 77
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "running as root and there is no \"postgres\" user to own the cluster" >&2
    exit 77
  fi
  as_owner=(runuser -u postgres --)
fi

case "$action" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    chmod 700 "$dir"
    if ! "${as_owner[@]}" test -w "$dir"; then
      echo "$dir: the cluster's owner cannot reach this folder (make it under /tmp)" >&2
      exit 1
    fi
    "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U fk -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2; exit 1; }
    fsync="-c fsync=off"
    [ "${FK_PG_FSYNC:-off}" = on ] && fsync=""
    for attempt in 1 2 3 4 5; do
      port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
      if "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
           -o "-p $port -k $dir -c listen_addresses=127.0.0.1 $fsync -c max_connections=200" start >/dev/null 2>&1; then
        echo "$port"
        exit 0
      fi
    done
    cat "$dir/server.log" >&2 || true
    exit 1
    ;;
  restart)
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m immediate -w -t 30 restart >/dev/null 2>&1 || {
      cat "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|restart|stop DIR" >&2
    exit 2
    ;;
esac
