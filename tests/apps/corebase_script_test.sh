#!/bin/sh
# A stored macro of the demo configuration uses the lists, maps and
# contextual constants of the script module CoreBase through run-script:
# the objects that its functions return as any value reach the script with
# their members.
# A second stored macro reads an entity of a demo layer, changes an
# attribute and saves it; the table is read back.
# Usage: corebase_script_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/corebase-script-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"
out=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Списки' А=20 Б=30) || fail "macro exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^Количество = 3$"
expect "^Сумма = 51$"
expect "^Последнее = 30$"
expect "^Валюта = RUB$"

# An entity of a demo layer: the layer made through the layers factory,
# its records gathered in a list, one renamed and saved through the entity
# manager; the table holds the new name afterwards, the other rows as they
# were.
out=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Сущности' Код=3 Наименование="Связь и интернет") ||
  fail "entity macro exited $?"
echo "$out"
expect "^Записей = 5$"
expect "^Сохранено = Связь и интернет$"
table=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$table" | grep -q "^3 *Связь и интернет$" || fail "the saved name was not read back: $table"
echo "$table" | grep -q "^4 *Коммунальные услуги$" || fail "another row changed: $table"
echo "$table" | grep -q "^rows: 5$" || fail "rows lost: $table"
# No record of the code: the script's error, nothing saved.
err=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Сущности' Код=99 Наименование="Нет" 2>&1 >/dev/null) &&
  fail "a missing code was accepted"
echo "$err" | grep -q "нет вида расходов с кодом 99" || fail "missing code message: $err"
"$vantor" --db "$db" open НСИ.ВидыРасходов | grep -q "Нет" && fail "a failed run saved a row"
echo PASS
