#!/bin/sh
# The columns of the amendments table through the host program: "fields
# ALIAS --amendment-table A" prepares "Демо.Расходы" in memory for the
# demo amendment 8669010 (two request blocks, the rejected request and the
# request with only a note left out) and lists the generated columns with
# their positions, identifiers, links and handlers; a wrong amendment or sum
# field is an error, wrong options are misuse.
# Usage: amendment_table_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/amendment-table-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" fields Демо.Расходы --amendment-table 8669010 --sums Сумма) ||
  fail "fields --amendment-table exited $?"
expect "^layer: Демо\.Расходы$"
expect "^Сумма +30 +[0-9]+ +Сумма +2 +да +-990101010 +Value1 *$"
expect "^_modifications_title +990000000 +-990000000 +Поправка 3: таблица поправок|^_modifications_title +990000000 +-990000000 +Таблица поправок"
expect "^_mod8669020 +990100000 +-990100000 +Заявка №1 \(Утверждена\); Основание: Письмо министерства +5 "
expect "^Сумма_opd_8669031 +990101010 +-990101011 +Рост на сумму +4 +да +-990101010 +Value2 *$"
expect "^_op_sumСумма_8669031 +990101011 +-990101010 +Сумма +4 +да +-990101020 +Value +ActiveSum$"
expect "^Сумма_opd_8669032 +990101020 +-990101021 +Индексация +4 +да +-990101020 +Percent *$"
expect "^_op_sumСумма_8669032 +990170000 +-990101020 +Сумма +4 +да +-990201010 +Value1 +PercentValueWithNull$"
expect "^_mod8669021 +990200000 "
expect "^_op_sumСумма_8669033 +990270000 +-990201010 +Сумма +4 +да +ActiveSum$"
expect "^заявок с операциями: 2; строк: 3$"
refuse "8669022|8669023|8669034|8669035|Сумма1_opd"

# A wrong amendment or sum field: an error; wrong options: misuse.
out=$("$vantor" --db "$db" fields Демо.Расходы --amendment-table 1 2>&1)
[ $? -eq 1 ] || fail "an unknown amendment did not exit 1"
expect "^vantor: поправка 1 не найдена$"
out=$("$vantor" --db "$db" fields Демо.Расходы --amendment-table 8669010 --sums Сумма,Нет 2>&1)
[ $? -eq 1 ] || fail "an unknown sum field did not exit 1"
expect "не найдено поле Нет$"
out=$("$vantor" --db "$db" fields Демо.Расходы --amendment-table 8669010x 2>&1)
[ $? -eq 2 ] || fail "an amendment that is no number was accepted"
expect "--amendment-table needs an amendment identifier"
out=$("$vantor" --db "$db" fields Демо.Расходы --sums Сумма 2>&1)
[ $? -eq 2 ] || fail "--sums without --amendment-table was accepted"
echo PASS
