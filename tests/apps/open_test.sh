#!/bin/sh
# The host program opens layers of the demo database through the layers
# manager and prints their rows; --where values reach the database as
# parameters (a value that looks like SQL matches nothing); bad input is
# refused.
# Usage: open_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/open-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" open НСИ.ВидыРасходов) || fail "open exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^layer: НСИ\.ВидыРасходов$"
expect "^Код +Статья расходов$"
expect "^1 +Оплата труда$"
expect "^5 +Приобретение основных средств$"
expect "^rows: 5$"
# Only the layer's own rows of the shared table.
echo "$out" | grep -q "Штука" && fail "rows of another layer"

out=$("$vantor" --db "$db" open Бюджет.Заявки.Строки --where "Примечание=Компьютеры") || fail "open --where exited $?"
echo "$out"
expect "^Заявка +Номер заявки +Вид расходов +Наименование вида расходов +Код вида расходов +Количество +Единица +Код ОКЕИ +Цена, руб\. +Сумма, руб\. +Примечание +Программа +Наименование программы +Состояние программы +Номер строки$"
expect "^11002 .*10005 +Приобретение основных средств .*Компьютеры +8230104 +Завершённая программа +4 +2$"
expect "^rows: 1$"

out=$("$vantor" --db "$db" open НСИ.ВидыРасходов --where "Код=3" --where "Наименование=Услуги связи") || fail "two --where exited $?"
expect "^3 +Услуги связи$"
expect "^rows: 1$"

out=$("$vantor" --db "$db" open НСИ.ВидыРасходов --where "Наименование=x' or '1'='1") || fail "open with quotes exited $?"
expect "^rows: 0$"

# Enumeration names: a multi-enumeration lists the item at position i when
# bit i of the value is set (5 = the first and the third item), joined by
# "; "; a plain enumeration names the item of its value.
out=$("$vantor" --db "$db" open Демо.Отчетность) || fail "open of the reporting kinds exited $?"
echo "$out"
expect "^1 +Квартальная; Месячная +Годовая$"
expect "^2 +Годовая +Квартальная$"
expect "^3 *$"
expect "^rows: 3$"

# Values by their names: an enumeration value (ignoring case), an
# organisation by its natural key (the ИНН); the columns chosen in their
# order, the identifier first, and no detail unless chosen.
out=$("$vantor" --db "$db" open Бюджет.Заявки --where Состояние=отправлена --where Организация=7701000002 \
  --fields Сумма,Номер --id) || fail "open by names exited $?"
echo "$out"
expect "^ID +Сумма, руб\. +Номер$"
expect "^11001 +150 000\.00 +З-001$"
expect "^rows: 1$"
echo "$out" | grep -q "^detail:" && fail "a detail not chosen was printed"
# An unknown name, state or column: one line naming it and what there is.
while IFS='|' read -r option value message; do
  err=$("$vantor" --db "$db" open Бюджет.Заявки "$option" "$value" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 1 ] || fail "$option $value exited $rc, not 1: $err"
  echo "$err" | grep -Fq "$message" || fail "$option $value: $err"
done <<'EOF'
--where|Состояние=Принята|поле Состояние слоя Бюджет.Заявки: нет значения "Принята"; значения: Черновик, Отправлена, Утверждена
--where|DocStateRef=Принята|нет состояния "Принята"; состояния: Черновик, На рассмотрении, Утверждён, Отклонён
--fields|Номер,Нет|в слое Бюджет.Заявки нет поля Нет; поля слоя: Номер, Дата
EOF
"$vantor" --db "$db" edit НСИ.ВидыРасходов --id 2>/dev/null
[ $? -eq 2 ] || fail "edit --id was not refused"

"$vantor" --db "$db" open НСИ.ВидыРасходов --where "Код=1 or 1=1" 2>/dev/null
[ $? -eq 1 ] || fail "a value that is no number was taken for a number field"
"$vantor" --db "$db" open НСИ.ВидыРасходов --where "Нет=1" 2>/dev/null
[ $? -eq 1 ] || fail "an unknown field was not refused"
"$vantor" --db "$db" open Нет.Такого 2>/dev/null
[ $? -eq 1 ] || fail "an unknown alias did not fail the job"
"$vantor" --db "$db" open 2>/dev/null
[ $? -eq 2 ] || fail "open without an alias was not refused"
"$vantor" open НСИ.ВидыРасходов 2>/dev/null
[ $? -eq 2 ] || fail "open without a database was not refused"
"$vantor" --db "$db" --where "=1" open НСИ.ВидыРасходов 2>/dev/null
[ $? -eq 2 ] || fail "a --where without a field was not refused"
echo "open: ok"
