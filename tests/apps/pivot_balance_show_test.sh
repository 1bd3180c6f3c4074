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
trap 'rm -f "$db" "${db%.fdb}.second.fdb" "${db%.fdb}.sign.fdb" "$png"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

. "$(dirname "$0")/demo_db_copy.sh"
demo_db_copy "$db" || fail "no copy of the demo database"
expect() { echo "$out" | grep -Eq "$1" || fail "missing: $1"; }

out=$("$vantor" --db "$db" --config "$config" show Демо.БалансировкаСвода --layer Демо.Свод --png "$png" --tree) ||
  fail "show exited $?: $out"
echo "$out"
# The table: own columns, the distributed block, the not distributed block,
# titled with the plan years; source Б gives 70 for 0103/2025 where the
# form plans 75.
expect "^  \| Код БК \| Год \| Источник \| Сумма \| Сумма \(год 1\) \| Код источника \| Распределенная сумма \| 2025 год \| 2026 год \| Не распределенная сумма \| 2025 год \| 2026 год"
expect "^  \| 0103 \| 2025 \| Б \| 75\.00 \| 0\.00 \|  \|  \| 70\.00 \|  \|  \| 5\.00 \| 0\.00 \|"
expect "^  \| 0101 \| 2025 \| В \| 12\.00 \| 0\.00 \|  \|  \| 12\.00 \|  \|  \| 0\.00 \| 0\.00 \|"
# The tabs above the form of the first row's source, filtered to its keys.
expect "TTabControl ПанельЗакладок "
expect "^grid ГридДетали: [0-9]+ columns, 1 rows$"
expect "^  \| 0101 \| 2025 \| 100\.00 \| 110\.00 \| 11 \|"
c=$(echo "$out" | sed -n 's/.* \([0-9]*\)+\{0,1\} colours).*/\1/p')
[ "${c:-0}" -ge 16 ] || fail "the screen looks blank ($c colours)"
[ -s "$png" ] || fail "no PNG written"

# Without --config the scripts the screen runs are missing: it says so.
err=$("$vantor" --db "$db" show Демо.БалансировкаСвода --layer Демо.Свод --tree 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] || fail "without --config: exit $rc: $err"
echo "$err" | grep -q "^vantor: show Демо.БалансировкаСвода needs --config FILE" || fail "without --config: $err"
echo PASS
