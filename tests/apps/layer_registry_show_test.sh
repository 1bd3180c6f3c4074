#!/bin/sh
# The registry of the layer screens through the host: info lists the
# registered names by kind and the names whose class is still to come;
# show opens a registered screen element by its name, the grid and the data
# navigator over a layer bound through their registered bindings, each
# rendered offscreen into a PNG that is not blank; an element that shows no
# data refuses --layer.
# Usage: layer_registry_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/layer-registry-test-$$.fdb"
png="$dir/layer-registry-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

# info: the names by kind, with their classes.
out=$("$vantor" --db "$db" info) || fail "info exited $?"
expect "^registered names: [0-9]+$"
expect "^System.Layouts +class per request +Платформа.Представления.РаскладчикПоБордюрам *$"
expect "^System.Views +control class +TButtonEdit +TButtonEdit *$"
expect "^System.Views +control class +TForm +TForm *$"
expect "^System.Views +\"_\" control +_Платформа.Представления.Форма +TLayerModalForm *$"
expect "^System.Views +view +Платформа.Представления.Метка +TControlView *$"
expect "^System.Views +view +Платформа.Представления.Грид +TCoolGridView *$"
expect "^System.Controllers +shared instance +Платформа.Слои.ОткрытьДанные +TOpenLayerData *$"
expect "^System.Controllers +class per request +Платформа.Интерфейсы.ПодсветкаИзмененийВСлое *$"
expect "^System.Controllers +class per request +Платформа.Представление.Грид.ОбработчикиКопированияДетали *$"
expect "^ +named object +FictiveDataset +TStaticSet *$"
echo "$out" | grep -Eq "^System.Views +control class +TParamsObjectInspectorEx " &&
  fail "the new parameter panel's inspector is registered under its class name"
# The kinds come grouped within a factory.
kinds() { echo "$out" | grep "^System.Views " | sed 's/^System.Views *\(view\|control class\|"_" control\|class per request\) .*/\1/'; }
[ "$(kinds | uniq | wc -l)" -eq "$(kinds | sort -u | wc -l)" ] || fail "the kinds of System.Views are not grouped"

# info --pending: only the source-string parser (the parameter panel's
# names are built).
out=$("$vantor" info --pending) || fail "info --pending exited $?"
n=$(echo "$out" | grep -c "^uLayerViews ")
[ "$n" -eq 1 ] || fail "uLayerViews pending names: $n"
echo "$out" | grep -q "ПанельПараметров" && fail "a parameter-panel name is still pending"
expect "^uLayerViews +Платформа.Представления.ПарсерСтрокиИсточника +TViewSourceStringParser *$"
echo "$out" | grep -q "СоединитьПодчиненнуюСвзяьСГлавной" && fail "the child-bind controller is still listed as pending"

# The grid element over a layer: its columns from the layer's grid set-up.
out=$("$vantor" --db "$db" show Платформа.Представления.Грид --layer Бюджет.Заявки --png "$png" --tree) ||
  fail "show of the grid element over a layer exited $?"
echo "$out"
expect "^ +TCoolGrid "
expect "^grid [^ ]*: [0-9]+ columns, [1-9][0-9]* rows"
expect "З-001"
colours "the grid element"

# The data navigator over the chosen rows.
out=$("$vantor" --db "$db" show Платформа.Представления.НавигаторДанных --layer Бюджет.Заявки --where Номер=З-001 \
  --png "$png" --tree) || fail "show of the navigator element over a layer exited $?"
expect "TDBNavigatorEx"
colours "the navigator element"

# Any element by its name, without a layer.
for element in Кнопка КнопкаРедактор ОкноВводаСВыбором ПанельПараметров; do
  out=$("$vantor" --db "$db" show "Платформа.Представления.$element" --png "$png") ||
    fail "show of the element $element exited $?"
  colours "the element $element"
done

# An element that shows no data takes no layer; a layer that does not
# exist is one line.
err=$("$vantor" --db "$db" show Платформа.Представления.Кнопка --layer Бюджет.Заявки --tree 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "a button over a layer accepted"
echo "$err" | grep -q "takes no --layer" || fail "unclear error: $err"
err=$("$vantor" --db "$db" show Платформа.Представления.Грид --layer Нет.Такого --tree 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a grid over a missing layer shown"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "error is not one line: $err"
echo PASS
