#!/bin/sh
# Handler objects on the layer parameter panel: "params layer --handler
# PARAM=PROGID[,PATH]" makes the object by its ProgID, gives it the project
# (and the script handler its macro folder) and routes the parameter's
# events to it, the typed texts included: the text-mask handler turns blanks
# into "_", the script handler of the demo configuration trims the text and
# writes it in capitals (the layer then finds the record), a script handler
# without scripts passes the text. An unknown ProgID, an object that is no
# handler, a folder for a handler without scripts, a folder outside the
# macro root and an unknown parameter are one-line errors; malformed
# options are usage errors. "show user-handbook" presses the edit button of
# a parameter with the user handler: the handbook of the demo's users,
# answered by --answer.
# Usage: params_handler_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/params-handler-test-$$.fdb"
png="$dir/params-handler-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
params() { "$vantor" --db "$db" --config "$config" params layer НСИ.Организации "$@"; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1 in: $out"; }
script='ОбработчикиПараметров\Наименование'

# Without a handler the text stays as typed and finds nothing.
out=$(params --set 'ИНН= 0003 ' --open НСИ.Организации) || fail "plain exited $?"
expect '^\$Layer\.ИНН =  0003 $'
expect '^rows: 0$'

# The script handler's set-value script trims and capitalizes.
out=$(params --handler "ИНН=Vozadi.DravoParamEventsHandler,$script" --set 'ИНН= 0003 ' --open НСИ.Организации) ||
  fail "script handler exited $?"
echo "$out" | tail -3
expect '^\$Layer\.ИНН = 0003$'
expect '^rows: 1$'
expect '^row: ИНН=7701000003$'
out=$(params --handler "\$Layer.ИНН=Vozadi.DravoParamEventsHandler,%root%\\$script" --set 'ИНН= 77ab ') ||
  fail "script handler by full name exited $?"
expect '^\$Layer\.ИНН = 77AB$'
# A folder without scripts: the base, the text passes.
out=$(params --handler 'ИНН=Vozadi.DravoParamEventsHandler,ОбработчикиПараметров\Нет' --set 'ИНН=a b') ||
  fail "empty folder exited $?"
expect '^\$Layer\.ИНН = a b$'
# The text-mask handler; a hostile text is still a value.
out=$(params --handler ИНН=Vozadi.StrMaskParamEventsHandler --set 'ИНН=77 01') || fail "text mask exited $?"
expect '^\$Layer\.ИНН = 77_01$'
out=$(params --handler ИНН=Vozadi.StrMaskParamEventsHandler --set "ИНН=' or '1'='1" --open НСИ.Организации) ||
  fail "hostile text exited $?"
expect "^\\\$Layer\\.ИНН = '_or_'1'='1$"
expect '^rows: 0$'

# Errors: one line naming the parameter, exit 1.
check() {
  err=$(params "$@" 2>&1 >/dev/null); rc=$?
  [ "$rc" -eq 1 ] || fail "'$*' exited $rc"
  [ "$(echo "$err" | wc -l)" -eq 1 ] || fail "'$*' error is not one line: $err"
  echo "$err"
}
check --handler ИНН=Vozadi.Нет
echo "$err" | grep -q '^vantor: --handler ИНН: .*"Vozadi.Нет" не зарегистрирован' || fail "unknown ProgID: $err"
check --handler ИНН=Vozadi.LayersMan
echo "$err" | grep -q 'не является обработчиком событий параметра' || fail "no handler: $err"
check --handler "ИНН=Vozadi.StrMaskParamEventsHandler,$script"
echo "$err" | grep -q 'не принимает папку сценариев' || fail "folder for a mask: $err"
for bad in '..\Чужое' 'C:\Windows' '\Абсолютный' '%root%\..\x'; do
  check --handler "ИНН=Vozadi.DravoParamEventsHandler,$bad"
  echo "$err" | grep -q 'недопустимый путь сценариев' || fail "folder $bad: $err"
done
check --handler Нет=Vozadi.StrMaskParamEventsHandler
echo "$err" | grep -q 'the panel has no parameter "Нет"' || fail "unknown parameter: $err"

# Usage errors: exit 2.
for args in "--handler ИНН" "--handler =Vozadi.StrMaskParamEventsHandler" "--handler ИНН=" "--handler ИНН=Vozadi.DravoParamEventsHandler," \
  "--handler ИНН=a --handler инн=b"; do
  # shellcheck disable=SC2086
  params $args >/dev/null 2>&1; rc=$?
  [ "$rc" -eq 2 ] || fail "'$args' exited $rc"
done
"$vantor" --db "$db" params collection Демо.ОграниченияЗаявок --handler ИНН=Vozadi.StrMaskParamEventsHandler >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "params collection --handler exited $rc"
"$vantor" params --help | grep -q -- "--handler PARAM=PROGID" || fail "--help does not tell --handler"

# The user handler's handbook: the demo's users; a pushed identifier
# chooses (value: the name, result: the user's ID), OK alone the first
# user, no answer cancels (the cleared parameter stays empty).
users() { "$vantor" --db "$db" show user-handbook "$@"; }
out=$(users --tree --png "$png" --answer ok,pick=8780102) || fail "user choice exited $?"
echo "$out"
expect '^TForm fUserHandbook_Tolvar "Выбор пользователя"'
expect '^  \| Пользователь \| Организация \| Логин$'
expect '^  \| Сидорова Анна Павловна \|  \| sidorova$'
expect '^value: Петров Пётр Петрович$'
expect '^result: 8780102$'
expect "^png: $png "
[ -s "$png" ] || fail "no picture of the user handbook"
out=$(users --tree --answer ok) || fail "OK alone exited $?"
expect '^value: Иванов Иван Иванович$'
expect '^result: 8780101$'
out=$(users --tree) || fail "cancel exited $?"
expect '^value: $'
expect '^result: $'
err=$(users --tree --answer ok,pick=5 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "an unknown user exited $rc"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "unknown user error is not one line: $err"
echo "$err" | grep -q 'нет пользователя с ID=5' || fail "unknown user: $err"
users --tree --layer НСИ.Организации >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "user-handbook --layer exited $rc"
"$vantor" --db "$db" show --list | grep -Eq '^user-handbook +built-in form +Выбор пользователя$' || fail "not listed"
echo PASS
