#!/bin/sh
# The host program runs JavaScript macros of the demo configuration: the
# described script controller "Демо.Удвоить" of the demo database, a macro
# by its registry path; a script error names its macro and line; a path
# leaving the root is refused; an endless script is stopped by the time
# limit, and so is one that keeps catching its own stack overflow (also in
# code it makes with eval or a function constructor) and one that takes
# more memory than its limit; a text
# that closes its function is refused before any of it runs; a controller
# whose script performs it again ends in one clear error; a time limit that
# is no number above 0 is refused; built-ins that recurse in native code
# end in one line of error; a wizard's name below the wizards' caption and
# pictures without a display end normally.
# Usage: run_script_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/run-script-test-$$.fdb"
loop="$dir/run-script-loop-$$.xml"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$loop" "$dir/run-script-$$.out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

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

# Runs the host with the Итоги macro made of $1 (limit $2 ms), giving up
# after 30 s: the output goes to $out, the exit code to $rc.
run_macro() {
  sed "s#Сумма = (А [|][|] 0) + (Б [|][|] 0);#$1#" "$config" > "$loop"
  grep -qF "$1" "$loop" || fail "no macro made of: $1"
  VANTOR_SCRIPT_TIME_LIMIT=$2 "$vantor" --db "$db" --config "$loop" run-script 'Сценарии\Итоги' >"$dir/run-script-$$.out" 2>&1 &
  pid=$!
  n=0
  while kill -0 $pid 2>/dev/null; do
    n=$((n + 1))
    [ $n -le 300 ] || { kill -KILL $pid; fail "still running after 30 s: $1"; }
    sleep 0.1
  done
  wait $pid
  rc=$?
  out=$(cat "$dir/run-script-$$.out")
  echo "$out"
}
for macro in 'function f(n) { try { return f(n + 1) + 1; } catch (e) { return f(n + 1); } } Сумма = f(0);' \
             'function g(n) { try { return g(n + 1); } finally { g(n + 1); } } Сумма = g(0);' \
             "Сумма = eval('(function f(n) { try { return f(n + 1) + 1; } catch (e) { return f(n + 1); } })')(0);" \
             "Сумма = new Function('n', 'try { return arguments.callee(n + 1); } catch (e) { return arguments.callee(n + 1); }')(0);"; do
  run_macro "$macro" 2000
  test $rc -eq 1 || fail "retrying script exited $rc"
  expect "прерван: превышен предел времени 2000 мс"
done
# Built-ins that recurse in native code end in the engine's own error, in
# one line, not in a signal.
for macro in 'function* g(){ yield* g(); } g().next();' \
             '(function () { var a = []; for (var i = 100000; i--;) a = [a]; String(a); })();' \
             "new RegExp('('.repeat(100000) + ')'.repeat(100000));" \
             "eval('/' + '('.repeat(100000) + ')'.repeat(100000) + '/');"; do
  run_macro "$macro" 20000
  test $rc -eq 1 || fail "macro exited $rc: $macro"
  test "$(echo "$out" | wc -l)" -eq 1 || fail "more than one line: $macro"
  expect '^vantor: Скрипт "Толвар\\Сценарии\\Итоги", строка [0-9]+: (RangeError|SyntaxError)'
done
# A script's memory is bounded: one that keeps building data is stopped
# with one line; a limit that is no number above 0 is refused.
export VANTOR_SCRIPT_MEMORY_LIMIT=64
run_macro 'var a = []; for (;;) a.push(new Array(65536).fill(a.length));' 20000
unset VANTOR_SCRIPT_MEMORY_LIMIT
test $rc -eq 1 || fail "memory-hungry script exited $rc"
test "$(echo "$out" | wc -l)" -eq 1 || fail "more than one line for the memory limit"
expect "прерван: превышен предел памяти 64 МБ"
for bad in 0 -5 много; do
  out=$(VANTOR_SCRIPT_MEMORY_LIMIT=$bad "$vantor" --db "$db" --config "$config" run-script Демо.Удвоить Число=1 2>&1)
  test $? -eq 2 || fail "memory limit \"$bad\" accepted"
  expect "VANTOR_SCRIPT_MEMORY_LIMIT must be a whole number of megabytes above 0"
done
run_macro '}).apply(__vt_scope, Аргументы); } }); while (true) {} (function (Аргументы, Параметры, __vt_scope, __vt_tail, __vt_tick) { with (__vt_scope) { return (function () {' 2000
test $rc -eq 1 || fail "escaping script exited $rc"
expect 'Скрипт "Толвар\\Сценарии\\Итоги", строка [0-9]+: SyntaxError'
echo "$out" | grep -q "прерван" && fail "the escaping text ran"

sed 's#^Результат = Число \* 2;#Глубина = Глубина ? Глубина + 1 : 1; $Controller.Выполнить({ Число: 1, Глубина: Глубина });#' \
  "$config" > "$loop"
grep -q 'Controller.Выполнить' "$loop" || fail "no self-calling controller made"
out=$("$vantor" --db "$db" --config "$loop" run-script Демо.Удвоить Число=1 2>&1)
rc=$?
echo "$out"
test $rc -eq 1 || fail "self-calling controller exited $rc"
expect '^vantor: Скрипт "Толвар\\Объекты\\Контроллеры\\Демо\\Удвоить": скрипты вложены глубже 32 уровней'
test "$(echo "$out" | grep -o 'Скрипт "' | wc -l)" -eq 1 || fail "the nesting error is told more than once"

# A wizard's name below the wizards' caption reaches their factory; the
# pictures of a collection are drawn without a display.
out=$("$vantor" --db "$db" --config "$config" run-script Платформа.СоздатьОбъект ИмяОбъекта=Мастера.Демо.МастерАнкеты 2>&1) ||
  fail "a wizard's name below the wizards' caption exited $?"
echo "$out"
expect "^Объект = <TMasterDlgFactory>$"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$vantor" --db "$db" --config "$config" run-script \
  Платформа.Интерфейсы.РедакторДокументов.ПолучитьКартинкиИзРеестра 'ПутьВРеестре=%root%\Ресурсы\Наборы картинок\Грид' 2>&1) ||
  fail "pictures without a display exited $?"
echo "$out"
expect "^Результат = <TObjectRef>$"

# The list: each controller once with its kind; a filter keeps the names
# that hold it.
out=$("$vantor" --db "$db" --config "$config" run-script --list) || fail "run-script --list exited $?"
dup=$(echo "$out" | sed -n '3,$p' | awk '{print $1}' | sort | uniq -d)
[ -z "$dup" ] || fail "listed twice: $dup"
expect "^Демо\.Удвоить +script controller$"
expect "^Платформа\.СоздатьОбъект +registered controller$"
out=$("$vantor" --db "$db" --config "$config" run-script --list удвоить) || fail "run-script --list FILTER exited $?"
expect "^Демо\.Удвоить +script controller$"
[ -z "$(echo "$out" | sed -n '3,$p' | grep -v '^rows: ' | grep -v 'Удвоить')" ] || fail "filtered list: $out"
# A mistyped controller: the nearest names.
out=$("$vantor" --db "$db" --config "$config" run-script Демо.Удвоитъ Число=2 2>&1) && fail "a mistyped controller ran"
expect "ближайшие: Демо\.Удвоить"

for limit in 0 -5 abc 12abc "" 99999999999; do
  out=$(VANTOR_SCRIPT_TIME_LIMIT=$limit "$vantor" --db "$db" --config "$config" run-script Демо.Удвоить Число=2 2>&1)
  rc=$?
  test $rc -eq 2 || fail "time limit \"$limit\" exited $rc"
  expect "VANTOR_SCRIPT_TIME_LIMIT must be a whole number of milliseconds above 0"
done
echo PASS
