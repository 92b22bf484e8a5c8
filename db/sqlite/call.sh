#!/bin/bash
# Runs a stored procedure of a stand-in SQLite database the way the program's
# SQLite backend does: the body's statements in order, in one transaction,
# with the inputs bound by name. The last SELECT prints the outputs.
#
#   db/sqlite/call.sh FILE.db PROCEDURE [name=value ...]
#
# A value is bound as a number when it looks like one, as NULL for the word
# NULL, and as text otherwise; names are folded to lower case.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 FILE.db PROCEDURE [name=value ...]" >&2
    exit 2
fi
db=$1
proc=$2
shift 2

sql_text() { printf "'%s'" "${1//\'/\'\'}"; }

body=$(sqlite3 "$db" "SELECT body FROM zum_procedures WHERE name = $(sql_text "$proc")")
if [ -z "$body" ]; then
    echo "$0: no procedure $proc in $db" >&2
    exit 1
fi

{
    for arg in "$@"; do
        name=${arg%%=*}
        value=${arg#*=}
        if [ "$value" = NULL ]; then
            literal=NULL
        elif [[ $value =~ ^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$ ]]; then
            literal=$value
        else
            literal=$(sql_text "$value")
        fi
        # The shell's dot-command reads a double-quoted argument with C escapes.
        literal=${literal//\\/\\\\}
        literal=${literal//\"/\\\"}
        printf '.parameter set :%s "%s"\n' "${name,,}" "$literal"
    done
    echo "BEGIN;"
    printf '%s\n' "$body" | sed 's/^[[:space:]]*;;[[:space:]]*$/;/'
    echo ";"
    echo "COMMIT;"
} | sqlite3 -bail -line "$db"
