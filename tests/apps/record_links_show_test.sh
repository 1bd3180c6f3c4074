#!/bin/sh
# show record-links --layer ALIAS [--where F=V]: the record-links window over
# the chosen rows, the records reachable through the links as a tree (a
# record once), the layers by their aliases; the picture is drawn. Without
# --layer, with an unknown layer: a clear error and nothing shown.
# Usage: record_links_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/record-links-show-test-$$.fdb"
png="$dir/record-links-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" show record-links --layer Бюджет.Заявки --where Номер=З-002 --png "$png" --tree) ||
  fail "show record-links exited $?"
echo "$out"
expect "^TForm - \"Связи записей\" alNone [0-9]+,[0-9]+,791x390"
# The described screen: its root element holds the table editor.
expect "^    TPanel КорневойЭлемент \"\" alClient "
expect "^      TPanel РедакторТаблицы \"\" alClient "
expect "^grid Грид: 8 columns, 7 rows"
# The root is no record: no identifier.
expect "^  \| ▾  \|  \|  \|"
expect "^  \| \.\.\. \| Запись \| Слой \| Версия \| Тип связи \| Дата \| Пользователь \| Направление"
expect "^  \| +▾  \| 11002 \| Бюджет\.Заявки \|"
expect "\| 10103 \| НСИ\.Организации \| +\| Поправка \|"
expect "\| 11104 \| Бюджет\.Заявки\.Строки \| +\| Расчёт из источников \|.*\| Исходная"
expect "\| 11103 \| Бюджет\.Заявки\.Строки \| +\| Ссылка \|.*\| Порожденная"
[ "$(echo "$out" | grep -c '| 11001 |')" -eq 1 ] || fail "a record shown twice"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the window looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

# A request without links: the root alone.
out=$("$vantor" --db "$db" show record-links --layer НСИ.ВидыРасходов --tree) || fail "show record-links exited $?"
expect "^grid Грид: 8 columns, 1 rows"

err=$("$vantor" --db "$db" show record-links --tree 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "show record-links without --layer accepted"
echo "$err" | grep -q -- "needs --layer ALIAS" || fail "no clear error: $err"
err=$("$vantor" --db "$db" show record-links --layer Нет.Такого --tree 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown layer was shown"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "error is not one line: $err"
echo PASS
