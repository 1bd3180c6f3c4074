#!/bin/sh
# The group parameter and the input-form parameter of the demo collection
# "Демо.ОграниченияЗаявок" through "params collection --open": the field rows
# of the group take function words and the requests come back regrouped by
# the chosen keys; the input form's field keeps only the requests whose
# lines match; a wrong function, an unknown row and hostile texts are
# one-line errors or plain values that match nothing.
# Usage: params_group_forms_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/params-group-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
coll=Демо.ОграниченияЗаявок

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
params() { "$vantor" --db "$db" params collection "$coll" --set '$Layer.Организация=' "$@"; }
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1 in: $out"; }
absent() { echo "$out" | grep -Eq "$1" && fail "unexpected: $1 in: $out"; return 0; }

# Grouped by the state: the two requests have states of their own.
out=$(params --set '$GroupClause.Состояние=Ключ' --set '$GroupClause.Сумма=Сумма' --open Бюджет.Заявки) ||
  fail "group exited $?"
echo "$out"
expect '^\$GroupClause = keys=Состояние;Сумма=sum\(Сумма\)$'
expect "^rows: 2$"
expect "^row: Состояние=2; Сумма=150000$"
expect "^row: Состояние=1; Сумма=42000$"

# Both in one state: one row with the total and the count.
"$vantor" --db "$db" edit Бюджет.Заявки --where Номер=З-002 --set Состояние=2 >/dev/null || fail "edit exited $?"
out=$(params --set '$GroupClause.Состояние=Ключ' --set '$GroupClause.Сумма=Сумма' --set '$GroupClause.Номер=Счетчик' \
  --open Бюджет.Заявки) || fail "one group exited $?"
echo "$out"
expect '^\$GroupClause = keys=Состояние;Сумма=sum\(Сумма\);Номер=COUNT\(\*\)$'
expect "^rows: 1$"
expect "^row: Состояние=2; Сумма=192000; Номер=2$"

# Words that are no function add nothing; no word at all gives the plain rows.
out=$(params --set '$GroupClause.Состояние=ключ' --set "\$GroupClause.Сумма=Сумма'); --" --open Бюджет.Заявки) ||
  fail "odd words exited $?"
expect '^\$GroupClause = $'
expect "^rows: 2$"
expect "^row: Номер=З-001$"

# An average on a date is refused in one line.
err=$(params --set '$GroupClause.Дата=Среднее' --open Бюджет.Заявки 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "an average on a date exited $rc"
[ "$err" = "vantor: Ошибка при группировке. Для поля Дата выбрана неподходящая функция" ] || fail "average: $err"

# The input form: requests with a line of the quantity.
out=$(params --set '$BudgetClsField.Количество=12' --open Бюджет.Заявки) || fail "input form exited $?"
echo "$out"
expect '^\$BudgetClsFilter = 1$'
expect '^\$BudgetClsFilter\.ПутьКДетализации = Строки$'
expect '^\$BudgetClsFilter\.КонтекстФормВвода = Демо\.Заявки$'
expect "^rows: 1$"
expect "^row: Номер=З-001$"
out=$(params --set '$BudgetClsField.Количество=2' --open Бюджет.Заявки) || fail "input form 2 exited $?"
expect "^row: Номер=З-002$"
absent "^row: Номер=З-001$"
out=$(params --set '$BudgetClsField.Количество=7' --open Бюджет.Заявки) || fail "input form 7 exited $?"
expect "^rows: 0$"
# Without a value the form's parameter gives nothing and every request stays.
out=$(params --open Бюджет.Заявки) || fail "no value exited $?"
absent 'BudgetClsFilter'
expect "^rows: 2$"
# A text that is no number is refused in one line.
err=$(params --set "\$BudgetClsField.Количество=1'; --" --open Бюджет.Заявки 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "a text for the quantity exited $rc"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "the quantity's error is not one line: $err"

# Rows that do not exist are named.
err=$(params --set '$GroupClause.НетПоля=Ключ' 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "an unknown row exited $rc"
echo "$err" | grep -q 'has no parameter "\$GroupClause.НетПоля"' || fail "unknown row: $err"
"$vantor" params --help | grep -q "a grouping prints its keys and aggregates" || fail "--help does not tell the grouping"
echo PASS
