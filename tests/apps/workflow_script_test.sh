#!/bin/sh
# Scripts drive document workflows, locks and import schemes through the
# modules States, Locks and Import: the demo macro makes the scheme
# "Демо.СогласованиеЗаявок" by name, takes a request of the layer as a
# document and performs an action on it; the new state is stored only with
# --save, and a later run reads it. A lock schema made by a script holds the
# lock with its parts and attribute. The import scheme "Импорт.Сметы" is
# read with its parities, and a request through a denormalized entity.
# Usage: workflow_script_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
db="$dir/workflow-script-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
keys="$dir/workflow-script-keys-$$"
mkdir -p "$keys"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"; rm -rf "$keys"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cfg=$3
send="Отправить на рассмотрение"

. "$(dirname "$0")/demo_db_copy.sh"
. "$(dirname "$0")/sign_keys.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
demo_requests_approvable "$db" || fail "the requests' programmes not changed"
# The sending signs the request on this road too: the test key.
sign_keys "$db" "$keys"
approve() {
  "$vantor" --db "$db" --config "$cfg" run-script '%root%\Сценарии\Согласование' "$@" \
    --layer Бюджет.Заявки --where Номер=З-001
}
expect() { echo "$out" | grep -q "^$1$" || fail "missing: $1"; }

# Without --save the action moves the request in memory only.
out=$(approve "Действие=$send") || fail "the action exited $?"
echo "$out"
expect "Схема = Демо.СогласованиеЗаявок"
expect "Было = -"
expect "Стало = На рассмотрении"

# With --save the new state is stored; a later run reads it.
out=$(approve "Действие=$send" --save) || fail "the saved action exited $?"
expect "Было = -"
expect "Стало = На рассмотрении"
out=$(approve) || fail "the reading run exited $?"
echo "$out"
expect "Было = На рассмотрении"
expect "Стало = На рассмотрении"

# The rights on jumps and the jump history hold on the script road as on
# the host's jump: ivanov sends З-002, petrov may not approve it (the
# request stays, no row), ivanov may; each saved jump leaves a history row with
# its date copy.
uapprove() {
  user=$1; shift
  "$vantor" --db "$db" --config "$cfg" --user "$user" run-script '%root%\Сценарии\Согласование' "$@" \
    --layer Бюджет.Заявки --where Номер=З-002
}
out=$(uapprove ivanov "Действие=$send" --save) || fail "ivanov's sending exited $?"
expect "Стало = На рассмотрении"
out=$(uapprove petrov Действие=Утвердить --save) || fail "petrov's approval exited $?"
expect "Стало = На рассмотрении"
out=$(uapprove ivanov Действие=Утвердить --save) || fail "ivanov's approval exited $?"
expect "Было = На рассмотрении"
expect "Стало = Утверждён"
out=$("$vantor" --db "$db" open Платформа.Состояния.ИсторияПереходов) || fail "history open exited $?"
echo "$out"
echo "$out" | grep "З-002" | grep -q "Черновик.*На рассмотрении.*ivanov.*Подпись верна" ||
  fail "no signed history row of the sending"
echo "$out" | grep "З-002" | grep -q "На рассмотрении.*Утверждён.*ivanov" || fail "no history row of the approval"
[ "$(echo "$out" | grep -c 'З-002.*Демо\.СогласованиеЗаявок')" = 2 ] || fail "not two history rows of З-002"
today=$(date +%d.%m.%Y)
[ "$(echo "$out" | grep 'З-002' | grep -c "$today")" = 2 ] || fail "no date copy in the history rows"

# A lock schema made by a script.
out=$("$vantor" --db "$db" --config "$cfg" run-script '%root%\Сценарии\Блокировки' Порядок=3 Поле=Сумма Путь=Детали) ||
  fail "the lock macro exited $?"
echo "$out"
expect "Блокировок = 1"
expect "Поля = 1"
expect "Запрет = Сумма, Детали"
expect "Причина = демонстрация"

out=$("$vantor" --db "$db" --config "$cfg" run-script '%root%\Сценарии\СхемаИмпорта' --layer Бюджет.Заявки \
  --where Номер=З-002) || fail "the import macro exited $?"
echo "$out"
expect "Схема = Импорт.Сметы"
expect "Соответствия = Импорт.Сметы.ВидыРасходов: НСИ.ВидыРасходов → НСИ.ВидыРасходов, полей 2; Импорт.Сметы.Заявки: Бюджет.Заявки → Бюджет.Заявки, полей 1"
expect "Заявка = З-002"
echo PASS
