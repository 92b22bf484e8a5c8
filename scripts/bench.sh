#!/usr/bin/env bash
# Import benchmark (see bench/README.md): 100,000 LIMS results over 5,000 linked variables in
# 10 facilities, imported once into a SQLite and once into a PostgreSQL stand-in Tidewell, with
# the PostgreSQL figure set against a pgbench replay of the statements the import sends per value.
# Not part of scripts/test.sh. Settings (environment):
#   BENCH_RESULTS (100000), BENCH_VARIABLES (5000), BENCH_FACILITIES (10), BENCH_PG_PORT (55447),
#   BENCH_REPLAY_VALUES (20000), BENCH_BATCH (500, the batched path's batch size), BENCH_SQLITE_DIR (a fresh folder in /dev/shm), BENCH_KEEP=1 keeps
#   the databases and outputs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

results=${BENCH_RESULTS:-100000}
variables=${BENCH_VARIABLES:-5000}
facility_count=${BENCH_FACILITIES:-10}
pg_port=${BENCH_PG_PORT:-55447}
replay_values=${BENCH_REPLAY_VALUES:-20000}
first_day=2025-06-02 # no daylight-saving change in the window, whatever the time zone
collector=1
target_ratio=0.90

if ((results % variables != 0 || variables % facility_count != 0)); then
    echo "bench.sh: BENCH_RESULTS must be a multiple of BENCH_VARIABLES, and that of BENCH_FACILITIES" >&2
    exit 2
fi
days=$((results / variables))
quarter_days=$(((days + 3) / 4))
variables_per_facility=$((variables / facility_count))

bash scripts/packages.sh
if [[ ! -x /usr/bin/time ]]; then
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO=sudo
    $SUDO apt-get install -y -qq --no-install-recommends time
fi
command -v pgbench >/dev/null || { echo "bench.sh: pgbench is missing (package postgresql-client)" >&2; exit 1; }

echo "== build (Release)"
export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK47105_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target k47105cli bench_import_dataset
cli="$build/src/k47105cli"
dataset="$build/bench/bench_import_dataset"

work=$(mktemp -d /tmp/k47105-bench.XXXXXX)
chmod 755 "$work" # the cluster runs as postgres when we are root
sqlite_dir=${BENCH_SQLITE_DIR:-}
[[ -n $sqlite_dir ]] || sqlite_dir=$(mktemp -d /dev/shm/k47105-bench.XXXXXX 2>/dev/null || mktemp -d /tmp/k47105-bench-sqlite.XXXXXX)
cleanup() {
    bash "$root/scripts/postgres.sh" stop "$work/pg"
    if [[ ${BENCH_KEEP:-0} == 1 ]]; then
        echo "kept: $work $sqlite_dir"
    else
        rm -rf "$work"
        [[ -n ${BENCH_SQLITE_DIR:-} ]] || rm -rf "$sqlite_dir"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

facilities=()
for ((f = 1; f <= facility_count; ++f)); do facilities+=("$(printf 'BENCH%02d' "$f")"); done

# MM-dd-yyyy HH:mm:ss of first_day plus $1 days.
window_date() { date -d "$first_day + $1 days" '+%m-%d-%Y 00:00:00'; }
from=$(window_date 0)
to=$(window_date "$days")

echo
echo "== machine: $(nproc) cores, load average$(uptime | sed 's/.*load average//')"
load=$(cut -d' ' -f1 /proc/loadavg)
if awk -v l="$load" 'BEGIN { exit !(l > 0.5) }'; then
    echo "   (other work is running: figures will be lower than on a quiet machine)"
fi

echo
echo "== LIMS (SQLite, shared by both targets)"
mkdir -p "$work/lims"
sqlite3 -bail "$work/lims/ASPEN.db" <db/sqlite/lims.sql
"$dataset" lims "$work/lims/ASPEN.db" "$variables" "$days" "$first_day" "${facilities[@]}"

# configure HOME TYPE PROVIDER DATASOURCE BATCH: a home whose import reads the shared LIMS and
# writes in batches of BATCH values (0: value by value).
configure() {
    local home=$1 key value
    mkdir -p "$home"
    local settings=(
        "TARGET\\WRITEBATCH\\SIZE" "$5"
        "TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE" "$2"
        "TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER" "$3"
        "TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE" "$4"
        "TIDEWELL\\R7_SERVER_INTERFACE_ID" "$collector"
        "K47105\\DB_CONN_DBMS_TYPE" 4
        "K47105\\DB_CONN_OLE_DB_PROVIDER" SQLite
        "K47105\\DB_CONN_SOURCE" "$work/lims"
        "K47105\\DB_CONN_NAME" ASPEN
    )
    while ((${#settings[@]})); do
        key=${settings[0]} value=${settings[1]}
        settings=("${settings[@]:2}")
        "$cli" --home "$home" config set "$key" "$value" >/dev/null
    done
}

# A figure of the session statistics block.
statistic() { awk -F'\t' -v label="$2" 'index($0, label) { v = $2 } END { print v }' "$1"; }
# Wall-clock seconds and peak RSS (MiB) from /usr/bin/time -v.
wall_seconds() {
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }' "$1"
}
peak_mib() { awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# run_import NAME HOME FROM TO [ARGS...]: runs one import under /usr/bin/time, prints its figures
# and leaves them in the variables values_NAME, wall_NAME, rss_NAME.
run_import() {
    local name=$1 home=$2 from=$3 to=$4
    shift 4
    local out="$work/$name.out" timing="$work/$name.time" status=0
    /usr/bin/time -v -o "$timing" "$cli" --home "$home" import --from "$from" --to "$to" "$@" >"$out" 2>"$work/$name.err" || status=$?
    if ((status != 0)); then
        echo "bench.sh: import $name ended with exit code $status" >&2
        tail -20 "$out" "$work/$name.err" >&2
        exit 1
    fi
    local values wall records read_rate elapsed rss cpu
    values=$(statistic "$out" "# of Logical Write Transactions")
    records=$(statistic "$out" "# Read Total Records")
    read_rate=$(statistic "$out" "# Read Records per Second")
    elapsed=$(statistic "$out" "# Seconds Elapsed")
    wall=$(wall_seconds "$timing")
    rss=$(peak_mib "$timing")
    cpu=$(awk -F': ' '/(User|System) time \(seconds\)/ { s += $2 } END { print s }' "$timing")
    printf -v "values_$name" '%s' "$values"
    printf -v "wall_$name" '%s' "$wall"
    printf -v "rss_$name" '%s' "$rss"
    # Reading is timed by the import itself; the rest of the run is matching and writing. The
    # statistics count the one shared read again for every facility, at its cost: one read's
    # seconds are the statistics' reading time over the facilities.
    awk -v v="$values" -v w="$wall" -v r="$records" -v rr="$read_rate" -v e="$elapsed" -v m="$rss" -v c="$cpu" -v f="$facility_count" 'BEGIN {
        rs = rr > 0 ? r / rr / f : 0
        startup = w > e ? w - e : 0 # the elapsed time of the statistics is in whole seconds
        printf "   values written      %d in %.1f s wall: %.0f values/s\n", v, w, v / w
        printf "   records read        %d once, counted for each of %d facilities: %.0f records/s while reading (%.1f s)\n", r / f, f, rr, rs
        printf "   time split          start-up and catalogue %.1f s, reading %.1f s, matching and writing %.1f s\n", startup, rs, e - rs
        if (e - rs > 0) printf "   writing alone       %.0f values/s\n", v / (e - rs)
        printf "   CPU of the import   %.1f s, %.0f %% of the wall time, %.1f us per value\n", c, 100 * c / w, (v > 0 ? 1e6 * c / v : 0)
        printf "   peak memory         %.1f MiB\n", m
    }' | tee -a "$work/summary"
}

# Both ways of writing, each into a target made afresh: value by value, then in batches.
paths=(single batched)
declare -A batch_of=([single]=0 [batched]=${BENCH_BATCH:-500})

echo
echo "== SQLite target in $sqlite_dir: $results results, $variables variables, $facility_count facilities"
: >"$work/summary"
for path in "${paths[@]}"; do
    bash db/create.sh --replace --collector "$collector" --no-lims sqlite "$sqlite_dir/db" "${facilities[@]}" >/dev/null
    "$dataset" tidewell 4 "$sqlite_dir/db" "$variables" "${facilities[@]}"
    configure "$work/home-sqlite-$path" 4 SQLite "$sqlite_dir/db" "${batch_of[$path]}"
    echo "SQLite $results results, $path (batch ${batch_of[$path]}):" | tee -a "$work/summary"
    run_import "sqlite_$path" "$work/home-sqlite-$path" "$from" "$to"
done

echo
echo "== PostgreSQL target (private cluster, port $pg_port)"
conninfo=$(bash scripts/postgres.sh start "$work/pg" "$pg_port")
socket="$work/pg/socket"
# make_pg_set: the facilities made afresh on the cluster and filled.
make_pg_set() {
    bash db/create.sh --replace --collector "$collector" --no-lims --login VODAZU postgresql "$conninfo" "${facilities[@]}" >/dev/null
    "$dataset" tidewell 3 "$socket:$pg_port" "$variables" "${facilities[@]}"
}
make_pg_set
for path in "${paths[@]}"; do
    configure "$work/home-pg-$path" 3 PostgreSQL "$socket:$pg_port" "${batch_of[$path]}"
done
source bench/odbc.sh
odbc_prepare

# replay NAME: values/s of pgbench sending what the import sends per value, into the first
# facility, in the mix of the import's variables (per 10 tests 5 hourly, 2 daily, 3 quarter-hourly).
replay() {
    local out="$work/replay-$1.out"
    pgbench -h "$socket" -p "$pg_port" -U VODAZU -n -M prepared -c 1 -t "$replay_values" \
        -D varids="$variables_per_facility" \
        -f bench/replay/hourly.sql@5 -f bench/replay/daily.sql@2 -f bench/replay/quarter.sql@3 \
        "${facilities[0],,}" >"$out" 2>&1 || { cat "$out" >&2; exit 1; }
    awk '/^tps = .*without initial connection time/ { print $3 }' "$out"
}

# The PostgreSQL imports, each followed by a replay on the same server: value by value, the same
# through ODBC, then in batches into a set made afresh. Each import is set against the replays
# just before and just after it, so a change of the machine's speed during the run shows, and
# counts less, than against one replay for all.
pg_runs=(pg_single odbc pg_batched)
declare -A replay_of=([before]=$(replay before)) label_of=([pg_single]=single [odbc]=ODBC [pg_batched]=batched)
replay_points=(before)
for run in "${pg_runs[@]}"; do
    if [[ $run == odbc ]]; then
        odbc_import
    else
        path=${run#pg_}
        [[ $path == single ]] || make_pg_set
        echo "PostgreSQL $results results, $path (batch ${batch_of[$path]}):" | tee -a "$work/summary"
        run_import "$run" "$work/home-pg-$path" "$from" "$to"
    fi
    replay_of[after_$run]=$(replay "after_$run")
    replay_points+=("after_$run")
done

# The replay an import is set against: the mean of the two around it; and whether those two
# differ by more than 30 % (the load changed).
declare -A replay_around replay_drifted
previous=before
for run in "${pg_runs[@]}"; do
    read -r "replay_around[$run]" "replay_drifted[$run]" < <(awk -v a="${replay_of[$previous]}" -v b="${replay_of[after_$run]}" \
        'BEGIN { printf "%.1f %d\n", (a + b) / 2, (a > 1.3 * b || b > 1.3 * a) }')
    previous=after_$run
done

echo
echo "== replay: pgbench -M prepared -c 1, $replay_values values into ${facilities[0],,}, around each import"
{
    replays=()
    for point in "${replay_points[@]}"; do
        replays+=("$(printf '%.0f' "${replay_of[$point]}")")
    done
    printf "   replay              values/s %s (before and after each import in turn; probe, seek, write per value)\n" \
        "$(IFS=/; echo "${replays[*]}")"
    for run in "${pg_runs[@]}"; do
        values_var="values_$run" wall_var="wall_$run"
        replay_rate=${replay_around[$run]}
        import_rate=$(awk -v v="${!values_var}" -v w="${!wall_var}" 'BEGIN { printf "%.1f", v / w }')
        import_ratio=$(ratio "$import_rate" "$replay_rate")
        verdict=$(awk -v r="$import_ratio" -v t="$target_ratio" 'BEGIN { print (r >= t ? "reached" : "MISSED") }')
        [[ $run == odbc ]] && verdict="set against native below" || verdict="target $target_ratio: $verdict"
        printf "   import / replay     %s: %s against %.0f values/s (%s)\n" "${label_of[$run]}" "$import_ratio" "$replay_rate" "$verdict"
        if ((replay_drifted[$run])); then
            echo "   (the replay changed by more than 30 % around this import: the load changed, run again when quiet)"
        fi
    done
} | tee -a "$work/summary"

odbc_report

echo
echo "== memory against values written (PostgreSQL; these runs replace values already written)"
# Every fourth variable over the whole window: the same records read, a quarter of the values.
selection=()
for key in "${facilities[@]}"; do
    for ((v = 1; v <= variables_per_facility; v += 4)); do selection+=("$key~$v"); done
done
echo "Quarter of the variables, whole window:" >>"$work/summary"
run_import pg_quarter_variables "$work/home-pg-batched" "$from" "$to" --variables "$(IFS=,; echo "${selection[*]}")"
# A quarter of the days: a quarter of the records read and of the values.
echo "Quarter of the days:" >>"$work/summary"
run_import pg_quarter_days "$work/home-pg-batched" "$from" "$(window_date "$quarter_days")"
awk -v a="$rss_pg_batched" -v q="$rss_pg_quarter_variables" -v d="$rss_pg_quarter_days" \
    -v va="$values_pg_batched" -v vq="$values_pg_quarter_variables" -v vd="$values_pg_quarter_days" 'BEGIN {
    printf "   peak memory         %d values: %.1f MiB; %d values, same records: %.1f MiB (%+.1f MiB); %d values, a quarter of the records: %.1f MiB\n", va, a, vq, q, a - q, vd, d
    flat = (a - q) <= 0.1 * q
    printf "   memory per value    %s\n", flat ? "flat (within 10 % for four times the values)" : "GROWS with the values written"
}' | tee -a "$work/summary"

echo
echo "== load average at the end$(uptime | sed 's/.*load average//')"
mkdir -p "$build/bench"
cp "$work/summary" "$build/bench/import-bench.txt"
echo "Figures saved in $build/bench/import-bench.txt"
