#!/bin/sh
# The amendment register through the host program: a request of the
# register opens with its operations, an operation with its amendment
# rows; the
# described controller "…ПрименитьПоправки" lays the live requests of the
# bill's amendments onto "Демо.Расходы" as their operations laid on one by
# one do (the rejected request's row stays out), amendments of another
# bill are not applied and a list item that is no number is refused;
# "open --amendments" lays them on through it;
# "…ПрименитьЗаявки" answers a request's amendment rows or applies one
# request.
# Usage: amendment_register_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/amendment-register-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
refuse() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; return 0; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" open РеестрПоправок.ПоправкиКЗакону.Заявки --where Поправка_ИД=8664112) ||
  fail "open of the requests exited $?"
expect "^8664212 +8664112 +1 +Решение комиссии"
expect "^detail: Операции \[8664212\]$"
expect "^8661102 +8664212 +2 +0 +1 "
out=$("$vantor" --db "$db" open РеестрПоправок.ПоправкиКЗакону.Операции --where ИД=8661102) ||
  fail "open of an operation exited $?"
expect "^detail: Описание операции \[8661102\]$"
expect "^2 +1 +250\.00 "

apply=РеестрПоправок.ПоправкиКЗакону.ПрименитьПоправки
out=$("$vantor" --db "$db" open Демо.Расходы --operation 8661101,8661102,8661103) || fail "open --operation exited $?"
expect "^rows: 4$"
out=$("$vantor" --db "$db" --config "$config" run-script $apply --layer Демо.Расходы Документ.ИД=8664001 \
      Поправки.Список=8664111,8664112) || fail "$apply exited $?"
expect "^Слой = <layer Демо\.Расходы, 4 rows>$"
out=$("$vantor" --db "$db" --config "$config" run-script $apply --layer Демо.Расходы Документ.ИД=1 \
      Поправки.Список=8664111,8664112) || fail "$apply of another bill exited $?"
expect "^Слой = <layer Демо\.Расходы, 3 rows>$"
out=$("$vantor" --db "$db" --config "$config" run-script $apply --layer Демо.Расходы Документ.ИД=8664001 \
      'Поправки.Список=8664111) or (1=1' 2>&1)
[ $? -eq 1 ] || fail "a list item that is no number was accepted"
expect "не является целым числом"

# The host's open lays amendments on through the described controller, as
# --operation lays their live operations on.
out=$("$vantor" --db "$db" --config "$config" open Демо.Расходы --amendments 8664111,8664112) ||
  fail "open --amendments exited $?"
expect "^1 +1 +1 500\.00 +1 600\.00 +1 700\.00 +1 +8661101$"
expect "^1 +2 +500\.00 +550\.00 +600\.00 +3 +8661102$"
expect "^2 +1 +250\.00 +250\.00 +250\.00 +1 +8661102$"
expect "^3 +1 +200\.00 +250\.00 +300\.00 +2 +8661101$"
expect "^rows: 4$"
out=$("$vantor" --db "$db" --config "$config" open Демо.Расходы --amendments 8664111,1 2>&1)
[ $? -eq 1 ] || fail "an amendment not in the register was accepted"
expect "no amendment 1 in the register"
out=$("$vantor" --db "$db" open Демо.Расходы --amendments 8664111 --operation 8661101 2>&1)
[ $? -eq 2 ] || fail "--amendments with --operation accepted"

requests=РеестрПоправок.ПоправкиКЗакону.ПрименитьЗаявки
out=$("$vantor" --db "$db" --config "$config" run-script $requests ВыбратьТолькоЗаявки=1 \
      Слой.Алиас=Демо.Расходы Заявки.Список=8664212) || fail "$requests exited $?"
expect "^Слой = <layer Демо\.Расходы, 2 rows>$"
out=$("$vantor" --db "$db" --config "$config" run-script $requests --layer Демо.Расходы Заявка.ИД=8664213) ||
  fail "$requests of a rejected request exited $?"
expect "^Слой = <layer Демо\.Расходы, 3 rows>$"

echo PASS
