#!/bin/sh
# show bk-structure --layer Классификаторы.СтруктураБК.ДеревоБК: the dialog
# "Список колонок для отображения в дереве" over the tree's structure;
# show organisations: the workplace's organisation selection dialog. Both
# render offscreen and are answered by the dialog service (Cancel); a
# missing or wrong --layer is a clear error. show field-handbook: the
# dialogs the edit buttons of a layer's fields open (organisation and
# account, account, classifier), answered with --answer ok,pick=ID.
# Usage: handbook_dialogs_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/handbook-dialogs-test-$$.fdb"
png="$dir/handbook-dialogs-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" show bk-structure --layer Классификаторы.СтруктураБК.ДеревоБК --png "$png" --tree) ||
  fail "show bk-structure exited $?"
echo "$out"
expect "^TForm fClsTreeStructure \"Список колонок для отображения в дереве\" alNone 180,195,386x275$"
expect "^  TButton btOK \"OK\" alNone 270,40,75x25$"
expect "^  TButton btCancel \"Cancel\" alNone 270,70,75x25$"
# The frame's tool bar wraps its buttons within the dialog's 262 pixels.
expect "^      TToolBar tbLayerView \"\" alTop 0,0,260x70$"
expect "^        TGridToolButton gtbEditing \"Правка\" alNone 2,24,76x22$"
expect "^        TDBNavigatorEx DBNavigator \"\" alNone 2,46,240x22$"
expect "^      TCoolGrid cgLayerView \"\" alClient 0,70,260x185$"
expect "^  \| Раздел \| 1 \|"
expect "^status sbLayerView: Число записей \\| 3 \\|"
expect "^modal result: 2$"
colours "the structure dialog"

out=$("$vantor" --db "$db" show organisations --png "$png" --tree) || fail "show organisations exited $?"
echo "$out"
expect "^TForm fOrganizationSelect \"Выбор организации\" "
expect "^grid cgOrganizations: [0-9]+ columns, 4 rows"
expect "Школа № 1, филиал"
colours "the organisation dialog"
# Every column shows whole: the dialog is as wide as its columns need.
columns=$(echo "$out" | grep -m1 "^  widths:" | grep -oE "=[0-9]+" | tr -d = | awk '{s+=$1} END {print s}')
grid=$(echo "$out" | grep -m1 "TCoolGrid cgOrganizations" | grep -oE "[0-9]+x[0-9]+$" | cut -dx -f1)
[ "$((columns + 32))" -le "$grid" ] || fail "the organisation dialog cuts its columns ($columns px in a grid of $grid)"

# The tree handbook opens in the tree form over the levels of its keys.
out=$("$vantor" --db "$db" show handbook --layer Классификаторы.СтруктураБК.ДеревоБК --answer ok,pick=8960503 --png "$png" --tree) ||
  fail "show handbook over the tree exited $?"
expect "^TfClsTreeHandbookForm fLayerHandbookForm \"Дерево БК\" "
expect "^  \| Уровень \| Раздел \| Целевая статья \| Вид расходов \|"
expect "^  \|    ▾  \| 104 \| 0 \| 0 \|  \|  \| Функционирование правительства \|"
expect "^modal result: 1$"
expect "^chosen: 8960503$"
colours "the tree form"

fh() { "$vantor" --db "$db" show field-handbook --layer Демо.ПлатежиОрганизаций "$@"; }
out=$(fh --fields Организация --answer ok,pick=2,13 --png "$png" --tree) || fail "field-handbook exited $?"
echo "$out"
expect "^TForm fOrgAccountSelect \"Выбор организации и счета\" "
expect "^grid cgAccounts: [0-9]+ columns, 2 rows"
expect "^modal result: 1$"
expect "^Организация = 2$"
expect "^НаимОрганизации = Школа № 1$"
expect "^Счет = 13$"
expect "^НомерСчета = 40201810000000000003$"
[ "$(echo "$out" | grep -c '^png: ')" -eq 1 ] || fail "the dialog was drawn more than once"
colours "the organisation-and-account dialog"
out=$(fh --fields НомерСчета --where Организация=1 --png "$png" --tree) || fail "the account dialog exited $?"
expect "^TForm fAccountSelect \"Выбор счета\" "
expect "^grid cgAccounts: [0-9]+ columns, 1 rows"
expect "^modal result: 2$"
expect "^Счет = 11$"
colours "the account dialog"
out=$(fh --fields ЗначениеКД --answer ok,pick=2 --png "$png") || fail "the classifier dialog exited $?"
expect "^modal result: 1$"
expect "^ЗначениеКД = 1 11 05010 04 0000 120$"
colours "the classifier dialog"
err=$(fh --fields Организация --answer ok,pick=77 --png "$png" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a missing organisation was chosen"
echo "$err" | grep -q "нет записи с ID=77" || fail "unclear error: $err"
rm -f "$png"
err=$(fh --png "$png" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "field-handbook without --fields accepted"
echo "$err" | grep -q "needs --layer ALIAS and --fields FIELD" || fail "unclear error: $err"
err=$(fh --fields Нет --png "$png" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown field accepted"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "error is not one line: $err"
err=$("$vantor" --db "$db" show field-handbook --layer Бюджет.Заявки.Строки --fields ВидРасходов --png "$png" 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "a layer's handbook shown as the workplace's"
echo "$err" | grep -q "нет справочника рабочего места" || fail "unclear error: $err"

err=$("$vantor" --db "$db" show bk-structure --tree 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "show bk-structure without --layer accepted"
echo "$err" | grep -q "needs --layer ALIAS" || fail "unclear error: $err"
err=$("$vantor" --db "$db" show bk-structure --layer Демо.СметыПоСтатьям --tree 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "bk-structure over another layer shown"
[ "$(echo "$err" | wc -l)" -eq 1 ] || fail "error is not one line: $err"
echo "$err" | grep -q "Классификаторы.СтруктураБК.ДеревоБК" || fail "unclear error: $err"
echo PASS
