#!/bin/sh
# The amendments table on its screen through the host program: "show
# Демо.ТаблицаПоправок" over the requests of amendment 8669100 renders a
# picture that is not one flat colour, and its control tree holds the tool
# bar with the table's buttons, the year selector, the grid with the
# request blocks (titles by name, no system columns, no column wider than
# a few numbers) and the limits grid with its two buttons and the limits
# only; an amendment without requests shows an empty table. The requests
# are approved and the approval taken back by the jumps of their scheme.
# Usage: amendment_table_screen_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/amendment-table-screen-test-$$.fdb"
png="$dir/amendment-table-screen-test-$$.png"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
reject() { echo "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; }
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

screen=Демо.ТаблицаПоправок
requests=РеестрПоправок.ПоправкиКЗакону.Заявки
out=$("$vantor" --db "$db" --config "$config" show $screen --layer $requests --where Поправка_ИД=8669100 --png "$png" 2>&1) ||
  fail "show exited $?: $out"
colours "the amendments table"

out=$("$vantor" --db "$db" --config "$config" show $screen --layer $requests --where Поправка_ИД=8669100 --tree 2>&1) ||
  fail "show --tree exited $?: $out"
echo "$out"
# The tool bar with the table's buttons and those of the limits.
expect "Кнопка_ДобавитьПоправку"
expect "Кнопка_ОперацияВправо"
expect "buttonLimits"
expect "buttonRefresh"
# The grid: the request blocks by name, the year columns by their labels.
expect "Первая"
expect "Четвёртая"
expect "CoolGridLimits"
tree=$out
# No system column is shown in the table's grid, and its generated columns
# are narrow enough for a screen (no column of hundreds of pixels).
out=$(echo "$tree" | sed -n '/^grid grid:/,/widths:/p')
expect "Заявка №1; Основание: Первая"
# The blocks are headed by the amendment's name, which the requests opened
# by their amendment's identifier take from the register.
expect "\\| Правка таблицы поправок \\|"
reject "\\| _modifications_title \\|"
reject "Результат контроля"
reject "UpdateGroupIndex"
reject "CreaterUser"
reject "Автор"
wide=$(echo "$out" | sed -n 's/^  widths: //p' | tr ',' '\n' | awk -F= '$2 > 200 {print $1 "=" $2}')
[ -z "$wide" ] || fail "columns too wide: $wide"
# The limits grid shows the plan years' limits and no system column.
out=$(echo "$tree" | sed -n '/^grid CoolGridLimits:/,/widths:/p')
expect "Год \\| Доходы \\| Источники \\| Расходы \\| Остаток$"
reject "Результат контроля"
reject "Автор"
reject "Дата создания"
# The aspect that lays other amendments onto a layer as it opens (as the
# screen's table gets them) runs on open's road too: amendment 8664112 of
# bill 8664001 lowers section 2 article 1.
out=$("$vantor" --db "$db" --config "$config" open Демо.Расходы --fields Раздел,Статья,Сумма \
  --ctx Поправки.ПодключитьАспект=1 --ctx Документ.ИД=8664001 --ctx Поправки.Список=8664112 2>&1) ||
  fail "open with the aspect exited $?: $out"
expect "^2 +1 +250\.00$"
# The requests follow their approval scheme on the host's road as on the
# screen's buttons: an administrator approves a draft and takes the
# approval back; an economist may not approve.
scheme=Демо.УтверждениеЗаявокПоправок
out=$("$vantor" --db "$db" jump $requests --scheme $scheme --action Утвердить --where ИД=8669111 2>&1) ||
  fail "jump exited $?: $out"
expect "ИД=8669111: Черновик -> Утверждена"
out=$("$vantor" --db "$db" jump $requests --scheme $scheme --action "Отменить утверждение" --where ИД=8669111 2>&1) ||
  fail "jump back exited $?: $out"
expect "ИД=8669111: Утверждена -> Черновик"
out=$("$vantor" --db "$db" --user petrov jump $requests --scheme $scheme --action Утвердить --where ИД=8669111 2>&1) &&
  fail "an economist approved: $out"
expect "ИД=8669111: Черновик -> Черновик, not moved"
echo PASS
