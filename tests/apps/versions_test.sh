#!/bin/sh
# Data versions through the host program on the demo database: the plan of
# expenses opens in its current version or in the version of an assembly,
# its versions and locks are listed, an assembly is copied; natural keys are
# recalculated, codes recoded through a correspondence table and a
# transition run step by step.
# Usage: versions_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/versions-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
absent() { echo "$out" | grep -Eq "$1" && fail "unexpected: $1"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" open Демо.ПланРасходов) || fail "open exited $?"
echo "$out"
expect "^10001 +2025 +120 000\.00$"
expect "^10004 +2025 +40 000\.00$"
absent "100 000\.00"

out=$("$vantor" --db "$db" open Демо.ПланРасходов --assembly 1001) || fail "open --assembly exited $?"
echo "$out"
expect "^10001 +2025 +100 000\.00$"
absent "120 000\.00"
expect "^8160101 +Зарплата первого полугодия +100 000\.00$"

out=$("$vantor" --db "$db" open Демо.ПланРасходов --version 1) || fail "open --version exited $?"
expect "^rows: 2$"
out=$("$vantor" --db "$db" open Демо.ПланРасходов --all-versions) || fail "open --all-versions exited $?"
expect "^rows: 5$"
# Only from the assembly: a layer without an entry in it opens empty.
out=$("$vantor" --db "$db" open Демо.ПланРасходов.Строки --assembly 2001 --only-assembly) ||
  fail "only-assembly exited $?"
expect "^rows: 0$"
# An assembly or a version that does not exist is an error, not the rows of
# another version; a version that is not a number is a bad command line.
while IFS='|' read -r options code message; do
  # shellcheck disable=SC2086
  out=$("$vantor" --db "$db" open Демо.ПланРасходов $options 2>&1)
  rc=$?
  [ $rc -eq "$code" ] || fail "open $options exited $rc, $code expected: $out"
  expect "$message"
  absent "^rows:"
done <<'CASES'
--assembly 1003|1|^vantor: нет сборки с кодом 1003$
--assembly 1003 --only-assembly|1|^vantor: нет сборки с кодом 1003$
--version 77|1|^vantor: Не найдена версия 77 объекта Демо\.ПланРасходов$
--version 0|1|^vantor: Не найдена версия 0 объекта Демо\.ПланРасходов$
--version 1-2|2|^vantor: --version needs a version number, got "1-2"$
--assembly 99999999999999999999|1|^vantor: нет сборки с кодом 99999999999999999999$
--version 4294967297|1|^vantor: Не найдена версия 4294967297 объекта Демо\.ПланРасходов$
CASES
out=$("$vantor" --db "$db" open НСИ.ВидыРасходов --version 1 2>&1) && fail "a version of a layer without versions opened"
expect "^vantor: Не найдена версия 1 объекта НСИ\.ВидыРасходов$"
out=$("$vantor" --db "$db" open Демо.ПланРасходов --assembly 1002 2>&1) && fail "two versions in 1002 accepted"
expect "включает две разные версии слоя Демо\.ПланРасходов"

out=$("$vantor" --db "$db" versions Демо.ПланРасходов) || fail "versions exited $?"
echo "$out"
expect "^2 +Версия 2 +да +1002 Вторая сборка$"
expect "^locked versions: 1$"
expect "^opens in version: 2$"

out=$("$vantor" --db "$db" versions --copy-assembly 1001 --note Копия --with-versions) || fail "copy exited $?"
echo "$out"
expect "^new assembly: 1003 number 3 note \"Копия\"$"
expect "^  Демо\.ПланРасходов version 3 \"Копия\"$"

# A registration copies the base layer's versions once; registering again
# says that the layer is registered already and changes nothing.
out=$("$vantor" --db "$db" versions --register Демо.ПодвидыРасходов --base Демо.ПланРасходов) ||
  fail "register exited $?"
expect "^registered: Демо\.ПодвидыРасходов$"
first=$("$vantor" --db "$db" versions Демо.ПодвидыРасходов) || fail "versions after register exited $?"
out=$("$vantor" --db "$db" versions --register Демо.ПодвидыРасходов --base Демо.ПланРасходов) ||
  fail "a second register exited $?"
echo "$out"
expect "^already registered, nothing changed: Демо\.ПодвидыРасходов$"
absent "^registered:"
again=$("$vantor" --db "$db" versions Демо.ПодвидыРасходов) || fail "versions after a second register exited $?"
[ "$first" = "$again" ] || fail "a second register changed the versions: $again"

out=$("$vantor" --db "$db" recalc-nk Демо.ПодвидыРасходов) || fail "recalc-nk exited $?"
expect "^done, no errors$"

out=$("$vantor" --db "$db" recode НСИ.ВидыРасходов --table Демо.СоответствиеКодов --fields Код \
      --classifiers НСИ.ВидыРасходов) || fail "recode exited $?"
echo "$out"
expect "^10001 +11$"
expect "^10002 +2$"
expect "^10003 +13$"

out=$("$vantor" --db "$db" --config "$config" transition Демо.Переход --where "Наименование=Переход 2025") \
  || fail "transition exited $?"
echo "$out"
expect "^step: НСИ\.ВидыРасходов$"
expect "^step: Бюджет\.Заявки\.Строки$"
echo "versions: PASS"
