#!/usr/bin/env bash
# Builds the programs, makes a demo installation in a fresh home (SQLite stand-ins for Tidewell
# and the Aspen LIMS, filled with linked variables and a few days of laboratory results), imports
# those days and shows what the import wrote into Tidewell.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/packages.sh demo
export CCACHE_DIR=${CCACHE_DIR:-$root/.cache/ccache}

build="$root/build/plain"
echo "== building k47105 and k47105cli in $build (a few minutes the first time)"
buildlog=$(mktemp /tmp/k47105-build.XXXXXX.log)
# The tests are built by scripts/test.sh, which installs what they need.
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK47105_BUILD_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc)" --target k47105 k47105cli; } >"$buildlog" 2>&1; then
    tail -n 40 "$buildlog" >&2
    echo "The build failed; the whole output is in $buildlog" >&2
    exit 1
fi
rm -f "$buildlog"
cli="$build/src/k47105cli"
export K47105_DB_SCRIPTS="$root/db"

home=$(mktemp -d /tmp/k47105-demo.XXXXXX)
db="$home/db"

echo
echo "== demo installation"
"$cli" --home "$home" demo

# The demo's results were approved over the last four days, up to now.
from=$(date -d '4 days ago' '+%m-%d-%Y 00:00:00')
to=$(date '+%m-%d-%Y %H:%M:%S')
echo
echo "== import from $from to $to"
status=0
"$cli" --home "$home" import --from "$from" --to "$to" || status=$?

# One SELECT over every value table (or every comment or additional-info table with a suffix).
tables=(DATATBL DATADD4 DATADDH DATADD3 DATADDF DATADD5 DATADD1)
union_of() {
    local suffix=$1 columns=$2 sep="" t
    for t in "${tables[@]}"; do
        printf "%sSELECT '%s' AS tbl, %s FROM %s%s\n" "$sep" "$t$suffix" "$columns" "$t" "$suffix"
        sep="UNION ALL "
    done
}

show() {
    local facility=$1 file="$db/$1.db" info
    echo
    echo "== $facility: values (oldest first; the text value in brackets where it differs)"
    sqlite3 -header -column "$file" <<EOF
WITH v AS ($(union_of "" "DATESTAMP, VARID, CURVALUE, TEXTVALUE")),
shown AS (
    SELECT VARID, tbl, DATESTAMP,
           CASE WHEN TEXTVALUE IS NULL OR TEXTVALUE = printf('%g', CURVALUE) THEN printf('%g', CURVALUE)
                ELSE printf('%g', CURVALUE) || ' (' || TEXTVALUE || ')' END AS value
      FROM v)
SELECT DISTINCT d.varid AS id, d.name AS variable, s.tbl AS "table", d.units,
       count(*) OVER w AS n, group_concat(s.value, '  ') OVER w AS "values"
  FROM shown AS s JOIN vardesc AS d ON d.varid = s.VARID
WINDOW w AS (PARTITION BY d.varid ORDER BY s.DATESTAMP ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)
 ORDER BY d.varid;
EOF
    echo
    echo "== $facility: comments"
    sqlite3 -header -column "$file" <<EOF
WITH c AS ($(union_of "_C" "DATESTAMP, VARID, COMMENTS"))
SELECT c.VARID AS id, d.name AS variable, c.DATESTAMP AS slot, c.COMMENTS AS comment
  FROM c JOIN vardesc AS d ON d.varid = c.VARID ORDER BY c.VARID, c.DATESTAMP;
EOF
    echo
    info=$(sqlite3 "$file" "WITH i AS ($(union_of "_I" "VARID")) SELECT count(*) FROM i;")
    echo "== $facility: additional info ($info values have a row; here those with more than a lab number)"
    sqlite3 -header -column "$file" <<EOF
WITH i AS ($(union_of "_I" "DATESTAMP, VARID, SAMPLE_NOTE, TEST_COMMENT, DATA_QUALIFIER, LAB_NUMBER, APPROVED_DATE"))
SELECT i.VARID AS id, i.DATESTAMP AS slot,
       trim(ifnull('lab ' || i.LAB_NUMBER || '  ', '') || ifnull('qualifier ' || i.DATA_QUALIFIER || '  ', '') ||
            ifnull('note: ' || i.SAMPLE_NOTE || '  ', '') || ifnull('test comment: ' || i.TEST_COMMENT || '  ', '') ||
            ifnull('approved ' || i.APPROVED_DATE, '')) AS fields
  FROM i
 WHERE coalesce(i.SAMPLE_NOTE, i.TEST_COMMENT, i.DATA_QUALIFIER, i.APPROVED_DATE) IS NOT NULL
 ORDER BY i.VARID, i.DATESTAMP;
EOF
}

show PLANT1
show PLANT2

echo
echo "== home: $home (configuration k47105.xml, logs in log/, databases in db/)"
if [ "$status" != 0 ]; then
    echo "(the import ended with exit code $status)"
fi
cat <<EOF

== go on from here
The programs are in $build/src; 'sudo cmake --install $build' installs them into /usr/local
(README, "Installing"). With the demo installation:
  $cli --home $home config show
  $cli --home $home test-connection
  $cli --home $home import --from "$from" --to "$to" --test
  $cli --home $home import --from "$from" --to "$to"
EOF
exit "$status"
