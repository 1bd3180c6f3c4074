#!/bin/sh
# Numbers no field can hold: a calculated value that comes out infinite or
# not a number ends calc and named-formula with an error naming the field or
# the formula (exit 1, nothing printed as a value); a money value with more
# digits than its field holds at its scale is refused by edit, the row kept.
# Usage: calc_numbers_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/calc-numbers-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
trap 'rm -rf "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# The formula of the demo's СуммаТыс as the description holds it.
set_formula() {
  printf "update LayerFields set Formula1 = '%s' where ID = 8310012;\ncommit;\n" "$1" |
    FIREBIRD="$VANTOR_FIREBIRD_DIR" FIREBIRD_LOCK="$VANTOR_FIREBIRD_DIR/lock" FIREBIRD_TMP="$VANTOR_FIREBIRD_DIR/tmp" \
      isql-fb -q -ch UTF8 -user SYSDBA "$db" || fail "isql exited $?"
}
for c in "Сумма * 1e308|бесконечность" "Сумма * 1e308 - Сумма * 1e308|не число"; do
  set_formula "${c%%|*}"
  out=$("$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам 2>&1)
  rc=$?
  test $rc -eq 1 || fail "calc of ${c%%|*} exited $rc: $out"
  test "$out" = "vantor: Значение поля СуммаТыс вычислено как ${c#*|}" || fail "calc of ${c%%|*} said: $out"
done
set_formula "Сумма / 1000"
"$vantor" --db "$db" calc Демо.Решатель.РасходыПоВидам >/dev/null || fail "the formula put back did not calculate"

formulas=Платформа.ФормулыВычислений.ОписаниеФормул
for c in "СуммаЗаявки*1e308|бесконечность" "СуммаЗаявки*1e308-СуммаЗаявки*1e308|не число"; do
  "$vantor" --db "$db" edit $formulas --where ИмяФормулы=СуммаСНДС --set "ТекстФормулы=${c%%|*}" >/dev/null \
    || fail "edit of the formula exited $?"
  out=$("$vantor" --db "$db" named-formula СуммаСНДС --layer Бюджет.Заявки --where Номер=З-001 2>&1)
  rc=$?
  test $rc -eq 1 || fail "named-formula of ${c%%|*} exited $rc: $out"
  test "$out" = "vantor: Значение формулы СуммаСНДС вычислено как ${c#*|}" || fail "named-formula said: $out"
done

before=$("$vantor" --db "$db" open Бюджет.Заявки.Строки) || fail "open exited $?"
for v in 1e300 -1e300 10000000000000; do
  out=$("$vantor" --db "$db" edit Бюджет.Заявки.Строки --where Примечание=Компьютеры --set Цена=$v 2>&1)
  rc=$?
  test $rc -eq 1 || fail "Цена=$v exited $rc: $out"
  echo "$out" | grep -q "значение поля \"Цена, руб.\" не умещается в 15 значащих цифр при 2 знаках после запятой" \
    || fail "Цена=$v said: $out"
done
after=$("$vantor" --db "$db" open Бюджет.Заявки.Строки) || fail "open exited $?"
test "$before" = "$after" || fail "a refused value changed the rows"
"$vantor" --db "$db" edit Бюджет.Заявки.Строки --where Примечание=Компьютеры --set Цена=9999999999999.99 >/dev/null \
  || fail "the largest price at two decimals was refused"
echo PASS
