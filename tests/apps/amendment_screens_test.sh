#!/bin/sh
# The amendment editor and result screens through the host program: the
# editor makes the demo screen "Демо.ИсправленияКДанным" by name, shows it
# modally (the answer closes it) and ends; a name no description has is
# refused with the name and nothing is shown; the result as a detail tab is
# built only for the open tab asked for; the screen shown with a change
# group in its layer's context lays the group's rows on the base rows, marks
# each by its amendment kind and renders; a row added under an operation
# with a base row's keys is refused.
# Usage: amendment_screens_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/amendment-screens-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { echo "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

editor=РеестрПоправок.Документы.РедактироватьПоправкиВМодальномОкне
out=$("$vantor" --db "$db" --config "$config" --answer ok --log-level 2 run-script $editor АлиасСлоя=Демо.Расходы \
      ИДГруппыИзменений=8661101 НомерВерсии=-1 Интерфейс=Демо.ИсправленияКДанным 2>&1) || fail "$editor exited $?"
expect "^Создание интерфейса Демо.ИсправленияКДанным$"
expect "^Создание представления grid"

out=$("$vantor" --db "$db" --config "$config" run-script $editor АлиасСлоя=Демо.Расходы ИДГруппыИзменений=1 \
      НомерВерсии=5 Интерфейс=Демо.НетТакого 2>&1) && fail "an unknown screen was accepted"
expect "^vantor: Интерфейс с именем \"Демо.НетТакого\" не поддерживается$"

detail=РеестрПоправок.Документы.СоздатьИнтерфейсКакДетализацию
out=$("$vantor" --db "$db" --config "$config" --log-level 2 run-script $detail Сборка=3 ИмяИнтерфейса=Демо.ВидыРасходов \
      АлиасСлоя=Демо.Расходы ИДДетализации=2 ТребуемыйИД=1 ДетализацияОткрыта=1 2>&1) || fail "$detail exited $?"
expect "^Интерфейс = null$"
echo "$out" | grep -q "Создание интерфейса" && fail "a screen was made for another tab"

# The change group in the layer's context, as the editor hands it: the
# operation 8661102 lies on the base rows, deleting 1.2 and modifying 2.1
# (pictures 7 and 5 of the demo collection with their hints); 1.1 stays a
# base row without a picture.
png="$dir/amendment-screens-test-$$.png"
out=$("$vantor" --db "$db" --config "$config" show Демо.ИсправленияКДанным --layer Демо.Расходы \
      --ctx ИДГруппыИзменений=8661102 --tree --png "$png" 2>&1) || fail "show exited $?"
rm -f "$png"
expect "^grid grid: 11 columns, 3 rows$"
expect "^  record images: 8$"
expect "^  row 2 images 7: Запись была удалена$"
expect "^  row 3 images 5: Запись была изменена$"
echo "$out" | grep -q "^  row 1 images" && fail "a base row got a picture"
expect "^png: .*\([0-9]+x520, 256\+ colours\)$"
# The same group on the road of open: laid on as the layer is formed.
out=$("$vantor" --db "$db" open Демо.Расходы --ctx ИДГруппыИзменений=8661102 2>&1) || fail "open exited $?"
expect "^1 +2 +500\.00 +550\.00 +600\.00 +3 +8661102$"
expect "^2 +1 +250\.00 +250\.00 +250\.00 +1 +8661102$"
expect "^rows: 3$"
out=$("$vantor" --db "$db" --config "$config" show Демо.ИсправленияКДанным --layer Демо.Расходы \
      --ctx "ИДГруппыИзменений=1 or 1=1" --tree 2>&1) && fail "a change group that is no number was taken"
expect "^vantor: группа изменений \"1 or 1=1\" слоя Демо.Расходы не является целым числом$"
out=$("$vantor" --db "$db" show layer-view --layer Демо.Расходы --ctx ИДГруппыИзменений=1 2>&1) &&
  fail "a built-in form took --ctx"
expect "takes no --ctx"

# A row added under an operation with the keys of a base row is refused on
# its post (the layer's check of amendment rows); other keys go in.
out=$("$vantor" --db "$db" edit Демо.Расходы --operation 8661101 --new --set Раздел=1 --set Статья=1 \
      --set Сумма=5 2>&1) && fail "a duplicate key was added"
expect "^vantor: .*Запись с такими ключевыми полми уже существует\.$"
out=$("$vantor" --db "$db" edit Демо.Расходы --operation 8661101 --new --set Раздел=5 --set Статья=1 \
      --set Сумма=5 2>&1) || fail "edit --new of new keys exited $?: $out"

echo PASS
