#!/bin/sh
# The amendment editor and result screens through the host program: the
# editor makes the demo screen "Демо.ИсправленияКДанным" by name, shows it
# modally (the answer closes it) and ends; a name no description has is
# refused with the name and nothing is shown; the result as a detail tab is
# built only for the open tab asked for; the screen shown over an
# operation's rows marks each row by its amendment kind and renders.
# Usage: amendment_screens_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/amendment-screens-test-$$.fdb"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb"' EXIT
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

# The operation 8661102 modifies 2.1 and deletes 1.2: pictures 7 and 5 of the
# demo collection with their hints.
png="$dir/amendment-screens-test-$$.png"
out=$("$vantor" --db "$db" --config "$config" show Демо.ИсправленияКДанным --layer Демо.Расходы \
      --where UpdateGroupIndex=8661102 --tree --png "$png" 2>&1) || fail "show exited $?"
rm -f "$png"
expect "^grid grid: 11 columns, 2 rows$"
expect "^  record images: 8$"
expect "^  row 1 images 7: Запись была удалена$"
expect "^  row 2 images 5: Запись была изменена$"
expect "^png: .*\(760x520, 256\+ colours\)$"

echo PASS
