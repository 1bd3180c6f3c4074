#!/bin/sh
# The amendment balancing table on its screen through the host program:
# "show Демо.ТаблицаБалансировки" for the demo request 8671150 renders a
# picture that is not one flat colour, and its control tree holds the tabs
# of the three basis types, the grid of the expenditure basis with its
# stacked plan-year titles (columns by name, no system columns), the
# operations panel with the basis's operation and under the basis the grid
# of the operation data (by name, without the authorship columns), the
# bar of the operation buttons over the operations panel; the
# window takes the screen's own size; a request that does not exist is
# refused in one line.
# Usage: balancing_screen_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/balancing-screen-test-$$.fdb"
png="$dir/balancing-screen-test-$$.png"
mkdir -p "$dir"
rm -f "$db"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { printf '%s\n' "$out" | grep -Eq -e "$1" || fail "missing: $1"; }
reject() { printf '%s\n' "$out" | grep -Eq -e "$1" && fail "unexpected: $1"; }
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"

screen=Демо.ТаблицаБалансировки
requests=РеестрПоправок.ПоправкиКЗакону.Заявки
out=$("$vantor" --db "$db" --config "$config" show $screen --layer $requests --where ИД=8671150 --png "$png" 2>&1) ||
  fail "show exited $?: $out"
colours "the balancing table"

out=$("$vantor" --db "$db" --config "$config" show $screen --layer $requests --where ИД=8671150 --tree 2>&1) ||
  fail "show --tree exited $?: $out"
printf '%s\n' "$out"
# The tabs of the basis types, the basis grid and the operations panel.
expect "TTabControl ПанельЗакладок "
expect "TCoolGrid Базис "
expect "TTruncTableOperationForm Операции "
expect "TCoolGrid cgOperations "
expect "TCoolGrid ДанныеОпераций "
# Over the operations panel the bar of the operation buttons, one per
# subtype in the order of the subtypes, each with its own picture.
expect "TToolBar ПанельОпераций "
buttons=$(printf '%s\n' "$out" | sed -n 's/^ *TToolButton \(button[0-9]*\) .*/\1/p' | tr '\n' ' ')
[ "$buttons" = "button1 button2 button3 button4 button5 " ] || fail "operation buttons: $buttons"
expect "^toolbar ПанельОпераций: 8 images; button1=0, button2=1, button3=2, button4=3, button5=4$"
# The operations panel is set up with the list: its properties grid shows
# only the name and the value of the current operation's properties.
expect "^grid cgOpersProperties: 2 columns, 0 rows$"
expect "^  \| Имя \| Значение$"
# The window is as large as the screen asks: the basis grid (1250, wider
# for its columns), the operations panel (600) and the balances (460) side
# by side, the tabs, the basis (330) and the operation data (120) one above
# the other.
size=$(printf '%s\n' "$out" | sed -n 's/^TForm SectionFrame "[^"]*" alNone 0,0,\([0-9]*\)x\([0-9]*\)$/\1 \2/p')
[ "${size% *}" -ge 2310 ] 2>/dev/null || fail "window width: $size"
[ "${size#* }" -ge 476 ] 2>/dev/null || fail "window height: $size"
all=$out
tabs=$(printf '%s\n' "$out" | grep -c "TTabControl")
[ "$tabs" -eq 1 ] || fail "$tabs tab panels"
# The operations of the expenditure basis "Демо.Расходы.ГРБС" by number and name.
expect "^  \| 1 \| Рост по разделу 1 \| $"
# The basis grid: the sections with their sums, the titles by name, a title
# cell stacking the three plan years.
grid=$(printf '%s\n' "$out" | sed -n '/^grid Базис:/,/widths:/p')
out=$grid
expect "^grid Базис: [0-9]+ columns, 2 rows$"
expect "^  \| Раздел \| Сумма \| Сумма \(год 1\) \| Сумма \(год 2\) \| Примечание \| Поправка 4: балансировка \| Заявки до \| Изменение суммы \|"
expect "\| Заявка №1 \|"
expect "^  \| 1 \| 1 500\.00 \| 1 650\.00 \| 1 800\.00 \|.*\| 1 500\.00.r.n1 650\.00.r.n1 800\.00 \|"
expect "^  \| 2 \| 300\.00 \| 300\.00 \| 300\.00 \|"
reject "UpdateGroupIndex"
reject "CreaterUser"
reject "Автор"
reject "Count"
# Beside the operations panel the two balance tables, one row per plan
# year, computed on opening, without the system columns.
out=$(printf '%s\n' "$all" | sed -n '/^grid ОбщиеОстаткиГрид:/,/widths:/p')
expect "^grid ОбщиеОстаткиГрид: 5 columns, 3 rows$"
expect "^  \| Год \| Доходы \| Источники \| Расходы \| Остаток$"
expect "^  \| 2025 \| 1 800\.00 \| 0\.00 \| 1 800\.00 \| 0\.00$"
out=$(printf '%s\n' "$all" | sed -n '/^grid ОстаткиПоЛимитамГрид:/,/widths:/p')
expect "^grid ОстаткиПоЛимитамГрид: 4 columns, 3 rows$"
expect "^  \| Год \| Лимит \| Сумма \| Остаток$"
expect "^  \| 2027 \| 2 100\.00 \| 2 100\.00 \| 0\.00$"
# The operation data: its columns by name, no authorship.
out=$(printf '%s\n' "$all" | sed -n '/^grid ДанныеОпераций:/,/widths:/p')
expect "^grid ДанныеОпераций: 6 columns, 0 rows$"
expect "^  \| Раздел \| Сумма \| Сумма \(год 1\) \| Сумма \(год 2\) \| Примечание \| Результат контроля$"
for system in Author CreaterUser CreateDate UpdaterUser UpdateDate UpdateGroupIndex; do reject "$system="; done

# The screen follows the user's right to change each basis: petrov may
# not change the revenues, so their tab goes, ivanov keeps the three; with
# no basis open to him petrov is refused the screen in one line.
rights=Платформа.Права.ПраваПользователейНаСлои
grant() {
  "$vantor" --db "$db" edit $rights --new --set АлиасСлоя="$1" --set ЛогинПользователя=petrov --set Изменение=0 \
    --set Просмотр=1 >/dev/null || fail "no right row for $1"
}
grant Демо.Доходы
out=$("$vantor" --db "$db" --user petrov --config "$config" show $screen --layer $requests --where ИД=8671150 --tree 2>&1) ||
  fail "show for petrov exited $?: $out"
expect "^tabs ПанельЗакладок: Расходы \| Источники \(current 0\)$"
out=$("$vantor" --db "$db" --user ivanov --config "$config" show $screen --layer $requests --where ИД=8671150 --tree 2>&1) ||
  fail "show for ivanov exited $?: $out"
expect "^tabs ПанельЗакладок: Расходы \| Доходы \| Источники \(current 0\)$"
for basis in Демо.Расходы.ГРБС Демо.Расходы Демо.Источники; do grant $basis; done
out=$("$vantor" --db "$db" --user petrov --config "$config" show $screen --layer $requests --where ИД=8671150 --tree 2>&1) &&
  fail "the screen was shown without a basis open"
[ "$(echo "$out" | grep -c '^vantor:')" -eq 1 ] || fail "not one error line: $out"
expect "Нет прав ни на один базис!"

# A request that does not exist: one line, no screen.
out=$("$vantor" --db "$db" --config "$config" show $screen --layer $requests --where ИД=999 --tree 2>&1) &&
  fail "a request that does not exist was shown"
[ "$(echo "$out" | grep -c '^vantor:')" -eq 1 ] || fail "not one error line: $out"
echo PASS
