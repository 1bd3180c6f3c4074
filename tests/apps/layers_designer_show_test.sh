#!/bin/sh
# show mirvel.TaxLayers: the legacy layer designer embedded in the
# workplace's frame: the layers by name with their types, the pages of a
# layer's fields, control relations, mandatory controls and rights; --layer
# ALIAS starts the alias filter (an apostrophe in it is a plain text); the
# cache menu is merged; the picture is not blank; show --list lists it.
# Usage: layers_designer_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/layers-designer-show-test-$$.fdb"
png="$dir/layers-designer-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }
absent() { ! echo "$out" | grep -Eq "$1" || fail "shown: $1"; }

out=$("$vantor" --db "$db" --user ivanov show mirvel.TaxLayers --layer НСИ.ВидыРасходов --png "$png" --tree) ||
  fail "show exited $?"
echo "$out"
expect "axLayers"
expect "Виды расходов"
expect "НСИ.ВидыРасходов"
expect "Поля слоя"
expect "Контрольные соотношения"
expect "Обязательный контроль"
expect "Права пользователей на слой"
expect "Права групп на слой"
expect "Имя слоя"
expect "Сбросить кэш слоев"
# Names, not system columns.
absent "SENDERRECORDID|CRYPTOSTATUS|RECORDINDEX|FORMULA1"
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${c:-0}" -ge 16 ] || fail "the form looks blank ($c colours)"
[ -s "$png" ] || fail "no PNG written"

# An alias filter with an apostrophe finds nothing and breaks nothing.
out=$("$vantor" --db "$db" --user ivanov show mirvel.TaxLayers --layer "x'); delete from Vozadi; --" --tree) ||
  fail "a hostile alias exited $?"
absent "НСИ.ВидыРасходов"
out=$("$vantor" --db "$db" --user ivanov show mirvel.TaxLayers --layer НСИ.ВидыРасходов --tree) || fail "again: $?"
expect "НСИ.ВидыРасходов"
# Listed with the screens.
out=$("$vantor" --db "$db" show --list TaxLayers) || fail "show --list exited $?"
expect "^mirvel.TaxLayers +component form +Слои$"
out=$("$vantor" --db "$db" show mirvel.TaxLayers --where ID=1 --tree 2>&1)
[ $? -eq 2 ] || fail "--where was taken: $out"
echo PASS
