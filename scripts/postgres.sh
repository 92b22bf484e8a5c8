#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests: its own folder, port and socket directory.
#   scripts/postgres.sh start DIR PORT   prints the connection settings to use
#   scripts/postgres.sh stop DIR
# initdb refuses to run as root, so the cluster belongs to the postgres user when we are root.
set -euo pipefail

action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    su postgres -s /bin/bash -c "$*"
  else
    bash -c "$*"
  fi
}

case "$action" in
start)
  port=$3
  rm -rf "$dir"
  mkdir -p "$dir/socket"
  if [[ $(id -u) -eq 0 ]]; then chown -R postgres:postgres "$dir"; fi
  as_owner "'$bin/initdb' -D '$dir/data' -U postgres -A trust --no-sync >'$dir/initdb.log' 2>&1"
  as_owner "'$bin/pg_ctl' -D '$dir/data' -l '$dir/server.log' -w -o \"-p $port -k $dir/socket -c listen_addresses='' -c fsync=off\" start >/dev/null"
  echo "host=$dir/socket port=$port user=postgres"
  ;;
stop)
  if [[ -d "$dir/data" ]]; then
    as_owner "'$bin/pg_ctl' -D '$dir/data' -m fast -w stop >/dev/null 2>&1" || true
  fi
  ;;
*)
  echo "usage: $0 start DIR PORT | stop DIR" >&2
  exit 2
  ;;
esac
