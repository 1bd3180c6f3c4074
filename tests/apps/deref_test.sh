#!/bin/sh
# The host program opens the request lines of the demo database and
# dereferences them (open --deref): every handbook link fills the fields it
# derives (names of kinds of expenses and programmes, the state bits of the
# programme named); --where values are bound as for open.
# Usage: deref_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/deref-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"

out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --deref) || fail "open --deref exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layer: Бюджет\.Заявки\.Строки \(dereferenced\)$"
expect "^ID +Заявка +Вид расходов +Наименование вида расходов +Единица +Программа +Наименование программы +Состояние программы$"
expect "^11101 +11001 +10001 +Оплата труда +10203 +8230101 +Развитие образования +0$"
expect "^11102 +11001 +10003 +Услуги связи +10201 +8230102 +Цифровая экономика +1$"
expect "^11103 +11002 +10004 +Коммунальные услуги +10203 +8230103 +Отменённая программа +3$"
expect "^11104 +11002 +10005 +Приобретение основных средств +10201 +8230104 +Завершённая программа +4$"
expect "^rows: 4$"

out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --deref --where "Примечание=Компьютеры") || fail "--where exited $?"
expect "^11104 .*Приобретение основных средств"
expect "^rows: 1$"

# Without --deref the derived fields stay empty.
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки) || fail "open exited $?"
echo "$out" | grep -q "Оплата труда" && fail "derived without --deref"
echo PASS
