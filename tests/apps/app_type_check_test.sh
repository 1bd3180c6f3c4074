#!/bin/sh
# The applied-type check by run-script: the report on standard output, the
# table repaired and read back with open, an unknown type as one line, a
# column moved by the storage check, the settings dialog answered by
# --answer (cancelled, refused, reporting only, a failing repair undone).
# Usage: app_type_check_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
config=$3/db/demo-config.xml
db="$dir/app-type-check-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -rf "$db" "$VANTOR_FIREBIRD_DIR"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/fb_lock_helpers.sh"
fb_env "$dir"
mkdir -p "$VANTOR_FIREBIRD_DIR"
. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
check=Платформа.ПрикладныеТипы.ПроверитьПоляВДанных

out=$("$vantor" --db "$db" run-script $check АлиасПриклТипа=ИНН ВнестиИсправления=true МинДлинаМаски=12 2>&1) ||
  fail "check exited $?: $out"
echo "$out" | grep -qx "Начало проверки прикладного типа ИНН" || fail "no start line: $out"
echo "$out" | grep -qx "Проверка слоя НСИ.Организации" || fail "no layer line: $out"
echo "$out" | grep -qx "Значения не соответствуют маске в 3 записях слоя (поля ИНН)" || fail "no count line: $out"
echo "$out" | grep -qx "Проверка прикладных типов завершена." || fail "no end line: $out"
out=$("$vantor" --db "$db" open НСИ.Организации 2>&1) || fail "open exited $?: $out"
[ "$(echo "$out" | grep -c "^0077010000")" = 3 ] || fail "the codes are not padded: $out"

out=$("$vantor" --db "$db" run-script $check АлиасПриклТипа=ИНН,Нет ВнестиИсправления=true 2>&1)
rc=$?
[ $rc -ne 0 ] || fail "an unknown type succeeded: $out"
[ "$(echo "$out" | wc -l)" = 1 ] || fail "more than one line: $out"
echo "$out" | grep -q "Найдены не все прикладные типы из: ИНН,Нет" || fail "wrong error: $out"
# The types of the grid's rows found by --where: the codes of "Демо.КодыБК"
# move from their integer column to the type's recommended one, then are
# padded.
out=$("$vantor" --db "$db" run-script $check --grid Грид --layer Платформа.ПрикладныеТипы.ПрикладныеТипы \
  --where АлиасТипа=КодБК ВнестиИсправления=true МинДлинаМаски=12 2>&1) || fail "grid check exited $?: $out"
echo "$out" | grep -qx 'Начало проверки прикладного типа "КодБК"' || fail "no quoted alias: $out"
echo "$out" | grep -qx "Данные из поля слоя Код переносятся в поле БД StrField05" || fail "no move: $out"
echo "$out" | grep -qx "Значения не соответствуют маске в 3 записях слоя (поля Код)" || fail "no count line: $out"
out=$("$vantor" --db "$db" open Демо.КодыБК 2>&1) || fail "open exited $?: $out"
echo "$out" | grep -q "^000000020202 *Дотации" || fail "the moved codes are not padded: $out"

# The dialog: a cancel does nothing; only reporting changes nothing.
out=$("$vantor" --db "$db" --config "$config" run-script $check АлиасПриклТипа=ИНН --answer cancel 2>&1) ||
  fail "cancelled dialog exited $?: $out"
echo "$out" | grep -q "Начало проверки" && fail "a cancelled dialog checked: $out"
out=$("$vantor" --db "$db" --config "$config" run-script $check АлиасПриклТипа=ИНН \
  --answer "text=ПровМаска=1;ПровПоля=1;МаскаМаксДлина=10" 2>&1) || fail "report exited $?: $out"
echo "$out" | grep -qx "Значения не соответствуют маске в 3 записях слоя (поля ИНН)" || fail "no report: $out"
# Fixing asks first; No stops.
out=$("$vantor" --db "$db" --config "$config" run-script $check АлиасПриклТипа=ИНН \
  --answer "text=ПровМаска=1;Исправить=1;МаскаМаксДлина=-10,no" 2>&1) || fail "refused fix exited $?: $out"
echo "$out" | grep -q "Начало проверки" && fail "a refused fix checked: $out"
# A repair by pattern through the layer that the type's rule refuses: the
# whole run is undone, one line.
out=$("$vantor" --db "$db" --config "$config" run-script $check АлиасПриклТипа=ИНН \
  --answer "text=ПровМаска=1;Исправить=1;ОтклКонтр=0;МаскаТип=2;МаскаПреобразование=3 2 '-' 1,yes" 2>&1) &&
  fail "a refused repair succeeded: $out"
out=$("$vantor" --db "$db" open НСИ.Организации 2>&1) || fail "open exited $?: $out"
[ "$(echo "$out" | grep -c "^0077010000")" = 3 ] || fail "a failed repair changed the codes: $out"
# Hostile answers: an unknown setting, a number that is none.
for bad in "ПровМаска=1;Чужая=1" "ПровМаска=1e5" "ПровМаска=1;МаскаТип=2"; do
  out=$("$vantor" --db "$db" --config "$config" run-script $check АлиасПриклТипа=ИНН --answer "text=$bad" 2>&1) &&
    fail "bad settings $bad accepted: $out"
  [ "$(echo "$out" | wc -l)" = 1 ] || fail "more than one line for $bad: $out"
done
echo "app type check: ok"
