#!/bin/sh
# A described wizard is shown modally from its first step: the window at
# 100,100 with the wizard's caption and size, the step's screen under the
# help text, the four system buttons left to right ("<Назад" off and "Ок"
# off on the first step); it closes with Cancel (the window has no button
# that closes it with a result of its own, so any answer of the dialog
# service ends it as its X would). Wizards are listed after the user
# interfaces and before the views, and an unknown name names the wizards
# among the kinds.
# Usage: wizard_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/wizard-show-test-$$.fdb"
png="$dir/wizard-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

out=$("$vantor" --db "$db" show Демо.МастерАнкеты --png "$png" --tree) || fail "show exited $?"
echo "$out"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
expect "^TLayerModalForm - \"Анкета участника: мастер\" alNone 100,100,560x380$"
expect "^    TMemo Справка \"Прочтите подсказку и нажмите «Вперед>»\.\" alTop "
expect "^    TPanel - \"Рассылка после согласия\" alClient "
buttons=$(echo "$out" | sed -n 's/^      TButton \([^ ]*\) .*/\1/p' | tr '\n' ' ')
[ "$buttons" = "КнопкаНазад КнопкаВперед КнопкаОтмена КнопкаОк " ] || fail "buttons: $buttons"
expect "^      TButton КнопкаНазад \"<Назад\" alNone 5,12,70x25$"
expect "^      TButton КнопкаОк \"Ок\" alNone 215,12,70x25$"
expect "^modal result: 2$"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the wizard looks blank ($colours colours)"
[ -s "$png" ] || fail "no PNG written"

for case in "cancel:2" "ok:2"; do
  answer=${case%:*}
  want=${case##*:}
  out=$("$vantor" --answer "$answer" --db "$db" show Демо.МастерАнкеты --tree) || fail "--answer $answer exited $?"
  echo "$out" | grep -q "^modal result: $want$" || fail "--answer $answer: not $want"
done

# The layer-view wizard over --layer: built before it is shown, step 1 is
# the first field group's grid (the request's number and date) under the
# layer's name.
out=$("$vantor" --db "$db" show Демо.МастерЗаявки --layer Бюджет.Заявки --tree) || fail "layer wizard exited $?"
echo "$out"
expect "^TLayerModalForm - \"Заявка: мастер\" alNone 100,100,640x400$"
expect "^      TLabel ЗаголовокСлоя \"Бюджетные заявки\" alTop "
expect "^grid Грид: 2 columns, 2 rows$"
expect "^  \| З-001 \| 15.01.2024$"
expect "^modal result: 2$"
# The export wizard: its step's screen holds the parameter panel under the
# hint; the screen built its parameter model before the show.
png2="$dir/wizard-show-export-$$.png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png" "$png2"' EXIT
out=$("$vantor" --db "$db" --user ivanov show Демо.МастерВыгрузки --png "$png2" --tree) || fail "export wizard exited $?"
echo "$out"
expect "^TLayerModalForm - \"Выгрузка: мастер\" alNone 100,100,520x360$"
expect "^    TMemo Справка \"Задайте параметры выгрузки и нажмите «Ок»\.\" alTop "
expect "^      TLabel Пояснение \"Укажите, что выгрузить и куда\.\" alTop "
expect "^      TParamsObjectInspectorEx ПанельПараметров \"\" alClient "
expect "^      TButton КнопкаОк \"Ок\" alNone 215,12,70x25$"
expect "^modal result: 2$"
colours=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${colours:-0}" -ge 16 ] || fail "the export wizard looks blank ($colours colours)"
[ -s "$png2" ] || fail "no PNG written for the export wizard"

# The field groups keep the layer's column order.
out=$("$vantor" --db "$db" show Бюджет.Заявки --tree) || fail "layer form exited $?"
echo "$out" | grep -q "^  | Номер | Дата | Организация | Состояние | Сумма, руб. | Строки заявки$" || fail "layer columns: $(echo "$out" | grep -m1 '^  | ')"

# The list: user interfaces, then wizards, then views.
list=$("$vantor" --db "$db" show --list) || fail "show --list exited $?"
echo "$list" | grep -Eq "^Демо\.МастерАнкеты +wizard +Анкета участника: мастер$" || fail "the wizard is not listed"
kinds=$(echo "$list" | awk '{print $2}' | grep -E '^(user|wizard|view)$' | uniq | tr '\n' ' ')
[ "$kinds" = "user wizard view " ] || fail "name order: $kinds"

err=$("$vantor" --db "$db" show Демо.МастерАнкетыы --tree 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "an unknown name was accepted"
echo "$err" | grep -q "no user interface, wizard, view, layer" || fail "unknown name: $err"
echo "$err" | grep -q "Демо.МастерАнкеты" || fail "the nearest wizard is not named: $err"
echo PASS
