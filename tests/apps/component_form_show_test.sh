#!/bin/sh
# show mirvel.TaxLayersLinear --layer ALIAS: the linear layer form of the
# layer-administration library embedded in the workplace's frame (its menu
# merged into the frame's bar), showing the layer's rows, editable as the
# user's rights kept in the database allow; an alias that names no layer
# and a missing --layer say so; the picture is not blank; show --list lists it.
# Usage: component_form_show_test.sh VANTOR WORKDIR
set -u
vantor=$1
dir=$2
db="$dir/component-form-show-test-$$.fdb"
png="$dir/component-form-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" --user ivanov show mirvel.TaxLayersLinear --layer НСИ.ВидыРасходов --png "$png" --tree) ||
  fail "show exited $?"
echo "$out"
expect "axLayersLinear"
expect "cgLayer"
expect "Оплата труда"
expect "Сбросить кэш слоев"
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${c:-0}" -ge 16 ] || fail "the form looks blank ($c colours)"
[ -s "$png" ] || fail "no PNG written"

# An alias that names no layer, and none at all.
out=$("$vantor" --db "$db" --user ivanov show mirvel.TaxLayersLinear --layer Нет.ТакогоСлоя --tree 2>&1) &&
  fail "an unknown alias was shown"
echo "$out" | grep -q "^vantor: Не удалось создать слой Нет.ТакогоСлоя$" || fail "unknown alias: $out"
out=$("$vantor" --db "$db" --user ivanov show mirvel.TaxLayersLinear --tree 2>&1)
[ $? -eq 2 ] || fail "no --layer: exit $?"
echo "$out" | grep -q "^vantor: show mirvel.TaxLayersLinear needs --layer ALIAS (it works on the rows of a layer)$" ||
  fail "no layer: $out"
# Listed with the screens, with what it needs.
out=$("$vantor" --db "$db" show --list TaxLayers) || fail "show --list exited $?"
expect "^mirvel.TaxLayersLinear +component form +--layer ALIAS +Линейные слои$"
out=$("$vantor" --db "$db" show mirvel.TaxLayersLinear --layer НСИ.ВидыРасходов --where ID=1 --tree 2>&1)
[ $? -eq 2 ] || fail "--where was taken: $out"
echo PASS
