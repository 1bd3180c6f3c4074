#!/bin/sh
# A reference field is saved only when it names a record of the layer it
# refers to: a record of another layer, a record of none and a line of no
# request are refused (exit 1, the handbook's message at the field change) and leave the
# tables as they were. A new line naming its request and its kind of
# expenses takes the request's number and the kind's code from them: it is
# shown among the request's lines by "open" and by the screen, and only a
# second line of the same kind and unit clashes with it.
# Usage: references_test.sh VANTOR WORKDIR CONFIG (the demo configuration)
set -u
vantor=$1
dir=$2
config=$3
db="$dir/references-test-$$.fdb"
mkdir -p "$dir"
# A screen run keeps what it saved (a grid's state) in its --config file:
# the runs here work on a copy, never on the one in the source tree.
config_copy="$dir/references-config-$$.xml"
cp "$config" "$config_copy" || { echo "FAIL: no demo configuration"; exit 1; }
config=$config_copy
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
run() { "$vantor" --db "$db" --user ivanov "$@"; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

# What a refused save must leave as it was: the rows of the lines and the
# requests and the number of rows of every layer.
tables() {
  run open Бюджет.Заявки.Строки || fail "open of the lines exited $?"
  run open Бюджет.Заявки || fail "open of the requests exited $?"
  run info | grep -v "^database:" || fail "info exited $?"
}
before=$(tables)

# refused_typed HANDBOOK-NAME ID EDIT-ARGUMENTS...: the value is refused as
# soon as it is given to the field (the handbook has no such record), before
# any save.
refused_typed() {
  name=$1
  id=$2
  shift 2
  err=$(run edit Бюджет.Заявки.Строки "$@" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 1 ] || fail "edit $* exited $rc, not 1: $err"
  echo "$err" | grep -Fq "В справочнике \"$name\" отсутствует указанное значение: ID = $id" ||
    fail "edit $*: no message of the field change: $err"
  [ "$(tables)" = "$before" ] || fail "edit $* changed the tables"
}
# ("#N" gives the identifier as it stands; a plain number names a record by
# its code first.)
refused_typed "Виды расходов" 10102 --where Примечание=Компьютеры --set ВидРасходов=#10102
refused_typed "Виды расходов" 99999 --where Примечание=Компьютеры --set ВидРасходов=#99999
refused_typed "Единицы измерения" 10003 --where Примечание=Компьютеры --set Единица=#10003
refused_typed "Бюджетные заявки" 99999 --new --set Заявка=#99999 --set ВидРасходов=10003 --set Количество=1
refused_typed "Бюджетные заявки" 10101 --new --set Заявка=#10101 --set ВидРасходов=10003 --set Количество=1
refused_typed "Виды расходов" 10201 --new --set Заявка=11002 --set ВидРасходов=#10201 --set Количество=1

# A reference typed by a code or key no record has, or a malformed "#N":
# one line naming the field, the layer referred to and the value; nothing
# changes.
while IFS='|' read -r option value message; do
  err=$(run edit Бюджет.Заявки.Строки --where Примечание=Компьютеры --set Количество=2 "$option" "$value" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 1 ] || fail "$option $value exited $rc, not 1: $err"
  echo "$err" | grep -Fq "$message" || fail "$option $value: $err"
done <<'EOF'
--set|Вид расходов=99|поле ВидРасходов слоя Бюджет.Заявки.Строки: в слое НСИ.ВидыРасходов нет записи с Код или ID "99"
--where|Вид расходов=Связь|в слое НСИ.ВидыРасходов нет записи с Код "Связь"
--set|Заявка=З-999|в слое Бюджет.Заявки нет записи с Номер "З-999"
--set|Единица=#шт|после # ожидается ID записи, а не "шт"
EOF
[ "$(tables)" = "$before" ] || fail "a value no record has changed the tables"

# A new line of request З-002, its request named by its number and its
# kind of expenses by its code (3: the record 10003).
out=$(run edit Бюджет.Заявки.Строки --new --set Заявка=З-002 --set "Вид расходов=3" --set Количество=1) ||
  fail "a new line of З-002 exited $?"
id=$(echo "$out" | sed -n 's/^new record: \([0-9][0-9]*\)$/\1/p')
[ -n "$id" ] || fail "no identifier of the new line: $out"
# Found the same ways (an identifier as "#N" or as a number no code
# matches); the columns chosen, the identifier first.
out=$(run open Бюджет.Заявки.Строки --where "Вид расходов=#10003" --where Заявка=11002 --fields "Количество,ВидРасходов" --id) ||
  fail "open by codes exited $?"
echo "$out" | grep -Eq "^ID +Количество +Вид расходов$" || fail "not the columns chosen: $out"
echo "$out" | grep -Eq "^$id +1\.00 +10003$" || fail "the line by its kind's identifier: $out"
echo "$out" | grep -q "^rows: 1$" || fail "one line expected: $out"
out=$(run open Бюджет.Заявки) || fail "open of the requests exited $?"
echo "$out"
# The line (its request's number, kind 10003 and its code 3) in the
# section of З-002.
echo "$out" | sed -n '/^detail: Строки заявки \[З-002\]$/,/^rows:/p' | grep -Eq "^11002 +З-002 +10003 +Услуги связи +3 +1.00" ||
  fail "the new line is not among the lines of З-002"
echo "$out" | sed -n '/^detail: Строки заявки \[З-001\]$/,/^rows:/p' | grep -q "10003 .*1.00 *$" &&
  fail "the new line is among the lines of З-001"
out=$(run --config "$config" show Демо.Заявки --layer Бюджет.Заявки --where Номер=З-002 --tree 2>&1) || fail "show exited $?: $out"
# The grid shows the layer's own columns (the identifier is a hidden
# system column, the kind's reference a hidden column shown through its
# linked fields): the new line by its kind's code and quantity.
echo "$out" | grep -Eq "^  \| [^|]*\| 3 \| 1\.00 \|" || fail "the screen does not show the new line $id: $out"

# Another kind saves; the same kind and unit again clashes in the request.
run edit Бюджет.Заявки.Строки --new --set Заявка=11002 --set ВидРасходов=10002 --set Количество=1 >/dev/null ||
  fail "a second new line of another kind exited $?"
err=$(run edit Бюджет.Заявки.Строки --new --set Заявка=11002 --set ВидРасходов=10003 --set Количество=5 2>&1) &&
  fail "a second line of the same kind and unit saved"
echo "$err" | grep -q "Нарушена уникальность натурального ключа" || fail "no natural-key message: $err"
echo "$err" | grep -Fq '"Номер заявки" = З-002' || fail "the key does not name the request: $err"
echo "PASS"
