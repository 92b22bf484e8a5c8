# The import through ODBC (psqlODBC) against the PostgreSQL set of scripts/bench.sh, in the same
# run, set against the native import. Sourced by scripts/bench.sh, whose variables and functions
# it uses (work, conninfo, socket, pg_port, facilities, cli, configure, run_import, ...).
#
# psqlODBC passes the database name as given, and the program names a facility's database by its
# upper-case key, so the ODBC run writes into copies named "BENCH01".. of the freshly filled
# bench01..: the same contents on the same server, and every value a new row for both imports.
# The home uses the SQL Server provider, whose ODBC driver name comes from the environment.

odbc_driver=${BENCH_ODBC_DRIVER:-PostgreSQL Unicode}

# odbc_prepare: copies of the facility databases and of the root, made before either import.
odbc_prepare() {
    local db
    for db in rirozir "${facilities[@],,}"; do
        psql -X -q -v ON_ERROR_STOP=1 -d "$conninfo dbname=postgres" \
            -c "CREATE DATABASE \"${db^^}\" OWNER \"VODAZU\" TEMPLATE \"$db\"" >/dev/null
    done
    configure "$work/home-odbc" 2 SQLNCLI "$socket" 0 # ODBC writes value by value
    "$cli" --home "$work/home-odbc" config set "TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS" \
        "Port=$pg_port;CommLog=0;Debug=0;" >/dev/null
}

# cpu_seconds NAME: user + system time of an import run by run_import.
cpu_seconds() { awk -F': ' '/(User|System) time \(seconds\)/ { s += $2 } END { print s }' "$work/$1.time"; }

# odbc_calls FROM TO: the ODBC calls an import of the window makes (unixODBC's trace).
odbc_calls() {
    local ini="$work/odbc-trace" trace="$work/odbc-trace/trace.log"
    mkdir -p "$ini"
    { cat /etc/odbcinst.ini; printf '[ODBC]\nTrace=Yes\nTraceFile=%s\n' "$trace"; } >"$ini/odbcinst.ini"
    rm -f "$trace"
    ODBCSYSINI=$ini K47105_ODBC_SQLSERVER_DRIVER=$odbc_driver \
        "$cli" --home "$work/home-odbc" import --from "$1" --to "$2" >"$work/odbc-trace.out" 2>&1
    grep -c 'Entry:' "$trace" || true
}

# odbc_import: the ODBC import of the whole window (ODBC writes value by value).
odbc_import() {
    echo "PostgreSQL through ODBC ($odbc_driver) $results results, value by value:" | tee -a "$work/summary"
    K47105_ODBC_SQLSERVER_DRIVER=$odbc_driver run_import odbc "$work/home-odbc" "$from" "$to"
}

# odbc_report: the ODBC import's figures beside the native value-by-value import's, as measured
# and set against the replays around each (which takes out a change of the machine's speed
# between the two), and the ODBC calls per value: a two-day import less a one-day one (both
# rewrite values the whole import wrote; what they share, the start and the catalogue, drops out).
odbc_report() {
    echo
    echo "== PostgreSQL through ODBC ($odbc_driver) against native, value by value"
    local one_calls one_values two_calls two_values
    one_calls=$(odbc_calls "$from" "$(window_date 1)")
    one_values=$(statistic "$work/odbc-trace.out" "# of Logical Write Transactions")
    two_calls=$(odbc_calls "$from" "$(window_date 2)")
    two_values=$(statistic "$work/odbc-trace.out" "# of Logical Write Transactions")
    awk -v nv="$values_pg_single" -v nw="$wall_pg_single" -v nc="$(cpu_seconds pg_single)" \
        -v ov="$values_odbc" -v ow="$wall_odbc" -v oc="$(cpu_seconds odbc)" \
        -v nreplay="${replay_around[pg_single]}" -v oreplay="${replay_around[odbc]}" \
        -v c1="$one_calls" -v v1="$one_values" -v c2="$two_calls" -v v2="$two_values" -v load="$(uptime | sed 's/.*load average: //')" 'BEGIN {
        nrate = nv / nw; orate = ov / ow; ncpu = 1e6 * nc / nv; ocpu = 1e6 * oc / ov
        against = (orate / oreplay) / (nrate / nreplay)
        printf "   native / ODBC       %.0f / %.0f values/s: ODBC at %.2fx native as measured, %.2fx against their replays (goal 0.90: %s)\n", nrate, orate, orate / nrate, against, (against >= 0.9 ? "reached" : "MISSED")
        printf "   client CPU a value  native %.0f us, ODBC %.0f us: %.2fx native (goal at most 1.3)\n", ncpu, ocpu, ocpu / ncpu
        if (v2 > v1) printf "   ODBC calls a value  %.1f (unixODBC trace: %d calls for %d values, %d for %d)\n", (c2 - c1) / (v2 - v1), c2, v2, c1, v1
        printf "   load average        %s\n", load
    }' | tee -a "$work/summary"
}
