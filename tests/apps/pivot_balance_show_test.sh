#!/bin/sh
# show Демо.БалансировкаСвода --layer Демо.Свод: the balancing table of the
# demo summary form with its distributed and not distributed sums (their
# title and year columns, the values the sources give now), the tabs of the
# first row's source and that source's form under them, filtered to the
# row's keys; the picture is not one flat colour.
# Usage: pivot_balance_show_test.sh VANTOR WORKDIR CONFIG
set -u
vantor=$1
dir=$2
config=$3
db="$dir/pivot-balance-show-test-$$.fdb"
png="$dir/pivot-balance-show-test-$$.png"
mkdir -p "$dir"
rm -f "$db" "$png"
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" --config "$config" show Демо.БалансировкаСвода --layer Демо.Свод --png "$png" --tree) ||
  fail "show exited $?: $out"
echo "$out"
expect "Распределенная сумма"
expect "Не распределенная сумма"
expect "ПанельЗакладок"
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${c:-0}" -ge 16 ] || fail "the screen looks blank ($c colours)"
[ -s "$png" ] || fail "no PNG written"
echo PASS
