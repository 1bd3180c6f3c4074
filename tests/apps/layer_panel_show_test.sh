#!/bin/sh
# The screen "Демо.ПанельСлоя": its init pipeline opens the layer handbook
# for the layer parameter; --answer ok,pick=ID chooses the layer, whose
# visible key fields then stand on the panel as "$Layer." rows (the hidden
# one not) and whose data versions fill "$Version.ВерсияДанных". Cancelled,
# the panel keeps its own three rows; an unknown identifier is one line.
# Usage: layer_panel_show_test.sh VANTOR WORKDIR SOURCEDIR
set -u
vantor=$1
dir=$2
src=$3
db="$dir/layer-panel-show-test-$$.fdb"
cfg="$dir/layer-panel-show-test-$$.xml"
png="$dir/layer-panel-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$cfg" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$cfg" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
cp "$src/db/demo-config.xml" "$cfg" || fail "no demo configuration"

rows_of() { echo "$1" | sed -n '/^inspector ПанельПараметров: /,/^[^ ]/p' | grep '^  ' | sed 's/ *"[^"]*" = .*//; s/^  //'; }

out=$("$vantor" --db "$db" --user sidorova --config "$cfg" show Демо.ПанельСлоя --layer Бюджет.Заявки \
  --answer ok,pick=8691000 --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^TForm SectionFrame \"Демо.ПанельСлоя\" "
expect "^ +TParamsObjectInspector ПанельПараметров \"\" alClient "
rows=$(rows_of "$out")
expected='$Version.ВерсияДанных
$Version.ВыбратьБезОграничений
$Layer
  $Layer.Код
    $Layer.Код.Ограничение
  $Layer.Имя
    $Layer.Имя.Ограничение
  $Layer.Дата'
[ "$rows" = "$expected" ] || fail "the panel's rows: $rows"
expect '^  \$Layer "Слой" = "Слой панели"$'
expect '^    \$Layer\.Имя "Наименование" = ""$'
expect '^  \$Version\.ВерсияДанных "Версия данных" = "Текущая версия"$'
colours=$(echo "$out" | sed -n 's/^png: .* \([0-9]*\)+\{0,1\} colours)$/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the picture looks blank ($colours colours)"
[ -s "$png" ] || fail "no picture written"

# Cancelled: no field rows.
out=$("$vantor" --db "$db" --user sidorova --config "$cfg" show Демо.ПанельСлоя --layer Бюджет.Заявки \
  --answer cancel --tree) || fail "cancelled show exited $?"
rows=$(rows_of "$out")
expected='$Version.ВерсияДанных
$Version.ВыбратьБезОграничений
$Layer'
[ "$rows" = "$expected" ] || fail "the panel's rows after cancel: $rows"

# An identifier of no layer: one line naming it.
err=$("$vantor" --db "$db" --user sidorova --config "$cfg" show Демо.ПанельСлоя --layer Бюджет.Заявки \
  --answer ok,pick=8691999 --tree 2>&1 >/dev/null) && fail "an unknown layer was taken"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "not one line: $err"
echo "$err" | grep -q "ID=8691999" || fail "the identifier is not named: $err"
echo PASS
