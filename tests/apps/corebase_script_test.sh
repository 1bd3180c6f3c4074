#!/bin/sh
# A stored macro of the demo configuration uses the lists, maps and
# contextual constants of the script module CoreBase through run-script:
# the objects that its functions return as any value reach the script with
# their members.
# Usage: corebase_script_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/corebase-script-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"
out=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Списки' А=20 Б=30) || fail "macro exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^Количество = 3$"
expect "^Сумма = 51$"
expect "^Последнее = 30$"
expect "^Валюта = RUB$"
echo PASS
