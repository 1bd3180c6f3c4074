#!/bin/sh
# The administration dialogs of show over field descriptions: natural-key,
# group-formula, formula and take-from (--layer Платформа.Слои.ОписанияПолей
# --where СлойИД=N [--fields FIELD]) and password. They render offscreen,
# are answered by the dialog service and print what they would write back;
# take-from with --answer ok,pick=ID,ok chooses the source in the layer
# handbook first. Misuse is a clear error with exit 2; the password never
# reaches the output.
# Usage: admin_dialogs_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/admin-dialogs-test-$$.fdb"
png="$dir/admin-dialogs-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
L=Платформа.Слои.ОписанияПолей
GETIN='ВзятьИз("Демо.ЛимитыПоВидам","Лимит","КодВида",нет)'

out=$("$vantor" --db "$db" show natural-key --layer $L --where СлойИД=8686100 --fields Лимит --answer ok --png "$png" --tree) ||
  fail "show natural-key exited $?"
echo "$out"
expect "^TForm frmNaturalKey \"\"НатуральныйКлюч\" для \"Лимит\"\" "
expect "^modal result: 1$"
expect "^КодВида = 1$"
expect "^Лимит = 2$"
colours "the natural-key window"

out=$("$vantor" --db "$db" show group-formula --layer $L --where СлойИД=8686100 --answer ok --png "$png") ||
  fail "show group-formula exited $?"
echo "$out"
expect "^Группа: \"\\('Прочие'\\) \\+ \\(\\(КодВида>1\\)\\?\\('Крупные'\\):\\('Мелкие'\\)\\)\"$"
colours "the conditional-group editor"

out=$("$vantor" --db "$db" show formula --layer $L --where СлойИД=8686100 --fields НаибольшийЛимит --png "$png") ||
  fail "show formula exited $?"
echo "$out"
expect "^НаибольшийЛимит: ВзятьИз"
colours "the formula editor"

# The take-from editor: Cancel writes nothing; the source chosen by pick.
out=$("$vantor" --db "$db" show take-from --layer $L --where СлойИД=8686100 --png "$png") ||
  fail "show take-from exited $?"
echo "$out"
expect "^modal result: 2$"
echo "$out" | grep -q "saved" && fail "a cancelled take-from saved"
colours "the take-from editor"
out=$("$vantor" --db "$db" show take-from --layer $L --where СлойИД=8686100 --fields НаибольшийЛимит \
  --answer ok,pick=8877100,ok --png "$png") || fail "show take-from with a pick exited $?"
echo "$out"
expect "^source: Демо.ЛимитыПоВидам$"
expect "^saved: yes$"
echo "$out" | grep -qxF "НаибольшийЛимит: $GETIN" || fail "missing: the formula of НаибольшийЛимит"
colours "the take-from editor with its source"

out=$("$vantor" --db "$db" show password --png "$png" --answer ok) || fail "show password exited $?"
echo "$out"
expect "^saved: (yes|no)$"
colours "the password dialog"

# The link editor over the field descriptions of a layer: its links with
# their types (a reference without an inclusion type is listed without one,
# after the warning) and filters; nothing is written to the database.
out=$("$vantor" --db "$db" show link-editor --layer Демо.ЛимитыПоВидам --answer ok,ok,ok --png "$png" --tree) ||
  fail "show link-editor exited $?"
echo "$out"
expect "^TfrmLayersLinkEditor frmLayersLinkEditor \"Редактор ссылок\" "
expect "^Вид: +НСИ.ВидыРасходов$"
expect "^Виды: +НСИ.ВидыРасходов \[Код=КодВида\]$"
colours "the link editor"
err=$("$vantor" --db "$db" show link-editor --png "$png" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "show link-editor without --layer: exit not 2"
echo "$err" | grep -q "needs --layer ALIAS" || fail "show link-editor without --layer: $err"

# The layer-description editor: the layer record over its field
# descriptions; the aspect of the fields detail tunes the field grid.
D=Платформа.Слои.ОписанияСлоев
out=$("$vantor" --db "$db" show layer-descriptions --layer $D --where АлиасСлоя=Демо.ЛимитыПоВидам --png "$png" \
  --tree) || fail "show layer-descriptions exited $?"
echo "$out"
expect "^TfrmLayerDescrEditor frmLayerDescrEditor \"Редактор описаний слоёв\" "
expect "^fields: 4$"
expect "^drop-down: .*ИмяСубТипа"
expect "^drop-down: .*ИмяПоляБД"
expect "^drop-down: .*ТипВключения"
expect "^check box: НатуральныйКлюч$"
expect "^saved: no$"
colours "the layer-description editor"
for bad in "--where АлиасСлоя=Демо.ЛимитыПоВидам" "--layer $L --where СлойИД=8686100" "--layer $D"; do
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" show layer-descriptions $bad --png "$png" 2>&1 >/dev/null)
  [ $? -eq 2 ] || fail "show layer-descriptions $bad: exit not 2"
  echo "$err" | grep -q -- "--layer" || fail "layer-descriptions $bad: $err"
done

# The attribute tree of a layer: the described screen over the layer alone
# takes its alias, its fields and ten levels of details.
T=Платформа.Интерфейсы.ДеревоПолей.Интерфейс
out=$("$vantor" --db "$db" show $T --layer Демо.ЛимитыПоВидам --png "$png" --tree) || fail "show $T exited $?"
echo "$out"
expect "^TLayerModalForm - \"Выбор поля слоя\" "
expect "^  TTreeView - \"\" alClient "
expect "^  TButton - \"ОК\" alBottom "
expect "^  TButton - \"Отмена\" alBottom "
expect "^modal result: 2$"
colours "the attribute tree"
# Without a layer the tree has nothing to show.
err=$("$vantor" --db "$db" show $T --png "$png" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 2 ] || fail "show $T without --layer exited $rc: $err"
echo "$err" | grep -q "needs --layer ALIAS" || fail "show $T without --layer: $err"
rm -f "$png"

# Misuse: exit 2 with one line saying what is needed.
for args in "take-from --layer Демо.ЛимитыПоВидам --where КодВида=1" "natural-key --layer $L" \
  "formula --layer $L --where СлойИД=8686100 --fields А,Б" "password --layer $L"; do
  # shellcheck disable=SC2086
  err=$("$vantor" --db "$db" show $args --png "$png" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 2 ] || fail "show $args exited $rc: $err"
  echo "$err" | grep -q "^vantor: show" || fail "show $args: $err"
done
err=$("$vantor" --db "$db" show take-from --layer $L --where СлойИД=8686100 --fields НетТакого --png "$png" 2>&1)
[ $? -eq 1 ] || fail "an unknown field did not fail"
echo "$err" | grep -q "нет поля НетТакого" || fail "unknown field: $err"
echo PASS
