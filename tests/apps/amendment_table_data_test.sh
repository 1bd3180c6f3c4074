#!/bin/sh
# The data of the amendments table through the host program: "open ALIAS
# --amendment-table A" lays the operations' data of the demo amendment
# 8669010 into "Демо.Расходы" and prints the running sums; "edit ALIAS
# --amendment-table A --where F=V --set COLUMN=V" writes an operation data
# column, the table's save puts the value into the operation's data, and a
# new process reads it back from the database; an empty value removes it
# again. Columns that are no operation data and wrong options are refused.
# Usage: amendment_table_data_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/amendment-table-data-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# A money change of the first request and a percentage after it, saved and
# read back by new processes: 1000 + 100 = 1100, then 110 % of it.
out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669010 --sums Сумма --where Раздел=1 --where Статья=1 \
  --set Сумма_opd_8669031=100 --set Сумма_opd_8669032=110) || fail "edit --amendment-table exited $?"
expect "^saved rows: 1$"
out=$("$vantor" --db "$db" open Демо.Расходы --amendment-table 8669010 --sums Сумма) ||
  fail "open --amendment-table exited $?"
expect "^layer: Демо\.Расходы \(amendments table of 8669010\)$"
expect "^Раздел +Статья +Сумма +.* Сумма_opd_8669031 +Сумма_opd_8669032 +_op_sumСумма_8669032 +_oper_titleСумма_8669021 +Сумма_opd_8669033 +_op_sumСумма_8669033$"
# Net change of the request, its data, its end sum; the second request's.
expect "^1 +1 +1 000\.00 +1 100\.00 +1 200\.00 +210\.00 +100\.00 +110\.00 +1 210\.00 +0\.00 +1 210\.00$"
expect "^1 +2 +500\.00 +550\.00 +600\.00 +0\.00 +500\.00 +0\.00 +500\.00$"
expect "^rows: 3$"
refuse "_op_sumСумма_8669031|_mod8669020|_modifications_title"

# An empty value takes the operation's row away again.
out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669010 --sums Сумма --where Раздел=1 --where Статья=1 \
  --set Сумма_opd_8669032=) || fail "clearing edit exited $?"
out=$("$vantor" --db "$db" open Демо.Расходы --amendment-table 8669010 --sums Сумма) || fail "open exited $?"
expect "^1 +1 +1 000\.00 +1 100\.00 +1 200\.00 +100\.00 +100\.00 +1 100\.00 +0\.00 +1 100\.00$"

# Only operation data columns are written; no row found is said.
out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669010 --where Раздел=1 --set Сумма=5 2>&1)
[ $? -eq 1 ] || fail "an own field was written through the amendments table"
expect "^vantor: колонка Сумма не является колонкой данных операции таблицы поправок$"
out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669010 --where Раздел=9 --set Сумма_opd_8669031=1 2>&1)
[ $? -eq 1 ] || fail "a --where without rows did not exit 1"
expect "no row of Демо.Расходы matches --where Раздел=9"
out=$("$vantor" --db "$db" edit Демо.Расходы --amendment-table 8669010 --set Сумма_opd_8669031=1 2>&1)
[ $? -eq 2 ] || fail "an edit of every row without --all was accepted"
out=$("$vantor" --db "$db" open Демо.Расходы --amendment-table 8669010 --where Раздел=1 2>&1)
[ $? -eq 2 ] || fail "open --amendment-table took --where"
expect "goes with --sums only"
out=$("$vantor" --db "$db" open Демо.Расходы --sums Сумма 2>&1)
[ $? -eq 2 ] || fail "open --sums without --amendment-table was accepted"
echo PASS
