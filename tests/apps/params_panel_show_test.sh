#!/bin/sh
# The screen "Демо.ПанельЗаявок": its init pipeline builds the parameter
# panel's rows from the panel model "Демо.ПараметрыЗаявок" (--tree lists
# them in order: each numeric or string parameter with its operator row one
# level deeper, the state as an enumeration with one flag row per state),
# the grid shows the requests of --layer, and the picture is drawn.
# Usage: params_panel_show_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/params-panel-show-test-$$.fdb"
cfg="$dir/params-panel-show-test-$$.xml"
png="$dir/params-panel-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$cfg" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"

out=$("$vantor" --db "$db" --user sidorova --config "$cfg" show Демо.ПанельЗаявок --layer Бюджет.Заявки --png "$png" --tree) ||
  fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^TForm SectionFrame \"Демо.ПанельЗаявок\" "
expect "^ +TParamsObjectInspector ПанельПараметров \"\" alClient "
expect "^ +TButton Применить \"Применить\" alBottom "
expect "^grid grid: [0-9]+ columns, 2 rows$"
rows=$(echo "$out" | sed -n '/^inspector ПанельПараметров: /,/^[^ ]/p' | grep '^  ' | sed 's/ *"[^"]*" = .*//; s/^  //')
expected='$Layer.Номер
  $Layer.Номер.Ограничение
$Layer.Дата
$Layer.Организация
  $Layer.Организация.Ограничение
$Layer.Состояние
  $Layer.Состояние.Черновик
  $Layer.Состояние.Отправлена
  $Layer.Состояние.Утверждена
$Layer.Сумма
  $Layer.Сумма.Ограничение'
[ "$rows" = "$expected" ] || fail "the panel's rows: $rows"
expect '^    \$Layer\.Номер\.Ограничение "Тип ограничения" = "Содержит строку"$'
expect '^    \$Layer\.Сумма\.Ограничение "Тип ограничения" = "Равно"$'
expect '^    \$Layer\.Состояние\.Отправлена "Отправлена" = "" check 0$'
colours=$(echo "$out" | sed -n 's/^png: .* \([0-9]*\)+\{0,1\} colours)$/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the picture looks blank ($colours colours)"
[ -s "$png" ] || fail "no picture written"
echo PASS
