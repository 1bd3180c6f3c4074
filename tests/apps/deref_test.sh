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
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --deref) || fail "open --deref exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layer: Бюджет\.Заявки\.Строки \(dereferenced\)$"
expect "^ID +Заявка +Вид расходов +Наименование вида расходов +Единица +Единица учёта +Программа +Наименование программы +Состояние программы$"
expect "^11101 +11001 +10001 +Оплата труда +10203 +8230101 +Развитие образования +0$"
expect "^11102 +11001 +10003 +Услуги связи +10201 +8230102 +Цифровая экономика +1$"
expect "^11103 +11002 +10004 +Коммунальные услуги +10203 +8230103 +Отменённая программа +3$"
expect "^11104 +11002 +10005 +Приобретение основных средств +10201 +8230104 +Завершённая программа +4$"
expect "^rows: 4$"

out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --deref --where "Примечание=Компьютеры") || fail "--where exited $?"
expect "^11104 .*Приобретение основных средств"
expect "^rows: 1$"

# Every road to the rows forms them as a screen does: the derived names
# are there without --deref; open --raw shows the stored rows only.
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки) || fail "open exited $?"
expect "^11001 +З-001 +10001 +Оплата труда +1 "
out=$("$vantor" --db "$db" open Бюджет.Заявки) || fail "open of the requests exited $?"
expect "^11001 +З-001 +10001 +Оплата труда +1 "
out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --raw) || fail "open --raw exited $?"
expect "^layer: Бюджет\.Заявки\.Строки \(stored rows\)$"
echo "$out" | grep -q "Оплата труда" && fail "derived with --raw"
expect "^rows: 4$"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
for screen in "layer --layer Бюджет.Заявки.Строки" "Бюджет.Заявки.Строки"; do
  # shellcheck disable=SC2086
  out=$("$vantor" --db "$db" show $screen --tree) || fail "show $screen exited $?"
  expect "\| Оплата труда \| 1 \| 1\.00 \|"
done
# A classifier identifier shows its classifier's code in the grid.
out=$("$vantor" --db "$db" show layer --layer Демо.ПлатежиОрганизаций --tree) || fail "show of the payments exited $?"
expect "\| 40201810000000000001 \| 211 \| Заработная плата \| 1 \|"
# --raw belongs to open alone and forms no rows in any other way.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  out=$("$vantor" --db "$db" $args 2>&1)
  [ $? -eq 2 ] || fail "$args accepted"
  expect "$message"
done <<'CASES'
open Бюджет.Заявки.Строки --raw --deref|^vantor: open --raw goes with --where and --ctx only$
open Демо.ПланРасходов --raw --version 1|^vantor: open --raw goes with --where and --ctx only$
edit Бюджет.Заявки.Строки --raw --where Примечание=x --set Цена=1|^vantor: edit takes no --raw$
CASES
out=$("$vantor" open --help)
expect "^  --raw             the stored rows only"
echo PASS
