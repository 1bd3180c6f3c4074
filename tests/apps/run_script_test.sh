#!/bin/sh
# The host program runs JavaScript macros of the demo configuration: the
# described script controller "Демо.Удвоить" of the demo database, a macro
# by its registry path; a script error names its macro and line; a path
# leaving the root is refused; an endless script is stopped by the time
# limit.
# Usage: run_script_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/run-script-test-$$.fdb"
loop="$dir/run-script-loop-$$.xml"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "$loop"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$vantor" create-demo-db "$db" >/dev/null || fail "create-demo-db exited $?"

out=$("$vantor" --db "$db" --config "$config" run-script Демо.Удвоить Число=21) || fail "controller exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^script: Демо\.Удвоить$"
expect "^Число = 21$"
expect "^Результат = 42$"
expect "^Сообщение = Удвоено: 21 → 42$"

out=$("$vantor" --db "$db" --config "$config" run-script '%root%\Сценарии\Итоги' А=2 Б=3.5 Текст=слово) || fail "macro exited $?"
echo "$out"
expect "^Сумма = 5.5$"
expect "^Текст = слово$"
expect "^Записи = А, Б, Текст, Сумма$"

out=$("$vantor" --db "$db" --config "$config" run-script Демо.Удвоить 2>&1)
rc=$?
echo "$out"
test $rc -eq 1 || fail "script error exited $rc"
expect 'Скрипт "Толвар\\Объекты\\Контроллеры\\Демо\\Удвоить", строка 3: Число не задано'

out=$("$vantor" --db "$db" --config "$config" run-script '%root%\..\Чужое\Итоги' 2>&1)
rc=$?
echo "$out"
test $rc -eq 1 || fail "path outside the root exited $rc"
expect "недопустимый путь сценария"

out=$("$vantor" --db "$db" --config "$config" run-script Демо.Удвоить Число 2>&1)
test $? -eq 2 || fail "bad NAME=VALUE accepted"

sed 's|Сумма = (А [|][|] 0) + (Б [|][|] 0);|while (true) {}|' "$config" > "$loop"
grep -q "while (true)" "$loop" || fail "no endless macro made"
out=$(VANTOR_SCRIPT_TIME_LIMIT=300 "$vantor" --db "$db" --config "$loop" run-script 'Сценарии\Итоги' 2>&1)
rc=$?
echo "$out"
test $rc -eq 1 || fail "endless script exited $rc"
expect "прерван: превышен предел времени 300 мс"
echo PASS
