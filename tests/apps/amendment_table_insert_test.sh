#!/bin/sh
# Records inserted through the amendments table's insertion mode by the
# host program: "edit ALIAS --amendment-table A --new --set KEY=V ... --set
# COLUMN=V ..." moves the record into the data of every operation of the
# demo amendment 8669100 whose column it changes, never into the layer; a
# new process reads the rows back through the table. A record that changes
# no operation is refused and nothing is written; columns that are neither
# the layer's fields nor operation data, and --where, are refused.
# Usage: amendment_table_insert_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/amendment-table-insert-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669100 --sums Сумма --new --set Раздел=9 --set Статья=1 \
  --set Сумма_opd_8669121=100 --set Сумма_opd_8669124=7 --set Сумма_opd_8669122=0) || fail "edit --new exited $?"
expect "^inserted into: 2 operation\(s\)$"
expect "^операция 8669121$"
expect "^операция 8669124$"
refuse "^операция 8669122$"

# Read back by a new process: the table shows the record from the
# operations' data; the layer's own rows do not have it.
out=$("$vantor" --db "$db" open Демо.Расходы --amendment-table 8669100 --sums Сумма) || fail "open exited $?"
expect "^9 +1 "
out=$("$vantor" --db "$db" open Демо.Расходы --where Раздел=9 2>&1)
refuse "^9 +1 "

# A record without a change: refused, nothing written.
out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669100 --sums Сумма --new --set Раздел=9 --set Статья=2 \
  --set Сумма_opd_8669121=0 2>&1)
[ $? -eq 1 ] || fail "an empty record was accepted"
expect "^vantor: Необходимо ввести во вставляемой записи хотя бы одно изменение суммы$"
out=$("$vantor" --db "$db" open Демо.Расходы --amendment-table 8669100 --sums Сумма) || fail "open exited $?"
refuse "^9 +2 "

# Hostile input: a computed column, an unknown one, a quote in a name.
for col in _op_sumСумма_8669121 Нет '"Сумма"'; do
  out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669100 --sums Сумма --new --set Раздел=9 \
    --set "$col=5" 2>&1)
  [ $? -eq 1 ] || fail "column $col was accepted"
  expect "не является полем слоя или колонкой данных операции таблицы поправок$"
done
out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669100 --new --where Раздел=1 --set Сумма_opd_8669121=1 2>&1)
[ $? -eq 2 ] || fail "--new took --where"
expect "goes with --set and --sums only"
echo PASS
