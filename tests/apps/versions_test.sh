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
trap 'rm -f "$db" "${db%.fdb}.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
absent() { echo "$out" | grep -Eq "$1" && fail "unexpected: $1"; }

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"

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
out=$("$vantor" --db "$db" open Демо.ПланРасходов --assembly 1003 --only-assembly) || fail "only-assembly exited $?"
expect "^rows: 0$"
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
