#!/bin/sh
# show layer-view --layer ALIAS [--flags N]: the layer view frame over a
# layer (tool bar by the option bits, the export and import schemes of the
# layer, the grid set up by the layer's customizer, the record count); show layer-sums --layer ALIAS: the "Суммы"
# window with the totals of the shown money fields and their column group.
# Without --layer, over a layer with nothing to sum: a clear error.
# Usage: layer_view_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/layer-view-show-test-$$.fdb"
png="$dir/layer-view-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" show layer-view --layer Демо.СметыПоСтатьям --flags 1 --png "$png" --tree) ||
  fail "show layer-view exited $?"
echo "$out"
expect "^  TfLayerView fLayerView \"\" alClient "
expect "^      TToolButton btnCalc \"Суммы\" alNone [0-9,x]+$"
expect "^      TToolButton btnCheckLayer \"Проверить\" .* hidden$"
expect "^      TToolButton btnExportData \"Экспорт\" .* hidden$"
expect "^  \| Учреждение \| Расходы \| Оплата труда \| Закупки \|"
expect "^status sbLayerView: Число записей \| 3 \| Выделено \| --- \| $"
colours "the frame"

# Without options the sums button is hidden.
out=$("$vantor" --db "$db" show layer-view --layer Демо.СметыПоСтатьям --tree) || fail "show layer-view exited $?"
expect "^      TToolButton btnCalc \"Суммы\" .* hidden$"

# Export, import and settings: the layer has schemes of both kinds.
out=$("$vantor" --db "$db" show layer-view --layer Демо.СметыПоСтатьям --flags 79 --png "$png" --tree) ||
  fail "show layer-view exited $?"
echo "$out"
for b in tbDivider3 btnExportData btnImportData tbDivider4 btnLayerRemoteReg; do
  expect "^      TToolButton $b \"[^\"]*\" alNone [0-9,x]+$"
done
colours "the frame with its menus"
# Another layer has only the export scheme for every layer.
out=$("$vantor" --db "$db" show layer-view --layer НСИ.ВидыРасходов --flags 79 --tree) || fail "show layer-view exited $?"
expect "^      TToolButton btnExportData \"Экспорт\" alNone [0-9,x]+$"
expect "^      TToolButton btnImportData \"Импорт\" .* hidden$"

out=$("$vantor" --db "$db" show layer-sums --layer Демо.СметыПоСтатьям --png "$png" --tree) ||
  fail "show layer-sums exited $?"
echo "$out"
expect "^TForm - \"Суммы\" alNone 180,195,664x353"
expect "^grid cgLayerView: [0-9]+ columns, 1 rows"
expect "^  \|  \| 1 000 000.00 \| 155 500.75 \|"
echo "$out" | grep -q "Резерв" && fail "the hidden money field is summed"
colours "the sums window"

err=$("$vantor" --db "$db" show layer-view --tree 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "show layer-view without --layer accepted"
echo "$err" | grep -q "needs --layer ALIAS" || fail "unclear error: $err"
err=$("$vantor" --db "$db" show layer-sums --layer НСИ.ВидыРасходов --tree 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "sums of a layer without money fields shown"
[ "$err" = "vantor: Нет данных" ] || fail "unclear error: $err"
err=$("$vantor" --db "$db" show layer-view --layer Нет.ТакогоСлоя --tree 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown layer shown"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "error is not one line: $err"
echo PASS
