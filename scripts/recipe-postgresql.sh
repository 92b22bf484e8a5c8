#!/usr/bin/env bash
# The README's recipe "Tidewell on PostgreSQL", run as written against a PostgreSQL cluster:
# a stand-in Tidewell (root, one facility, collector 1) is made in it, a fresh home is configured
# with `config set` only, and `test-connection` must reach Tidewell and the LIMS.
#
#   scripts/recipe-postgresql.sh PROGRAM_DIR "host=... port=... user=..."
#
# The connection defaults to K47105_TEST_PG; without one the recipe is skipped (exit 77).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:?usage: $0 PROGRAM_DIR [CONNINFO]}
conninfo=${2:-${K47105_TEST_PG:-}}
if [ -z "$conninfo" ]; then
    echo "no PostgreSQL cluster (K47105_TEST_PG): recipe skipped"
    exit 77
fi
host=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$conninfo")
port=$(sed -n 's/.*port=\([^ ]*\).*/\1/p' <<<"$conninfo")

work=$(mktemp -d /tmp/k47105-recipe.XXXXXX)
facility=RECIPE_PG
cleanup() {
    for database in rirozir "${facility,,}"; do
        psql "$conninfo dbname=postgres" -qc "DROP DATABASE IF EXISTS $database WITH (FORCE)" >/dev/null 2>&1 || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The password of the Tidewell schema users; the service gets the same (README, "The service's
# Tidewell password").
export K47105_TIDEWELL_PASSWORD=recipe-pw

# Stand-ins: Tidewell in the cluster, the LIMS in SQLite (a real LIMS has its own recipe).
"$root/db/create.sh" --replace --no-lims --collector 1 --login "VODAZU:$K47105_TIDEWELL_PASSWORD" \
    postgresql "$conninfo" "$facility" >/dev/null
"$root/db/create.sh" --replace sqlite "$work/lims" >/dev/null

# From here on: the recipe's commands.
home="$work/home"
mkdir -p "$home"
k() { "$bin/k47105cli" --home "$home" "$@"; }
k config set 'TIDEWELL\TIDEWELL_CONNECTION_DBTYPE' 3
k config set 'TIDEWELL\TIDEWELL_CONNECTION_PROVIDER' PostgreSQL
k config set 'TIDEWELL\TIDEWELL_CONNECTION_DATASOURCE' "$host${port:+:$port}"
k config set 'TIDEWELL\R7_SERVER_INTERFACE_ID' 1
k config set 'K47105\DB_CONN_DBMS_TYPE' 4
k config set 'K47105\DB_CONN_OLE_DB_PROVIDER' SQLite
k config set 'K47105\DB_CONN_SOURCE' "$work/lims"
k config set 'K47105\DB_CONN_NAME' ASPEN
k test-connection

# The service's first wake-up finds the facility of collector 1.
k service-run >/dev/null || true
grep -q "Scanning all facilities for variables that are linked to Collector" "$home"/log/*.log
echo "recipe Tidewell on PostgreSQL: configured and connected"
