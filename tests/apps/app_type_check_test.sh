#!/bin/sh
# The applied-type check by run-script: the report on standard output, the
# table repaired and read back with open, an unknown type as one line.
# Usage: app_type_check_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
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
# The types of the grid's rows found by --where: "КодБК" is used by no layer.
out=$("$vantor" --db "$db" run-script $check --grid Грид --layer Платформа.ПрикладныеТипы.ПрикладныеТипы \
  --where АлиасТипа=КодБК ВнестиИсправления=true МинДлинаМаски=12 2>&1) || fail "grid check exited $?: $out"
echo "$out" | grep -qx 'Начало проверки прикладного типа "КодБК"' || fail "no quoted alias: $out"
echo "$out" | grep -q "Проверка слоя" && fail "a layer checked for an unused type: $out"
echo "app type check: ok"
