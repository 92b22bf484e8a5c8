#!/bin/bash
# Creates a stand-in database set: the Tidewell root (RIROZIR), one Tidewell
# database per facility, and an Aspen LIMS source database.
#
#   db/create.sh [options] sqlite DIR FACILITY...
#   db/create.sh [options] postgresql "host=... port=... [user=...]" FACILITY...
#
# FACILITY is a facility key, optionally with a display name: PLANT1 or
# "PLANT1=North Plant". Databases are named by their catalog: RIROZIR, the
# facility key in upper case, the LIMS name; SQLite files DIR/<catalog>.db,
# PostgreSQL databases <catalog> in lower case (rirozir, plant1, aspen).
#
# Options:
#   --lims NAME         name of the LIMS database (default ASPEN)
#   --no-lims           create no LIMS database
#   --collector ID      also add collector ID (product 47105) to r7_server
#   --login ROLE[:PW]   PostgreSQL: create login ROLE (with password PW) if
#                       missing and make it the owner of every database and
#                       object created
#   --replace           drop or overwrite databases that already exist
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
product=47105

usage() {
    sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}
fail() {
    echo "create.sh: $*" >&2
    exit 1
}

lims=ASPEN
collector=
login=
password=
replace=0
while [ $# -gt 0 ]; do
    case $1 in
        --lims) lims=${2:?}; shift 2 ;;
        --no-lims) lims=; shift ;;
        --collector) collector=${2:?}; shift 2 ;;
        --login)
            login=${2%%:*}
            [[ $2 == *:* ]] && password=${2#*:}
            shift 2 ;;
        --replace) replace=1; shift ;;
        -h|--help) usage ;;
        --*) fail "unknown option $1" ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || usage
backend=$1
target=$2
shift 2

[ -z "$collector" ] || [[ $collector =~ ^[0-9]+$ ]] || fail "collector ID must be a number: $collector"
[ -z "$lims" ] || [[ $lims =~ ^[A-Za-z0-9_.-]+$ ]] || fail "bad LIMS name: $lims"

# Parallel arrays: the facility key as given, its display name, its catalog.
keys=()
names=()
catalogs=()
for arg in "$@"; do
    key=${arg%%=*}
    key=$(echo "$key" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
    name=$key
    [[ $arg == *=* ]] && name=${arg#*=}
    [[ $key =~ ^[A-Za-z0-9_.-]+$ ]] || fail "bad facility key: '$key'"
    catalog=${key^^}
    [ "$catalog" != RIROZIR ] || fail "RIROZIR is the root catalog, not a facility"
    for c in "${catalogs[@]}"; do
        [ "$c" != "$catalog" ] || fail "facility $catalog given twice"
    done
    keys+=("$key")
    names+=("$name")
    catalogs+=("$catalog")
done

sql_text() { printf "'%s'" "${1//\'/\'\'}"; }

# Rows the root gets besides its schema; $1 = data source of the facilities.
root_rows() {
    local i
    for i in "${!keys[@]}"; do
        echo "INSERT INTO Facility (filename, name, directory) VALUES ($(sql_text "${keys[i]}"), $(sql_text "${names[i]}"), $(sql_text "$1"));"
    done
    if [ -n "$collector" ]; then
        echo "INSERT INTO r7_server (interface_id, lu_id, lu_version, name, description, enabled, collector_zumtimezoneid)" \
             "VALUES ($collector, $product, NULL, 'K47105 collector $collector', 'Aspen LIMS import', -1, 1);"
    fi
}

create_sqlite() {
    local dir=$1 file db
    command -v sqlite3 >/dev/null || fail "sqlite3 is not installed"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    local all=(RIROZIR "${catalogs[@]}")
    [ -z "$lims" ] || all+=("$lims")
    for db in "${all[@]}"; do
        file=$dir/$db.db
        if [ -e "$file" ]; then
            [ $replace = 1 ] || fail "$file exists (use --replace)"
            rm -f "$file" "$file-journal" "$file-wal" "$file-shm"
        fi
    done
    sqlite3 -bail "$dir/RIROZIR.db" < "$here/sqlite/root.sql"
    root_rows "$dir" | sqlite3 -bail "$dir/RIROZIR.db"
    for db in "${catalogs[@]}"; do
        sqlite3 -bail "$dir/$db.db" < "$here/sqlite/facility.sql"
    done
    [ -z "$lims" ] || sqlite3 -bail "$dir/$lims.db" < "$here/sqlite/lims.sql"
    echo "created in $dir: ${all[*]/%/.db}"
}

create_postgresql() {
    local conninfo=$1 db
    command -v psql >/dev/null || fail "psql is not installed"
    [[ $conninfo != *://* ]] || fail "give the connection as key=value pairs, not a URI"
    psql_on() {
        local on=$1
        shift
        psql -X -q -v ON_ERROR_STOP=1 -v login="$login" -d "$conninfo dbname=$on" "$@"
    }
    # Data source of the facilities as the program writes it: host[:port].
    local host port source
    host=$(sed -n 's/.*\bhost=\([^ ]*\).*/\1/p' <<<"$conninfo")
    port=$(sed -n 's/.*\bport=\([^ ]*\).*/\1/p' <<<"$conninfo")
    source=${host:-localhost}${port:+:$port}

    # PostgreSQL databases are named by the catalog in lower case.
    local root=rirozir facilities=("${catalogs[@],,}") source_db=${lims,,}
    local all=("$root" "${facilities[@]}")
    [ -z "$source_db" ] || all+=("$source_db")
    if [ -n "$login" ]; then
        psql_on postgres -v password="$password" <<'EOF'
SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'login') AS missing \gset
\if :missing
CREATE ROLE :"login" LOGIN;
\endif
SELECT :'password' <> '' AS haspw \gset
\if :haspw
ALTER ROLE :"login" PASSWORD :'password';
\endif
EOF
    fi
    for db in "${all[@]}"; do
        if [ "$(psql_on postgres -tA -v db="$db" <<<"SELECT count(*) FROM pg_database WHERE datname = :'db';")" != 0 ]; then
            [ $replace = 1 ] || fail "database $db exists (use --replace)"
            psql_on postgres -v db="$db" <<<'DROP DATABASE :"db" WITH (FORCE);'
        fi
        if [ -n "$login" ]; then
            psql_on postgres -v db="$db" <<<'CREATE DATABASE :"db" OWNER :"login" ENCODING '"'UTF8'"' TEMPLATE template0;'
        else
            psql_on postgres -v db="$db" <<<'CREATE DATABASE :"db" ENCODING '"'UTF8'"' TEMPLATE template0;'
        fi
    done
    # Objects are created as the login role when one is given.
    as_owner() {
        [ -z "$login" ] || echo 'SET ROLE :"login";'
        cat "$@"
    }
    { as_owner "$here/postgresql/root.sql"; root_rows "$source"; } | psql_on "$root"
    for db in "${facilities[@]}"; do
        as_owner "$here/postgresql/facility.sql" | psql_on "$db"
    done
    [ -z "$source_db" ] || as_owner "$here/postgresql/lims.sql" | psql_on "$source_db"
    echo "created databases: ${all[*]}"
}

case $backend in
    sqlite) create_sqlite "$target" ;;
    postgresql) create_postgresql "$target" ;;
    *) fail "backend must be sqlite or postgresql, not $backend" ;;
esac
