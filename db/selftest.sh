#!/bin/bash
# Checks the stand-in databases: creates a set, runs every stored procedure
# and the SQL texts the program sends, and compares the results.
#
#   db/selftest.sh                        SQLite, then PostgreSQL in a
#                                         throwaway cluster when the server
#                                         binaries are installed
#   db/selftest.sh sqlite
#   db/selftest.sh postgresql             throwaway cluster only
#   db/selftest.sh postgresql "host=... port=... user=..."
#                                         an existing cluster; its rirozir,
#                                         plant1, plant_2 and aspen databases
#                                         are replaced
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pgbin=${PGBIN:-/usr/lib/postgresql/15/bin}
work=$(mktemp -d /tmp/k47105-db-selftest.XXXXXX)
pgdata=
failures=0

cleanup() {
    if [ -n "$pgdata" ] && [ -f "$pgdata/postmaster.pid" ]; then
        as_postgres "$pgbin/pg_ctl" -D "$pgdata" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

as_postgres() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# --- backend adapters: call PROC name=value..., sql TEXT; both print col=value lines

# An untyped literal, which PostgreSQL fits to the parameter's type.
literal() {
    if [ "$1" = NULL ]; then
        echo NULL
    else
        printf "'%s'\n" "${1//\'/\'\'}"
    fi
}

sqlite_call() {
    local db=$1
    shift
    "$here/sqlite/call.sh" "$dir/$db.db" "$@" | sed 's/^ *//; s/ = /=/' | lower_names
}
sqlite_sql() {
    sqlite3 -bail -line "$dir/$1.db" "$2" | sed 's/^ *//; s/ = /=/' | lower_names
}

pg_call() {
    local db=$1 proc=$2 args=() arg
    shift 2
    for arg in "$@"; do
        args+=("${arg%%=*} => $(literal "${arg#*=}")")
    done
    local IFS=,
    pg_sql "$db" "SELECT * FROM $proc(${args[*]})"
}
pg_sql() {
    printf '%s\n' '\x on' "$2;" | psql -X -q -tA -F= -v ON_ERROR_STOP=1 -d "$conninfo dbname=${1,,}" | lower_names
}

# Column names compare without regard to case (PostgreSQL folds them).
lower_names() { sed 's/^\([^=]*\)=/\L\1=/'; }

# --- checks

fail() {
    echo "FAIL [$backend] $*" >&2
    failures=$((failures + 1))
}

# expect DESCRIPTION OUTPUT col=value...: every pair is a line of OUTPUT
expect() {
    local what=$1 out=$2 pair
    shift 2
    for pair in "$@"; do
        grep -qxF -- "$pair" <<<"$out" || fail "$what: no '$pair' in:"$'\n'"$out"
    done
}

# 2026-03-14 08:00:00 plus a number of seconds.
at() { date -u -d "@$(($(date -u -d '2026-03-14 08:00:00' +%s) + $1))" '+%F %T'; }

check_interval() {
    local s=$1 minutes=$2 start mid end later out
    start=$(at 0)
    mid=$(at $((minutes * 30)))
    end=$(at $((minutes * 60)))
    later=$(at $((minutes * 180)))
    local slot=("slotstarttime=$start" "slotendtime=$end") user=audituser=VIA_K47105

    call PLANT1 "WRITEDD$s" "date=$mid" varid=1001 value=7.5 textvalue=7.5 "$user" "${slot[@]}" status=1 >/dev/null
    out=$(call PLANT1 "SEEKFDD$s" "datestamp_1=$start" varid_2=1001 "${slot[@]}")
    expect "SEEKFDD$s after write" "$out" varid_5=1001 curvalue_3=7.5 textvalue_4=7.5 \
        "datestamp_out=$mid" status=1 forced=0 audituser=VIA_K47105

    call PLANT1 "SETFDD$s" "${slot[@]}" varid=1001 "$user" forced=1 >/dev/null
    # A second write at the slot start replaces the row and keeps its forced flag.
    call PLANT1 "WRITEDD$s" "date=$start" varid=1001 value=8.5 "textvalue=8.5 it's" "$user" "${slot[@]}" status=2 >/dev/null
    out=$(call PLANT1 "SEEKFDD$s" "datestamp_1=$start" varid_2=1001 "${slot[@]}")
    expect "SEEKFDD$s after rewrite" "$out" varid_5=1001 curvalue_3=8.5 "textvalue_4=8.5 it's" \
        "datestamp_out=$start" status=2 forced=1
    out=$(sql PLANT1 "SELECT count(*) AS n FROM DATADD$s WHERE VARID = 1001")
    expect "DATADD$s rows per slot" "$out" n=1

    call PLANT1 "WRITEDD$s" "date=$later" varid=1001 value=9.25 textvalue=9.25 "$user" \
        "slotstarttime=$later" "slotendtime=$(at $((minutes * 240)))" status=1 >/dev/null
    out=$(call PLANT1 "SEEKNEXTDD$s" varid_in=1001 "slotstart_in=2026-03-14 00:00:00" "slotend_in=2026-03-15 00:00:00" topnum_in=0)
    expect "SEEKNEXTDD$s first" "$out" varid_out=1001 "datestamp_out=$start" curvalue_out=8.5 status_out=2 forced_out=1 \
        audituser_out=VIA_K47105
    out=$(call PLANT1 "SEEKNEXTDD$s" varid_in=1001 "slotstart_in=2026-03-14 00:00:00" "slotend_in=2026-03-15 00:00:00" topnum_in=2)
    expect "SEEKNEXTDD$s second" "$out" varid_out=1001 "datestamp_out=$later" curvalue_out=9.25
    out=$(call PLANT1 "SEEKNEXTDD$s" varid_in=1001 "slotstart_in=$end" "slotend_in=$later" topnum_in=1)
    expect "SEEKNEXTDD$s empty window" "$out" varid_out= datestamp_out=
    out=$(call PLANT1 "SEEKFDD$s" "datestamp_1=$end" varid_2=1001 "slotstarttime=$end" "slotendtime=$later")
    expect "SEEKFDD$s empty slot" "$out" varid_5= curvalue_3=

    call PLANT1 "WRITEDD$s"_C "datestamp_1=$start" varid_2=1001 "comment_in=first; 'quoted'" "$user" "${slot[@]}" >/dev/null
    call PLANT1 "WRITEDD$s"_C "datestamp_1=$start" varid_2=1001 "comment_in=second; 'quoted'" "$user" "${slot[@]}" >/dev/null
    out=$(call PLANT1 "SEEKDD$s"_C varid_in=1001 "${slot[@]}")
    expect "SEEKDD${s}_C" "$out" "comment_out=second; 'quoted'" audituser=VIA_K47105
    call PLANT1 "DELETEDD$s"_C "slotstarttime=$start" varid_2=1001 "slotendtime=$end" "$user" >/dev/null
    out=$(call PLANT1 "SEEKDD$s"_C varid_in=1001 "${slot[@]}")
    expect "SEEKDD${s}_C after delete" "$out" comment_out= audituser=

    call PLANT1 "DELETEDD$s" "slotstarttime=$start" varid=1001 "$user" "slotendtime=$end" >/dev/null
    out=$(call PLANT1 "SEEKFDD$s" "datestamp_1=$start" varid_2=1001 "${slot[@]}")
    expect "SEEKFDD$s after delete" "$out" varid_5=
    out=$(sql PLANT1 "SELECT count(*) AS n FROM DATADD$s WHERE VARID = 1001")
    expect "DATADD$s rows after delete" "$out" n=1
}

check_daily() {
    local out user=audituser=VIA_K47105
    call PLANT1 writedtbl "date=2026-03-14 15:00:00" varid=5 value=1.25 textvalue=1.25 "$user" status=3 >/dev/null
    out=$(call PLANT1 seekddatevarid "datestamp_1=2026-03-14 00:00:00" varid_2=5)
    expect "seekddatevarid" "$out" varid_5=5 curvalue_3=1.25 textvalue_4=1.25 status=3 forced=0 audituser=VIA_K47105
    call PLANT1 SETFORCED "date=2026-03-14 00:00:00" varid=5 "$user" forced=1 >/dev/null
    call PLANT1 writedtbl "date=2026-03-14 00:00:00" varid=5 value=2.5 textvalue=2.5 "$user" status=4 >/dev/null
    out=$(call PLANT1 seekddatevarid "datestamp_1=2026-03-14 00:00:00" varid_2=5)
    expect "seekddatevarid after rewrite" "$out" varid_5=5 curvalue_3=2.5 status=4 forced=1
    out=$(call PLANT1 seekddatevarid "datestamp_1=2026-03-15 00:00:00" varid_2=5)
    expect "seekddatevarid other day" "$out" varid_5= forced=

    call PLANT1 WRITETBL_C "date=2026-03-14 00:00:00" varId=5 "comment_in=day; one" audittuser=VIA_K47105 >/dev/null
    call PLANT1 WRITETBL_C "date=2026-03-14 09:00:00" varId=5 "comment_in=day; two" audittuser=VIA_K47105 >/dev/null
    out=$(sql PLANT1 "SELECT COMMENTS AS c, AUDITUSER AS u, count(*) OVER () AS n FROM DATATBL_C WHERE VARID = 5")
    expect "WRITETBL_C" "$out" "c=day; two" u=VIA_K47105 n=1
    call PLANT1 deletecmts "date=2026-03-14 00:00:00" varId=5 "$user" >/dev/null
    out=$(sql PLANT1 "SELECT count(*) AS n FROM DATATBL_C")
    expect "deletecmts" "$out" n=0

    call PLANT1 deletedtbl "date=2026-03-14 00:00:00" varid=5 "$user" >/dev/null
    out=$(call PLANT1 seekddatevarid "datestamp_1=2026-03-14 00:00:00" varid_2=5)
    expect "deletedtbl" "$out" varid_5=
}

check_root() {
    local out
    out=$(call RIROZIR GETSERVERTIME)
    grep -qE '^date_out=[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' <<<"$out" ||
        fail "GETSERVERTIME: $out"
    local now server
    now=$(date +%s)
    server=$(date -d "${out#date_out=}" +%s)
    if [ $((now - server)) -gt 5 ] || [ $((server - now)) -gt 5 ]; then
        fail "GETSERVERTIME is off: $out"
    fi

    # The program's own SQL texts, as it sends them.
    local stmts=(
        "INSERT INTO Symbols (Symbol, AllowNumeric) VALUES ('<', 1), ('ND', 0)"
        "INSERT INTO zumtimezone_bias (zumtimezoneid, yearid, bias_standard, bias_daylight, start_standard, start_daylight) VALUES (2, 2026, 300, 240, '2026-11-01 02:00:00', '2026-03-08 02:00:00')"
        "INSERT INTO \"USER\" (USERNAME, Password, usertype) VALUES ('ADMIN', 'x', 'Super')"
        "INSERT INTO r7_server_run (AUDITUSER, AUDITTIMESTAMP, interface_id, FileName, LASTRUN, WorkStation, NetUser, IP, LOCALPATH) VALUES ('VIA_K47105', '2026-03-14 10:00:00', 7, 'PLANT1', '2026-03-14 09:00:00', 'ws', 'nu', '127.0.0.1', '/opt/k47105')"
        "INSERT INTO CALCQUEUE (status, vlist, datestart, dateend, facility, audituser) VALUES (0, '', '2026-03-14 00:00:00', '2026-03-14 09:00:00', 'PLANT1', 'VIA_K47105')"
        "INSERT INTO FILES (DIRNAME, FILENAME, AUDITUSER, AUDITTIMESTAMP) VALUES ('47105-1033-3.1.12', 'HELP.CHM', 'VIA_K47105', '2026-03-14 10:00:00')"
        "select filename, directory from facility order by lower(filename)"
        "Select upper(filename),name from Facility order by upper(filename)"
        "Select upper(filename),name from Facility where upper(filename) = 'PLANT1' order by upper(filename)"
        "Select audituser, audittimestamp, name,description,enabled,override_audituser,collector_dateadjust, collector_zumtimezoneid from r7_server where interface_id=7"
        "select bias_standard, bias_daylight , start_standard, start_daylight from zumtimezone_bias where zumtimezoneid = 2 and yearid=2026"
        "SELECT TIMEZONENAME FROM ZUMTIMEZONE WHERE  (ZUMTIMEZONEID = '2')"
        "select interface_id, name, lu_version from r7_server where lu_id=47105 order by lower(name)"
        "select lu_version from r7_server where interface_id=7"
        "Select Filename,lastrun from r7_server_run where interface_id = 7"
        "Select AUDITUSER,AUDITTIMESTAMP,interface_id,FileName,LASTRUN,WorkStation,NetUser,IP,LOCALPATH from r7_server_run where interface_id = 7 and filename='PLANT1'"
        "Select INTERFACE_ID, FILENAME, LASTRUN from r7_server_run where interface_id = 7 and filename='PLANT1'"
        "Select AUDITUSER, FILENAME, LASTRUN, WORKSTATION, NETUSER, IP, LOCALPATH from r7_server_run where interface_id = 7 and filename='PLANT1'"
        "select * from CALCQUEUE where ID=0"
        "SELECT * FROM FILES WHERE DIRNAME='47105-1033-3.1.12' AND FILENAME='HELP.CHM'"
        "Select lu_ID from R7_SERVER_LU where LU_ID = '47105' and LU_LOCALE_ID = '1033' and LU_Version = '3.1.12'"
        "insert into r7_Server_LU(LU_ID, LU_VERSION, LU_LOCALE_ID, QUICK_DESC, COLLECTOR_CONTEXT, COLLECTOR_TYPE, COLLECTOR_COM, BROWSER_IMPLEMENTED, CHM_FILE_ID, UD_REQ1, UD_REQ2, UD_REQ3, UD_REQ4, UD_REQ5, UD_CAPTION1, UD_CAPTION2, UD_CAPTION3, UD_CAPTION4, UD_CAPTION5, BROWSER_PLUGIN_FILE_ID, BROWSER_CHM_ARTICLE_ID, BROWSER_REQ1, BROWSER_REQ2, BROWSER_REQ3, BROWSER_REQ4, BROWSER_REQ5, BROWSER_CAPTION1, BROWSER_CAPTION2, BROWSER_CAPTION3, BROWSER_CAPTION4, BROWSER_CAPTION5, COLLECTOR_DATEADJUST_IMP, COLLECTOR_DATEADJUST_CAPTION) values ('47105', '3.1.12', '1033', 'Aspen LIMS', 'ctx', 'type', 'com', '-1', '1', '0', '-1', '0', '0', '0', 'Caption 1', null, null, null, null, '2', '12059', '0', '0', '0', '0', '0', null, null, null, null, null, -1, '')"
        "insert into r7_LU_F_LU(LU_ID, LU_VERSION, LU_LOCALE_ID, KEYVALUE, CURVALUE, KEY_DESC) values ('47105', '3.1.12', '1033', 'KEY', 'VALUE', 'Description')"
        "delete from r7_lu_f_lu where lu_id = '47105' and lu_locale_id = '1033' and lu_version = '3.1.12'"
        "delete from r7_server_lu where lu_id = '47105' and lu_locale_id = '1033' and lu_version = '3.1.12'"
        "delete from files where ID = '1'"
        "select * from \"USER\" WHERE USERNAME='ADMIN'"
        "SELECT * FROM Symbols"
    )
    local stmt
    for stmt in "${stmts[@]}"; do
        sql RIROZIR "$stmt" >/dev/null || fail "root SQL failed: $stmt"
    done
    out=$(sql RIROZIR "SELECT count(*) AS n FROM FILES")
    expect "FILES delete by quoted ID" "$out" n=0
    out=$(sql RIROZIR "SELECT ID AS id FROM CALCQUEUE")
    expect "CALCQUEUE ID" "$out" id=1
    out=$(sql RIROZIR "select * from \"USER\" WHERE USERNAME='ADMIN'")
    expect "USER" "$out" usertype=Super
}

check_facility_sql() {
    local stmts=(
        "INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, locid, SOURCE_CNN_APPROVAL, lims_loc, lims_test, allowsymbol, symbolrule1, symbolfactor1, R7_Interface_ID, R7_Enabled) VALUES (1001, 12, 'pH influent', 'H', 'pH', 2, 3, 1, 'INF', 'PH', -1, 2, 0.5, 7, -1)"
        "INSERT INTO LOCATION (LOCID, LOCATION, PARENTID) VALUES (1, 'Plant', NULL), (2, 'Laboratory', 1), (3, 'Influent', 2)"
        "INSERT INTO Settings (Setting, curvalue) VALUES ('LockDate', '2026-01-01 00:00:00')"
        "INSERT INTO DATADDH_I (DATESTAMP, VARID, AUDITUSER, AUDITTIMESTAMP, SAMPLE_NOTE) VALUES ('2026-03-14 10:00:00', 1001, 'VIA_K47105', '2026-03-14 10:00:00', 'note')"
        "select varid,varnum,name,vartype,units,decplaces,description,SOURCE_CNN_APPROVAL,lims_loc,lims_test,lims_ud1,lims_ud2,lims_ud3,allowsymbol,limit_to_list,list from vardesc where varid=1001"
        "select symbolrule1,symbolrule2,symbolrule3,symbolrule4,symbolrule5,symbolrule6,symbolrule7,symbolrule8,symbolrule9,symbolrule10,symbolfactor1,symbolfactor2,symbolfactor3,symbolfactor4,symbolfactor5,symbolfactor6,symbolfactor7,symbolfactor8,symbolfactor9,symbolfactor10 from vardesc where varid=1001"
        "select varnum,name,locid,vartype,units,decplaces,description,lims_loc,lims_test,lims_ud1,lims_ud2,lims_ud3 from vardesc where varid=1001"
        "Select curvalue from Settings Where Setting = 'LockDate'"
        "select * from DATATBL_I where varid=5 and datestamp='2026-03-14 00:00:00'"
    )
    local stmt out
    for stmt in "${stmts[@]}"; do
        sql PLANT1 "$stmt" >/dev/null || fail "facility SQL failed: $stmt"
    done
    out=$(sql PLANT1 "Select Varid from Vardesc where R7_Interface_ID = 7 and R7_Enabled = -1 order by varid")
    expect "linked variables" "$out" varid=1001
    out=$(sql PLANT1 "select count(id) from approvalini")
    grep -qE '=5$' <<<"$out" || fail "approvalini: $out"
    out=$(sql PLANT1 "Select LOCATION,LOCID,PARENTID FROM LOCATION WHERE LOCID=3")
    expect "LOCATION" "$out" location=Influent parentid=2
    out=$(sql PLANT1 "select * from DATADDH_I where varid=1001 and datestamp='2026-03-14 10:00:00'")
    expect "DATADDH_I" "$out" sample_note=note
    out=$(sql PLANT1 "$ainfo_query")
    expect "additional-info columns" "$out" name=SAMPLE_NOTE type=VARCHAR length=255 name=APPROVED_DATE length=50
    [ "$(grep -c '^name=' <<<"$out")" = 5 ] || fail "additional-info columns: $out"
}

check_lims() {
    sql ASPEN "INSERT INTO SAMPLES (\"LIMS#\", \"LAB#\", SAMPLEID, COLLECT_DATE, \"NOTE\") VALUES (1, 'L-1', 'INF', '2026-03-14 08:00:00', 'note 1')" >/dev/null
    sql ASPEN "INSERT INTO TESTS (\"LIMS#\", TESTID, REPORTEDRESULT, UNITS, FLAG, DATA_QUALIFIER, TESTCOMMENT, APPROVEDDATE) VALUES (1, 'PH', '7.2', 'pH', '<', NULL, 'tc', '2026-03-14 12:00:00'), (1, 'BOD', 'ND', 'mg/l', NULL, 'J', NULL, '2026-03-15 00:00:00'), (1, 'TSS', NULL, 'mg/l', NULL, NULL, NULL, '2026-03-14 13:00:00')" >/dev/null
    local out
    out=$(sql ASPEN "$lims_query")
    expect "LIMS query" "$out" loccode=INF acode=PH labnumber=L-1 "coldate=2026-03-14 08:00:00" units=pH result=7.2 \
        testcomment=tc "samplenote=note 1" "testflag=<"
    [ "$(grep -c '^loccode=' <<<"$out")" = 1 ] || fail "LIMS query window: $out"
}

run_checks() {
    check_root
    check_facility_sql
    check_interval 4 240
    check_interval H 60
    check_interval 3 30
    check_interval F 15
    check_interval 5 5
    check_interval 1 1
    check_daily
    check_lims
}

# The reader's type-2 query with the default LIMS_LOC, LIMS_TEST and test comments on.
lims_query_text="SELECT SAMPLES.SAMPLEID as LOCCode, TESTS.TESTID as ACode, TESTS.APPROVEDDATE as ApprovedDate, \"SAMPLES\".\"LAB#\" as LabNumber, SAMPLES.COLLECT_DATE as ColDate, TESTS.UNITS as Units, TESTS.REPORTEDRESULT as Result, TESTS.TESTCOMMENT as TESTCOMMENT, \"SAMPLES\".\"NOTE\" as SAMPLENOTE, TESTS.DATA_QUALIFIER as DataQualifier,  TESTS.FLAG as TESTFLAG, TESTS.APPROVEDDATE from SAMPLES,TESTS where \"SAMPLES\".\"LIMS#\"=\"TESTS\".\"LIMS#\" and TESTS.APPROVEDDATE >= '2026-03-14 00:00:00' and TESTS.APPROVEDDATE < '2026-03-15 00:00:00' and TESTS.REPORTEDRESULT is not null"

test_sqlite() {
    backend=sqlite
    dir=$work/sqlite
    call() { sqlite_call "$@"; }
    sql() { sqlite_sql "$@"; }
    "$here/create.sh" --collector 7 sqlite "$dir" PLANT1 "PLANT_2=South Plant" >/dev/null
    ainfo_query=$(sed -n '/^-- ainfo-sqlite-begin/,/^-- ainfo-sqlite-end/p' "$here/README.md" | sed '1d;$d')
    lims_query=$lims_query_text
    run_checks
    # A body may hold ';' inside strings; only a ';;' line separates statements.
    local out
    out=$(sql PLANT1 "SELECT count(*) AS n FROM zum_procedures")
    expect "procedure count" "$out" n=54
    out=$(sql RIROZIR "SELECT name FROM zum_procedures WHERE name = 'getservertime'")
    expect "procedure names ignore case" "$out" name=GETSERVERTIME
    echo "sqlite: checked"
}

test_postgresql() {
    backend=postgresql
    conninfo=${1:-}
    if [ -z "$conninfo" ]; then
        [ -x "$pgbin/initdb" ] || { echo "skip postgresql: no server binaries in $pgbin"; return; }
        pgdata=$work/pgdata
        mkdir -p "$work/sock"
        [ "$(id -u)" != 0 ] || chown postgres "$work" "$work/sock"
        as_postgres "$pgbin/initdb" -D "$pgdata" -A trust -U postgres >/dev/null
        as_postgres "$pgbin/pg_ctl" -D "$pgdata" -l "$work/pg.log" -w \
            -o "-p 55439 -k $work/sock -c listen_addresses=" start >/dev/null
        conninfo="host=$work/sock port=55439 user=postgres"
    fi
    call() { pg_call "$@"; }
    sql() { pg_sql "$@"; }
    "$here/create.sh" --replace --collector 7 postgresql "$conninfo" PLANT1 "PLANT_2=South Plant" >/dev/null
    ainfo_query=$(sed -n '/^-- ainfo-postgresql-begin/,/^-- ainfo-postgresql-end/p' "$here/README.md" | sed '1d;$d')
    # PostgreSQL folds unquoted names, so the reader's quoted table qualifiers
    # must be unquoted for it (see README).
    lims_query=$(sed 's/"SAMPLES"\./SAMPLES./g; s/"TESTS"\./TESTS./g' <<<"$lims_query_text")
    if pg_sql ASPEN "$lims_query_text" >/dev/null 2>&1; then
        fail "the quoted LIMS query unexpectedly runs; update the README"
    fi
    run_checks
    local out
    out=$(pg_sql PLANT1 "SELECT count(*) AS n FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public'")
    expect "function count" "$out" n=54
    echo "postgresql: checked"
}

case ${1:-all} in
    sqlite) test_sqlite ;;
    postgresql) test_postgresql "${2:-}" ;;
    all)
        test_sqlite
        test_postgresql
        ;;
    *) echo "usage: $0 [sqlite | postgresql [CONNINFO]]" >&2; exit 2 ;;
esac

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
